#pragma once
// A print system of the test's own: a CUPS scheduler started from a private
// configuration in a temporary folder, listening on a Unix socket there, with
// a PDF printer "PDF" as its default printer. The program reaches it as any
// program does, through libcups and CUPS_SERVER. The scheduler ends with the
// object (and with the test process, should that die first).
//
// The printer is the generic PDF printer of cups-filters (its filter
// pdftopdf) writing into a file of the folder. cups-pdf's queue runs here as
// well, but its ghostscript pass turns the fonts into Type 3 ones whose text
// no longer reads back, and it writes into the user's home.
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

class PrintScheduler
{
public:
    static constexpr const char *Ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

    // Why the scheduler cannot run here; empty when it can.
    static QString missing()
    {
        if (cupsd().isEmpty() || lpadmin().isEmpty() || lpstat().isEmpty())
            return QStringLiteral("CUPS is not installed (cupsd, lpadmin, lpstat; scripts/setup installs them)");
        if (!QFileInfo::exists(QLatin1String(Ppd)))
            return QStringLiteral("the generic PDF printer of cups-filters is not installed");
        if (geteuid() != 0)
            return QStringLiteral("the private scheduler runs its filters as the user lp, which takes root");
        return QString();
    }

    PrintScheduler() = default;
    ~PrintScheduler() { stop(); }
    PrintScheduler(const PrintScheduler &) = delete;
    PrintScheduler &operator=(const PrintScheduler &) = delete;

    QString socket() const { return m_dir.file(QStringLiteral("cups.sock")); }
    QString log() const
    {
        QFile f(m_dir.file(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Starts the scheduler and sets up the queue; on failure error says why.
    bool start(QString *error)
    {
        // The filters run as "lp": they must reach the spool and the temporary folder.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        for (const char *d : {"conf", "spool", "cache", "state", "tmp", "log"})
            QDir(m_dir.path()).mkpath(QLatin1String(d));
        ::chmod(QFile::encodeName(m_dir.file(QStringLiteral("tmp"))).constData(), 01777);
        m_dir.write(QStringLiteral("cups-files.conf"),
                    QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                   "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                   "PageLog %1/log/page_log\nSystemGroup root\nUser lp\nGroup lp\nFileDevice Yes\n")
                        .arg(m_dir.path())
                        .toUtf8());
        // Debug logging: the log names each job's title as its filters get it.
        m_dir.write(QStringLiteral("conf/cupsd.conf"),
                    QStringLiteral("Listen %1\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                        .arg(socket())
                        .toUtf8());
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_cupsd.start(cupsd(), {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.file(QStringLiteral("conf/cupsd.conf")),
                                QStringLiteral("-s"), m_dir.file(QStringLiteral("cups-files.conf"))});
        if (!m_cupsd.waitForStarted(10000)) {
            *error = QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
            return false;
        }
        // Ready once the queue can be added; each try waits for lpadmin's answer.
        QString out;
        bool added = false;
        for (int i = 0; i < 100 && !added && m_cupsd.state() == QProcess::Running; ++i) {
            added = run(lpadmin(), {QStringLiteral("-h"), socket(), QStringLiteral("-p"), QStringLiteral("PDF"),
                                    QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file://") + printed(),
                                    QStringLiteral("-P"), QLatin1String(Ppd), QStringLiteral("-o"),
                                    QStringLiteral("PageSize=A4")},
                        &out);
            if (!added)
                m_cupsd.waitForReadyRead(100);
        }
        if (!added || !run(lpadmin(), {QStringLiteral("-h"), socket(), QStringLiteral("-d"), QStringLiteral("PDF")}, &out)) {
            *error = QStringLiteral("the PDF queue is not set up: ") + out + QString::fromUtf8(m_cupsd.readAll());
            return false;
        }
        // The program's libcups asks this scheduler from now on, also when
        // it was asked about another one before in this process.
        m_oldServer = qgetenv("CUPS_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", socket().toUtf8());
        setServer(socket().toUtf8().constData());
        m_pointed = true;
        return true;
    }

    void stop()
    {
        if (m_pointed) {
            if (m_hadServer)
                qputenv("CUPS_SERVER", m_oldServer);
            else
                qunsetenv("CUPS_SERVER");
            setServer(nullptr);
            m_pointed = false;
        }
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
    }

    // The PDF the printer put out for job number n, once the job is done;
    // empty when it does not come.
    QString outputOf(int n)
    {
        const QRegularExpression done(QStringLiteral("^PDF-%1 ").arg(n), QRegularExpression::MultilineOption);
        for (int i = 0; i < 300; ++i) {
            QString jobs;
            run(lpstat(), {QStringLiteral("-h"), socket(), QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")},
                &jobs);
            if (jobs.contains(done)) {
                const QString kept = m_dir.file(QStringLiteral("job%1.pdf").arg(n));
                QFile::remove(kept);
                return QFile::copy(printed(), kept) ? kept : QString();
            }
            m_cupsd.waitForReadyRead(100);
        }
        return QString();
    }

    // The title job n went by: the one its filters were given.
    QString jobName(int n) const
    {
        const QString head = QStringLiteral("[Job %1] argv[3]=\"").arg(n);
        const QString text = log();
        const qsizetype at = text.indexOf(head);
        if (at < 0)
            return QString();
        const qsizetype from = at + head.size();
        return text.mid(from, text.indexOf(u'\n', from) - from).chopped(1);
    }

private:
    QString printed() const { return m_dir.file(QStringLiteral("printed.pdf")); }
    static QString cupsd() { return QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"}); }
    static QString lpadmin() { return QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/sbin"}); }
    static QString lpstat() { return QStandardPaths::findExecutable(QStringLiteral("lpstat")); }
    static bool run(const QString &program, const QStringList &args, QString *out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        *out = QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    // libcups keeps the server it read first; cupsSetServer sets it again
    // (nullptr: from CUPS_SERVER or the default).
    static void setServer(const char *server)
    {
        void *cups = dlopen("libcups.so.2", RTLD_NOW);
        if (!cups)
            return;
        if (auto set = reinterpret_cast<void (*)(const char *)>(dlsym(cups, "cupsSetServer")))
            set(server);
        dlclose(cups);
    }

    TempDir m_dir;
    QProcess m_cupsd;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    bool m_pointed = false;
};
