/*
 * Runs the converters as child processes and reads back what they produce. convert makes up to
 * three attempts through convertOnce, and the files found in outDir decide the result, not an exit
 * code. convertedText then reads one of those files, so it needs the same outDir and the extension
 * the filter began with. pdfText stands apart and takes its text straight from the program's
 * standard output.
 */
#include "OfficeSuite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace OfficeSuite {

bool convertOnce(const QStringList &files, const QString &filter, const QString &outDir, QString *log,
                 bool checkOnly = false);

QString soffice()
{
    const QString s = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return s.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("libreoffice")) : s;
}

QString pdftotext() { return QStandardPaths::findExecutable(QStringLiteral("pdftotext")); }

bool convert(const QStringList &files, const QString &filter, const QString &outDir, QString *log)
{
    if (soffice().isEmpty() || files.isEmpty())
        return false;
    // LibreOffice now and then dies starting up on a busy machine: a few tries.
    for (int attempt = 1;; ++attempt) {
        // Each attempt overwrites log, so it ends with the last run's output. The closing call
        // starts nothing and passes no log; it only looks for the files again.
        if (convertOnce(files, filter, outDir, log) || attempt == 3)
            return convertOnce(files, filter, outDir, nullptr, true);
    }
}

bool convertOnce(const QStringList &files, const QString &filter, const QString &outDir, QString *log, bool checkOnly)
{
    // "csv:Text - txt - csv (StarCalc):44,34,76" gives "csv", so report.v2.xlsx is looked for as
    // report.v2.csv.
    const QString ext = filter.section(u':', 0, 0);
    auto converted = [&] {
        for (const QString &f : files)
            if (!QFileInfo::exists(QDir(outDir).filePath(QFileInfo(f).completeBaseName() + u'.' + ext)))
                return false;
        return true;
    };
    if (checkOnly)
        return converted();
    // A plain folder name: LibreOffice hangs on a profile path holding the
    // program's name (blanks and Cyrillic), which QTemporaryDir takes by default.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/velnor-office-XXXXXX"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                     filter, QStringLiteral("--outdir"), outDir};
    args << files;
    p.start(soffice(), args);
    const bool finished = p.waitForFinished(180000);
    if (log)
        *log = QString::fromUtf8(p.readAll());
    if (!finished) {
        // kill only sends the signal; the second wait lets the process end before its profile
        // folder is removed.
        p.kill();
        p.waitForFinished();
        return false;
    }
    return converted();
}

QString convertedText(const QString &file, const QString &outDir, const QString &extension)
{
    QFile f(QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString pdfText(const QString &pdf)
{
    if (pdftotext().isEmpty())
        return QString();
    QProcess p;
    p.start(pdftotext(), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                          QStringLiteral("-")});
    // A program that never started fails the wait too, and gives empty text just as a timeout or
    // an error exit does.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace OfficeSuite
