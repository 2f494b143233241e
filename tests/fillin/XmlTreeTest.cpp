/*
 * Checks that XmlTree writes a Word part back unchanged, reads text through escapes and runs,
 * clones nodes independently and refuses broken or empty input.
 */
#include "fillin/XmlTree.h"

#include <gtest/gtest.h>

// A template part comes back as it went in: prefixes, declarations, blanks
// inside text and escaped characters.
TEST(XmlTree, KeepsAWordPartAsItCame)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"urn:w\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"w14\"><w:body>"
        "<w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>a &amp; &lt;b&gt; \xD0\xAF</w:t></w:r></w:p>"
        "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:p/></mc:Choice></mc:AlternateContent>"
        "</w:body></w:document>";
    XmlTree tree;
    ASSERT_TRUE(tree.parse(xml));
    // Only blanks around the whole document are allowed to differ; the lone blank inside w:t must
    // survive.
    EXPECT_EQ(tree.serialize().trimmed().toStdString(), xml.toStdString());

    XmlNode *p = tree.root()->firstChild("w:body")->firstChild("w:p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text(), QString::fromUtf8(" a & <b> Я"));
    auto copy = p->clone();
    copy->firstChild("w:r")->firstChild("w:t")->setText(QStringLiteral("x"));
    // The copy was changed, the original was not: clone() shares no nodes.
    EXPECT_EQ(p->text(), QString::fromUtf8(" a & <b> Я"));

    EXPECT_FALSE(tree.parse("<a><b></a>"));
    EXPECT_FALSE(tree.parse(""));
}
