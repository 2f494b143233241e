/*
 * Finds the help page for the interface language and passes it to the desktop as a file URL.
 * path() does the search, open() builds on it and shows a message for each way it can fail.
 */
#include "shell/HelpPage.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/os/PathResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace HelpPage {

namespace {
QString pageOf(const QString &language)
{
    const QString name = QStringLiteral("ZHELP\\help_") + language + QStringLiteral(".htm");
    const QString p = PathResolver::resolve(name);
    // An empty text means that no such file exists, which is what path() tests before it falls
    // back to Russian.
    return QFileInfo(p).isFile() ? QFileInfo(p).absoluteFilePath() : QString();
}
} // namespace

QString path()
{
    const QString own = InterfaceLanguage == u"E" ? QStringLiteral("en")
        : InterfaceLanguage == u"U"               ? QStringLiteral("uz")
                                                  : QStringLiteral("ru");
    const QString page = pageOf(own);
    return page.isEmpty() ? pageOf(QStringLiteral("ru")) : page;
}

bool open(const QString &section)
{
    const QString page = path();
    if (page.isEmpty()) {
        // The Russian page is named whatever the language, since it is the last one path() tries.
        Seams::showMessage(QStringLiteral("Файл помощи ")
                           + PathResolver::displayPath(QStringLiteral("ZHELP\\help_ru.htm"))
                           + QStringLiteral(" отсутствует"));
        return false;
    }
    QUrl url = QUrl::fromLocalFile(page);
    // The section is set as a fragment, not joined to the file name, where fromLocalFile would
    // take "#" as part of the path.
    if (!section.isEmpty())
        url.setFragment(section);
    if (Seams::openDocument(url.toString()))
        return true;
    // No program on this desktop opens the page: the user reads it himself.
    Seams::showMessage(QStringLiteral("Помощь находится в файле ") + QDir::toNativeSeparators(page));
    return false;
}

} // namespace HelpPage
