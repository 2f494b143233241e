// The Word fill-in program started by a script of the installed program:
// the program and dokvel copied into a folder of their own as an
// installation lays them out, the desktop's search path naming neither
// that folder nor the build.
#include "../fillin/FillinSupport.h"
#include "shell/Starter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace fillin_test;

namespace {

// A copy of a built program, runnable.
bool install(const QString &from, const QString &folder)
{
    const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
    return QFile::copy(from, to)
        && QFile::setPermissions(to, QFile::permissions(from) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

// The search path without the folders the programs were built in.
QString pathWithout(const QStringList &folders)
{
    QStringList kept;
    for (const QString &dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        if (!folders.contains(QFileInfo(dir).absoluteFilePath()))
            kept << dir;
    return kept.join(u':');
}

TEST(WordFillinStart, StartScriptFillsTheDocumentThroughDokvelBesideTheProgram)
{
    TempDir tmp;
    const QString bin = tmp.file(u"bin"_qs), prog = tmp.file(u"prog"_qs), home = tmp.file(u"home"_qs);
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(prog) && QDir().mkpath(home));
    ASSERT_TRUE(install(QStringLiteral(VELNOR_PROGRAM), bin));
    ASSERT_TRUE(install(QStringLiteral(VELNOR_FILLIN_PROGRAM), bin));

    // The data folder as the first start lays it out, with a start script
    // that writes the instruction file into the working folder and starts
    // dokvel by its bare name.
    const QString data = home + u"/QZV_ZELT/NET_ZELT"_qs;
    QString error;
    Starter::layOut(u"data"_qs, data, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    TempDir docs;
    const QString tpl = makeTemplate(docs, u"order.dotx"_qs, para(u"Приказ № NUM"_qs));
    ASSERT_TRUE(QFile::copy(tpl, data + u"/DOCUM/order.dotx"_qs));
    const QString script = u"#STRFILE('main.txt', '**C:\\QZV_ZELT\\NET_ZELT\\DOCUM\\order.dotx'+CHR(13)+CHR(10)"
                           u"+'NUM=17'+CHR(13)+CHR(10))#WINEXEC('dokvel')"_qs;
    QFile begin(data + u"/DOCUM/FRMK/BEG_VX.FRM"_qs);
    ASSERT_TRUE(begin.open(QIODevice::WriteOnly) && begin.write(encodeText(script)) > 0);
    begin.close();

    QProcess velnor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VELNOR_HOME"_qs, prog);
    env.insert(u"HOME"_qs, home);
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"PATH"_qs, pathWithout({QFileInfo(QStringLiteral(VELNOR_PROGRAM)).absolutePath(),
                                        QFileInfo(QStringLiteral(VELNOR_FILLIN_PROGRAM)).absolutePath(), bin}));
    env.remove(u"XDG_RUNTIME_DIR"_qs);
    velnor.setProcessEnvironment(env);
    velnor.setProcessChannelMode(QProcess::MergedChannels);
    velnor.setWorkingDirectory(home);
    velnor.start(QDir(bin).filePath(u"velnor"_qs), {});
    ASSERT_TRUE(velnor.waitForStarted(10000));
    // The document appears beside "main.txt" once dokvel has run; the
    // bound only keeps a failed start from holding the run.
    const QString document = prog + u"/order_1.docx"_qs;
    const bool written = QTest::qWaitFor([&] { return QFileInfo(document).size() > 0 && velnor.state() == QProcess::Running; },
                                         30000);
    velnor.terminate();
    if (!velnor.waitForFinished(10000)) {
        velnor.kill();
        velnor.waitForFinished();
    }
    const QString output = QString::fromUtf8(velnor.readAll());
    ASSERT_TRUE(written) << output.toStdString();
    EXPECT_TRUE(QFile::exists(prog + u"/main.txt"_qs));
    EXPECT_EQ(bodyParagraphs(document), QStringList{u"Приказ № 17"_qs});
    EXPECT_FALSE(output.contains(u"Не удалось запустить"_qs)) << output.toStdString();
}

} // namespace
