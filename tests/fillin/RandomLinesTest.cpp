/*
 * Feeds random sequences of instruction lines to WordFill::fillFromFolder and checks each written
 * document. Each of the 60 rounds writes a main.txt, runs the fill, parses word/document.xml and
 * walks it with checkShape, which counts broken table parts. The line pieces mix correct, empty,
 * out-of-range and malformed forms.
 */
#include "FillinSupport.h"
#include "fillin/WordFill.h"

#include <QRandomGenerator>

using namespace fillin_test;

namespace {
// Word's own rules for a table: rows hold cells, cells hold a paragraph.
void checkShape(const XmlNode *n, int *problems)
{
    if (n->is("w:tbl") && n->children("w:tr").isEmpty())
        ++*problems;
    if (n->is("w:tr") && n->children("w:tc").isEmpty())
        ++*problems;
    if (n->is("w:tc") && !n->firstChild("w:p"))
        ++*problems;
    for (int i = 0; i < n->childCount(); ++i)
        checkShape(n->child(i), problems);
}
} // namespace

// Instruction lines in any order on tables of any shape: the run ends, the
// document is written and stays a well-formed Word document.
TEST(WordFillRandom, AnyOrderOfLinesKeepsTheDocumentSound)
{
    const QStringList pieces{u"*T*"_qs, u"*U*"_qs, u"*none*"_qs, u"@a@b@"_qs, u"@1@2@3@4@5@6@"_qs, u"@"_qs, u"@@@@"_qs,
                             u"@x\\y@"_qs, u"Row_delt:1"_qs, u"Row_delt:2,1"_qs, u"Row_delt:0"_qs, u"Col_delt:1"_qs,
                             u"Col_delt:3,1"_qs, u"Col_delt:-1"_qs, u"T=\u0001<&>"_qs, u"="_qs, u"U=T"_qs,
                             u"***nope,,1,2,3,4"_qs, u"***a,b"_qs, u"**"_qs, u"Row_delt:1,"_qs, u"*"_qs};
    // The fixed seed gives the same lines in each run, so a failing sequence can be repeated.
    QRandomGenerator random(20261215);
    TempDir dir;
    const QString tpl = makeTemplate(dir, u"r.dotx"_qs,
                                     para(u"T and U"_qs) + table({{u"*T*"_qs, u"h"_qs}, {u"x"_qs, u"y"_qs}, {u"t"_qs, u""_qs}})
                                         + table({{u"U"_qs}}));
    for (int round = 0; round < 60; ++round) {
        QStringList lines{u"**"_qs + tpl};
        // bounded(12) yields 0 to 11, so a round has 1 to 12 lines.
        const int n = 1 + int(random.bounded(12));
        for (int i = 0; i < n; ++i)
            lines << pieces.at(int(random.bounded(qsizetype(pieces.size()))));
        writeMain(dir, lines);
        const auto r = WordFill::fillFromFolder(dir.path(), dir.file(u"out"_qs));
        ASSERT_EQ(r.status, WordFill::Result::Done) << lines.join(u" | ").toStdString();
        XmlTree tree;
        ASSERT_TRUE(tree.parse(entry(r.documentPath, u"word/document.xml"_qs))) << lines.join(u" | ").toStdString();
        int problems = 0;
        checkShape(tree.root(), &problems);
        EXPECT_EQ(problems, 0) << lines.join(u" | ").toStdString();
        // Gone before the next round, so the sixty documents do not pile up.
        QFile::remove(r.documentPath);
    }
}
