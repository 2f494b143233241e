#pragma once
// Single-byte code pages of the system's files and tables. Our own tables,
// so nothing depends on Qt's optional code-page support.
#include <QByteArray>
#include <QString>
#include <QStringView>

enum class CodePage {
    Windows1251, // Windows Cyrillic: settings, work files, new tables
    Dos866,      // DOS Cyrillic: old tables
    Latin1,      // tables whose language byte names a Western page
};

// Characters the page cannot hold become "?".
QByteArray encodeText(QStringView text, CodePage page = CodePage::Windows1251);
QString decodeText(const QByteArray &bytes, CodePage page = CodePage::Windows1251);
QString decodeText(const char *data, qsizetype size, CodePage page = CodePage::Windows1251);

// Files edited with Linux tools are UTF-8: a text that is valid UTF-8 and
// holds at least one multi-byte sequence is read as UTF-8, anything else as
// Windows Cyrillic.
bool looksLikeUtf8(const QByteArray &bytes);
QString decodeFileText(const QByteArray &bytes);
