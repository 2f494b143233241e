#pragma once
// The user's help page installed with the program ("ZHELP\help_ru.htm" and
// its translations in the program folder), opened by the desktop's browser.
#include <QString>

namespace HelpPage {

// The page of the interface language, the Russian one where that language
// has none; empty when no page is installed.
QString path();

// Opens the page at a section (an anchor of the page, empty for the top);
// a missing page, and a page no program of the desktop opens, are reported
// in the message window (the latter with the page's place). False when
// nothing was opened.
bool open(const QString &section = QString());

} // namespace HelpPage
