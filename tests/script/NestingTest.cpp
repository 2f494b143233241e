/*
 * Tests one script run started inside another, and the removal of block comments from a document's
 * text. The nesting tests put the outer script in the global ScriptText, run it, and let its
 * ZAPUSK_FRM call reach the host's runFormFile, which runs a second script before returning. They
 * then compare the variables and the end state of the runs. The comment test calls the remover
 * directly on small texts.
 */
#include "ScriptTestSupport.h"
#include "script/ScriptSource.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A host whose nested document run is a second interpreter run inside the
// call, as ZAPUSK_FRM does it.
class NestingHost : public RecordingHost
{
public:
    QString inner;
    QString innerX;
    void runFormFile(const QString &f) override
    {
        RecordingHost::runFormFile(f);
        // Overwrites the global the outer script came from and does not put it back, so the outer
        // run has to continue from its own state.
        ScriptText = inner;
        ScriptRun run(*this);
        run.runSilent();
        innerX = run.variable(QStringLiteral("X"));
    }
};

TEST(Nesting, AnInnerRunLeavesTheOuterRunsStateAlone)
{
    NestingHost host;
    host.inner = QStringLiteral("#X:=100#ARRAY('A', 1)#IF .T.#Y:=1#ENDI");
    // X goes 1, 2, 3 over two passes. If the inner X:=100 leaked out, it would end at 101, and N
    // would be 1 instead of 3.
    ScriptText = QStringLiteral("#X:=1#ARRAY('A', 3)#FOR I:=1 TO 2#ZAPUSK_FRM('inner.frm')#X:=X+1#ENDF#N:=LENM('A')");
    ScriptRun outer(host);
    outer.runSilent();
    EXPECT_TRUE(outer.endedNormally());
    EXPECT_EQ(outer.variable(QStringLiteral("X")), QStringLiteral("3"));
    EXPECT_EQ(outer.variable(QStringLiteral("N")), QStringLiteral("3"));
    EXPECT_FALSE(outer.hasVariable(QStringLiteral("Y")));
    EXPECT_EQ(host.innerX, QStringLiteral("100"));
}

TEST(Nesting, AStoppedInnerRunStopsTheOuterRun)
{
    NestingHost host;
    host.inner = QStringLiteral("#X:=1/0");
    ScriptText = QStringLiteral("#ZAPUSK_FRM('inner.frm')#X:=5");
    ScriptRun outer(host);
    outer.runSilent();
    EXPECT_FALSE(outer.endedNormally());
    EXPECT_FALSE(outer.hasVariable(QStringLiteral("X")));
}

TEST(Nesting, HeadlessHostRunsADocumentInPlace)
{
    TempDir tmp;
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    tmp.write(QStringLiteral("inner.frm"), "/* note */#STRFILE('out.txt', 'done')\r\n");
    tmp.write(QStringLiteral("soobfrm"), ""); // made by the start-up in a working folder
    std::FILE *sink = std::tmpfile();
    HeadlessScriptHost host(sink);
    // The upper-case name must find inner.frm, and the missing none.frm must only print a message,
    // leaving the run to end normally.
    ScriptText = QStringLiteral("#ZAPUSK_FRM('INNER.FRM')#ZAPUSK_FRM('none.frm')#R:=1");
    ScriptRun run(host);
    run.runSilent();
    EXPECT_TRUE(run.endedNormally());
    EXPECT_EQ(tmp.read(QStringLiteral("out.txt")), QByteArray("done"));
    // The stream was just written, so it must be repositioned before it is read.
    std::rewind(sink);
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, sink);
    EXPECT_EQ(QString::fromUtf8(buf, qsizetype(n)), QStringLiteral("Файл формы не найден none.frm\n\n"));
    std::fclose(sink);
    // Leaves the folder before tmp is destroyed at the end of the scope.
    QDir::setCurrent(old);
}

TEST(DocumentComments, RemovalEndsOnEveryInput)
{
    struct C
    {
        const char *text;
        bool ok;
        const char *after;
    } cases[] = {{"a/*x*/b/*y*/c", true, "abc"},
                 {"a /* x */ b", true, "a  b"},
                 {"a/*x", false, ""},
                 {"a*/x/*y", false, ""},
                 {"a*/x/*y*/", false, ""},
                 {"only */", true, "only */"},
                 {"'/*' x */", true, "'"}};
    for (const C &c : cases) {
        QString t = QString::fromUtf8(c.text), l1, l2;
        EXPECT_EQ(ScriptSource::removeBlockComments(t, &l1, &l2), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(t, QString::fromUtf8(c.after)) << c.text;
        else {
            EXPECT_EQ(l1, QStringLiteral("Не верно закрыты комментарии \"/*\" или \"*/\"")) << c.text;
            EXPECT_EQ(l2, QStringLiteral("Обработка прервана"));
        }
    }
}

} // namespace
