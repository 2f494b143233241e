// The Word fill-in program: fills a new document from "main.txt" of the
// current folder and hands it to the desktop's word processor.
#include "fillin/TFormWord.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    dokvel::TFormWord FormWord;
    FormWord.show();
    return app.exec();
}
