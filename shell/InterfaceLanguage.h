#pragma once
// Interface language: menu captions and tool-button hints of the main
// window from the translation table LANINK.DBF, and the status-bar texts.
#include <QString>
#include <QList>

class Tzelt_o;

enum class Language { Russian, English, Uzbek };

// One row of LANINK.DBF.
struct TranslationRow
{
    QString caption; // name of a menu item, or empty
    QString hint;    // name of a tool button, or empty
    QString rus, ing, uzb;
    const QString &text(Language l) const { return l == Language::English ? ing : l == Language::Uzbek ? uzb : rus; }
};

// "" Russian, "E" English, "U" Uzbek; any other value counts as Russian.
Language LanguageOfCode(const QString &code);
QString LanguageCode(Language language);

// Rows of the table in table order; false when it cannot be opened.
bool ReadTranslationTable(const QString &fileName, QList<TranslationRow> *rows, QString *error = nullptr);
// The fields of a new translation table.
[[nodiscard]] bool CreateTranslationTable(const QString &folder, const QString &fileName, const QList<TranslationRow> &rows,
                                          QString *error = nullptr);

// The language command: captions and hints from LANINK.DBF of the working
// folder, the language stored under "PV5", the status bar rewritten.
void ApplyInterfaceLanguage(Tzelt_o &window, Language language);
// Qt's own dialogs (print, page setup, file choice, buttons) in the
// language: Qt's translations for Russian and for English; Uzbek, which Qt
// does not have, falls back to Russian as the system's own windows do. True
// when a translation was installed.
bool LoadQtTranslations(Language language);

// Only the status bar (accounting month and today) in that language.
void WriteLanguageStatusBar(Tzelt_o &window, Language language);
