/*
 * Writes text files and copies of templates into the output folder as new documents and gives them
 * to the desktop. Both routes take a free name from NewOfficeOutputFile, write the content under
 * it and finish in HandOverDocument. A failed write ends in a message, and the text returned is
 * empty on success and failure alike, so a caller learns nothing from it. A document the user
 * names is not copied: its extension and existence are checked, then the file itself is opened.
 */
#include "OfficeProcedures.h"

#include "NumberProcedures.h"
#include "Seams.h"
#include "TextProcedures.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/OfficeZip.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFileInfo>

QString OfficeOutputFolder() { return PathResolver::resolve(QStringLiteral("OUTPUT")); }

// Only a name is chosen here and no file is created, so the caller must write the file before
// asking for another name with the same base.
QString NewOfficeOutputFile(const QString &baseName, const QString &extension, QString *error)
{
    if (!SafeFile::makePath(OfficeOutputFolder(), error))
        return QString();
    QString base = baseName;
    // Separators, colons and control characters become "_", so the base stays one file name inside
    // the folder: "a/b" gives "a_b".
    for (QChar &c : base)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32)
            c = u'_';
    if (base.isEmpty())
        base = QStringLiteral("document");
    const QDir dir(OfficeOutputFolder());
    QString name = base + extension;
    // The first free name wins: with "act.docx" and "act_2.docx" present, the result is
    // "act_3.docx".
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = base + u'_' + QString::number(n) + extension;
    return dir.filePath(name);
}

namespace {

QString suffixOf(const QString &file)
{
    // Backslashes are turned first because QFileInfo splits only at "/" on systems where "\" is an
    // ordinary character.
    const QString name = QFileInfo(QString(file).replace(u'\\', u'/')).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString existingFile(const QString &file)
{
    if (IsBlank(file))
        return QString();
    const QString path = PathResolver::resolve(file);
    return QFileInfo(path).isFile() ? path : QString();
}

// A copy of a template as a new document: the template's content type
// becomes the document's, the file name takes the document's extension.
bool copyAsDocument(const QString &source, const QString &target, const QByteArray &templateType,
                    const QByteArray &documentType, QString *error)
{
    OfficeZip::Entries entries;
    if (!OfficeZip::readAll(source, &entries, error))
        return false;
    // The main part's type must agree with the new extension, since Word and Excel check one
    // against the other. The other entries are written back as they were read.
    for (auto &e : entries)
        if (e.first == u"[Content_Types].xml")
            e.second.replace(templateType, documentType);
    return OfficeZip::write(target, entries, error);
}

// The word flag only decides which template extension is converted; a file of any other kind is
// copied byte for byte and keeps its extension, apart from .dot and .xlt.
QString openFromTemplate(const QString &templateFile, bool word)
{
    const QString path = existingFile(templateFile);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    QString target;
    QString error;
    bool ok = false;
    if (word && suffix == u"dotx") {
        // completeBaseName drops only the last extension, so "order.v2.dotx" becomes
        // "order.v2.docx".
        target = NewOfficeOutputFile(info.completeBaseName(), QStringLiteral(".docx"), &error);
        ok = !target.isEmpty() && copyAsDocument(path, target, "wordprocessingml.template.main+xml", "wordprocessingml.document.main+xml", &error);
    } else if (!word && suffix == u"xltx") {
        target = NewOfficeOutputFile(info.completeBaseName(), QStringLiteral(".xlsx"), &error);
        ok = !target.isEmpty() && copyAsDocument(path, target, "spreadsheetml.template.main+xml", "spreadsheetml.sheet.main+xml", &error);
    } else {
        // A binary template is the same format as its document.
        QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
        if (suffix == u"dot")
            ext = QStringLiteral(".doc");
        else if (suffix == u"xlt")
            ext = QStringLiteral(".xls");
        target = NewOfficeOutputFile(info.completeBaseName(), ext, &error);
        ok = !target.isEmpty() && SafeFile::copyAtomic(path, target, &error);
    }
    if (!ok) {
        // The general text covers a failure that left no error of its own.
        Seams::showMessage(error.isEmpty() ? QStringLiteral("Не удалось создать документ из ") + templateFile : error);
        return QString();
    }
    HandOverDocument(target);
    return QString();
}

} // namespace

QString WordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize)
{
    const QString text = ReadTextFile(file);
    DocxFont font;
    font.name = AllTrim(fontName);
    font.size = TextToNumber(fontSize);
    // A size text that is not a number arrives as 0, and one outside the range is brought to the
    // same 0: "12" stays 12, "2000" becomes 0.
    if (font.size <= 0 || font.size > 1638)
        font.size = 0;
    DocxDocument doc;
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is dropped. Only one is removed,
    // so a blank line that ends the file keeps its paragraph.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // every line read ends with a line break
    // An empty text still gives the document one empty paragraph.
    if (lines.isEmpty())
        lines << QString();
    for (const QString &line : lines)
        doc.addParagraph(line, font);
    const QString base = QFileInfo(QString(file).replace(u'\\', u'/')).completeBaseName();
    QString error;
    const QString target = NewOfficeOutputFile(base, QStringLiteral(".docx"), &error);
    if (target.isEmpty() || !doc.save(target, &error)) {
        Seams::showMessage(error);
        return QString();
    }
    HandOverDocument(target);
    return QString();
}

QString WordDocumentFrom(const QString &templateFile) { return openFromTemplate(templateFile, true); }

QString ExcelWorkbookFrom(const QString &templateFile) { return openFromTemplate(templateFile, false); }

// The last extension decides, in any letter case: "act.pdf.DOCX" is accepted, "act.docx.exe" is
// not.
bool IsOfficeDocumentName(const QString &file)
{
    static const QStringList allowed = {u"doc"_qs, u"docx"_qs, u"dot"_qs, u"dotx"_qs, u"rtf"_qs, u"odt"_qs,
                                        u"xls"_qs, u"xlsx"_qs, u"xlt"_qs, u"xltx"_qs, u"ods"_qs, u"csv"_qs};
    return allowed.contains(suffixOf(file));
}

// The name is judged before the disk is looked at, so a refused extension gets the same message
// whether or not the file exists. If the opener fails, only the result false tells the caller.
bool OpenOfficeDocument(const QString &file)
{
    if (!IsOfficeDocumentName(file)) {
        Seams::showMessage(QStringLiteral("Открываются только документы Word и Excel: ") + AllTrim(file));
        return false;
    }
    const QString path = existingFile(file);
    if (path.isEmpty()) {
        Seams::showMessage(QStringLiteral("Файл ") + PathResolver::displayPath(AllTrim(file)) + QStringLiteral(" отсутствует"));
        return false;
    }
    return Seams::openDocument(path);
}

void HandOverDocument(const QString &file)
{
    if (!Seams::openDocument(file))
        Seams::showMessage(QStringLiteral("Документ записан в файл ")
                           + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}
