#include "EditorWindows.h"

#include "TFormReda.h"
#include "TFormTabl.h"
#include "script/WindowScriptHost.h"
#include "shell/ProgramState.h"
#include "shell/WindowRegistry.h"

#include <QDialog>
#include <QPointer>

namespace EditorWindows {

QWidget *mainWindow() { return WindowRegistry::mainWindow(); }

void showAsChild(QWidget *window)
{
    if (!window)
        return;
    if (window->isWindow() || !WindowRegistry::addChild(window))
        window->show();
}

void OpenPrintSettings(QWidget *parent)
{
    WindowRegistry::runModal(WindowRegistry::create(QStringLiteral("TFormPrnast"), parent));
}

void RunExcelExport(QWidget *parent)
{
    // A worker: it does its whole job while it is created.
    if (QWidget *w = WindowRegistry::create(QStringLiteral("TFormTabEx"), parent))
        w->deleteLater();
}

} // namespace EditorWindows

void RegisterEditorWindows()
{
    // Opened by class name (menus, a script host without launchers): the
    // inputs are what EditorFile... hold at that moment.
    WindowRegistry::registerWindow(QStringLiteral("TFormReda"), [](QWidget *main) -> QWidget * {
        auto *w = new TFormReda(EditorMode == 0 ? main : nullptr);
        EditorMode = 0;
        if (w->closesAtOnce()) {
            w->deleteLater();
            return nullptr;
        }
        return w;
    });
    WindowRegistry::registerWindow(QStringLiteral("TFormTabl"), [](QWidget *main) -> QWidget * {
        return CreateTableView(main);
    });
    WindowScriptHost::Launchers defaults;
    defaults.textEditor = [](const QString &file, const QString &fontName, const QString &fontSize, int mode) {
        OpenTextEditor(file, fontName, fontSize, mode);
    };
    defaults.tableView = [](const QString &spec) { ShowTableView(spec); };
    WindowScriptHost::setDefaultLaunchers(defaults);
}
