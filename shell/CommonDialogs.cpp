/*
 * Registers a factory under each window's class name; no window is built here, since each lambda
 * creates a new one when called, handing it the widget it receives.
 */
#include "CommonDialogs.h"

#include "TFormOpro.h"
#include "TKalendar.h"
#include "Tcalc_f.h"
#include "Tperi.h"
#include "WindowRegistry.h"

void RegisterCommonDialogs()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormOpro"), [](QWidget *main) { return new TFormOpro(main); });
    WindowRegistry::registerWindow(QStringLiteral("Tperi"), [](QWidget *main) { return new Tperi(main); });
    WindowRegistry::registerWindow(QStringLiteral("Tcalc_f"), [](QWidget *main) { return new Tcalc_f(main); });
    WindowRegistry::registerWindow(QStringLiteral("TKalendar"), [](QWidget *main) { return new TKalendar(main); });
}
