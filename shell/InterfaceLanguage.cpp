/*
 * Switches the language of the main window while it runs. ApplyInterfaceLanguage drives the whole
 * change: Qt's own translations, the window title, the menu captions and tool hints from the
 * translation table, the stored choice and last the status bar. Table rows refer to menu items and
 * buttons by name, and the window looks them up. The chosen code is kept in the global
 * InterfaceLanguage, which the help page search reads too.
 */
#include "InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/Tzelt_o.h"
#include "platform/db/DbfTable.h"

#include <QAction>
#include <QToolButton>

Language LanguageOfCode(const QString &code)
{
    if (code == u"E")
        return Language::English;
    if (code == u"U")
        return Language::Uzbek;
    return Language::Russian;
}

QString LanguageCode(Language language)
{
    switch (language) {
    case Language::English: return QStringLiteral("E");
    case Language::Uzbek: return QStringLiteral("U");
    case Language::Russian: break;
    }
    // Russian is stored as the empty code, and LanguageOfCode turns that back into Russian.
    return QString();
}

bool ReadTranslationTable(const QString &fileName, QList<TranslationRow> *rows, QString *error)
{
    // Cleared before the table is opened, so after a failure the caller holds no rows from an
    // earlier read.
    rows->clear();
    DbfTable t;
    if (!t.open(QString(), fileName, OpenMode::Shared)) {
        if (error)
            *error = t.errorText();
        return false;
    }
    const int caption = t.fieldIndex(QStringLiteral("caption"));
    const int hint = t.fieldIndex(QStringLiteral("hint"));
    const int rus = t.fieldIndex(QStringLiteral("rus"));
    const int ing = t.fieldIndex(QStringLiteral("ing"));
    const int uzb = t.fieldIndex(QStringLiteral("uzb"));
    // A column that the table lacks has a negative index and reads as empty, so an incomplete
    // table still loads.
    auto text = [&t](int i) { return i >= 0 ? t.text(i) : QString(); };
    for (t.first(); !t.eof(); t.next()) {
        TranslationRow r;
        // Names are trimmed because they serve as lookup keys; the translations are kept as the
        // table gives them.
        r.caption = text(caption).trimmed();
        r.hint = text(hint).trimmed();
        r.rus = text(rus);
        r.ing = text(ing);
        r.uzb = text(uzb);
        rows->append(r);
    }
    return true;
}

bool CreateTranslationTable(const QString &folder, const QString &fileName, const QList<TranslationRow> &rows,
                            QString *error)
{
    // The three language columns share one width, that of the longest text but at least 60: a
    // longest text of 45 characters gives 60, one of 72 gives 72.
    int width = 1;
    for (const auto &r : rows)
        width = std::max({width, int(r.rus.size()), int(r.ing.size()), int(r.uzb.size())});
    const FieldDefs fields = {
        FieldDef(QStringLiteral("CAPTION"), 'C', 20),
        FieldDef(QStringLiteral("HINT"), 'C', 20),
        FieldDef(QStringLiteral("RUS"), 'C', std::max(width, 60)),
        FieldDef(QStringLiteral("ING"), 'C', std::max(width, 60)),
        FieldDef(QStringLiteral("UZB"), 'C', std::max(width, 60)),
    };
    QList<QStringList> texts;
    // The texts must stand in the order of the field definitions above, as they carry no names of
    // their own.
    for (const auto &r : rows)
        texts << QStringList{r.caption, r.hint, r.rus, r.ing, r.uzb};
    return Starter::createTable(folder, fileName, fields, texts, error);
}

void WriteLanguageStatusBar(Tzelt_o &window, Language language)
{
    QString month, today;
    switch (language) {
    case Language::Russian:
        month = QStringLiteral("Расчетный месяц    ");
        today = QStringLiteral("   Текущая дата    ");
        break;
    case Language::English:
        month = QStringLiteral("Period    ");
        today = QStringLiteral("Date    ");
        break;
    case Language::Uzbek:
        month = QStringLiteral("Хисобот ойи    ");
        today = QStringLiteral("Бугунги сана    ");
        break;
    }
    // The month name stays Russian in every language.
    const QString name = PeriodStart.isValid() ? MonthNameUpper(PeriodStart) : QString();
    // Without a valid PeriodStart the month name is left out, but the label and PeriodYear are
    // still written.
    window.setStatusText(1, month + name + QStringLiteral("  ") + PeriodYear);
    window.setStatusText(2, today + Seams::today().toString(QStringLiteral("dd.MM.yyyy")));
}

bool LoadQtTranslations(Language language)
{
    // Holds the translator in use between calls; this function owns it and deletes it on the next
    // change.
    static QTranslator *installed = nullptr;
    // The old translator is removed before it is deleted, and before the new one loads. If that
    // load fails, no translation from here stays installed and Qt's dialogs show their built-in
    // texts.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString code = language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
    auto *t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

void ApplyInterfaceLanguage(Tzelt_o &window, Language language)
{
    LoadQtTranslations(language);
    window.setWindowTitle(QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3"));
    QList<TranslationRow> rows;
    QString error;
    // A table that cannot be read does not stop the change: the rows are empty, captions and hints
    // stay as they are, and the language is still stored and the status bar rewritten.
    if (!ReadTranslationTable(QStringLiteral("LANINK.DBF"), &rows, &error) && !error.isEmpty())
        Seams::showMessage(error);
    // One row can serve a menu item and a button at once. A name the window does not know is
    // reported, and the loop goes on with the next row.
    for (const TranslationRow &r : rows) {
        const QString &text = r.text(language);
        if (!r.caption.isEmpty()) {
            if (QAction *a = window.menuItem(r.caption))
                a->setText(text);
            else
                Seams::showMessage(QStringLiteral("Caption ") + r.caption);
        }
        if (!r.hint.isEmpty()) {
            if (QToolButton *b = window.toolButton(r.hint))
                b->setToolTip(text);
            else
                Seams::showMessage(QStringLiteral("Hint ") + r.hint);
        }
    }
    // Set before the write below, which stores this same variable.
    InterfaceLanguage = LanguageCode(language);
    // A failed write has told that the choice is not kept for the next
    // start; this run shows the language chosen all the same.
    (void)WriteSetupValue(QStringLiteral("PV5"), InterfaceLanguage);
    WriteLanguageStatusBar(window, language);
}

// The three language commands differ only in the value they pass, so each also stores the choice
// under "PV5".
void Tzelt_o::N71Click() { ApplyInterfaceLanguage(*this, Language::Russian); }
void Tzelt_o::N72Click() { ApplyInterfaceLanguage(*this, Language::English); }
void Tzelt_o::N73Click() { ApplyInterfaceLanguage(*this, Language::Uzbek); }
