#include "shell/Startup.h"
#include "shell/Tzelt_o.h"

#include "shell/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

QString ProgramFolder()
{
    const QString env = qEnvironmentVariable("VELNOR_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/velnor");
}

int RunVelnor(QApplication &app)
{
    QDir().mkpath(ProgramFolder());
    QDir::setCurrent(ProgramFolder());
    Tzelt_o window;
    zelt_o = &window;
    if (!window.FormCreate())
        return 1;
    window.showMaximized();
    return app.exec();
}

bool Tzelt_o::FormCreate() { return true; }

void Tzelt_o::FormActivate()
{
    MainClientWidth = centralWidget()->width();
    MainClientHeight = centralWidget()->height();
}

void Tzelt_o::FormClose() {}
void Tzelt_o::Button2Click() {}
void Tzelt_o::Button3Click() {}
