#include "shell/DictionarySteps.h"
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RegisterDictionaries();
    return RunVelnor(app);
}
