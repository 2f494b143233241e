/*
 * Builds the QApplication, registers the windows, then returns RunVelnor's result as the exit
 * status.
 */
#include "app/VelnorWindows.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RegisterVelnorWindows();
    return RunVelnor(app);
}
