// The card-file list's buttons in each interface language: every caption
// whole on its button, every button whole on the panel.
#include "CardFileFixture.h"
#include "personnel/TDannForm.h"
#include "shell/Starter.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Opens the employee list once per interface language inside one main window and measures its
// seven buttons. SetUp builds the translation table LANINK.DBF in the current folder and registers
// the list window. Each pass then triggers a language item, opens the list through N7, measures it
// and closes it, so the next language starts with a new list. TearDown triggers N71, the item
// whose captions are Russian, before the fixture is taken down.
class CardListButtonsTest : public cardfile::CardFileTest
{
protected:
    void SetUp() override
    {
        CardFileTest::SetUp();
        // The translation table the program brings.
        QFile text(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/LANINK.DBF.txt"));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(Starter::createTableFromText(QString::fromUtf8(text.readAll()), QDir::currentPath(),
                                                 QStringLiteral("LANINK.DBF"), &error))
            << error.toStdString();
        TDannForm::Register();
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT stopped SetUp, so there may be no main window to
        // switch back.
        if (main)
            main->menuItem(QStringLiteral("N71"))->trigger();
        CardFileTest::TearDown();
        WindowRegistry::unregisterWindow(QStringLiteral("TDannForm"));
    }
};

TEST_F(CardListButtonsTest, EveryCaptionWholeInEachLanguage)
{
    struct Case {
        const char *item;      // the language's menu item
        const char *findNext;  // the longest caption
    } cases[] = {
        {"N71", "Продолжить поиск Shift+F7"},
        {"N72", "Find next Shift+F7"},
        {"N73", "Кидиришни давом эттириш Shift+F7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        main->menuItem(QString::fromLatin1(c.item))->trigger();
        main->menuItem(QStringLiteral("N7"))->trigger();
        QCoreApplication::processEvents();
        // Null both when no window is active and when the active one is of another class; the
        // assertion then prints the notices gathered so far.
        auto *list = qobject_cast<TDannForm *>(main->mdiArea()->activeSubWindow()
                                                   ? main->mdiArea()->activeSubWindow()->widget()
                                                   : nullptr);
        ASSERT_NE(list, nullptr) << notices.join(u'\n').toStdString();
        EXPECT_EQ(list->BitBtnPrPo->text(), QString::fromUtf8(c.findNext));
        const QRect panel = list->Panel1->contentsRect();
        // -1 means nothing measured yet: the first button only sets the width, and each later one
        // is compared with the button before it.
        int width = -1;
        for (QPushButton *b : {list->BitBtnDanKar, list->BitBtnDanDel, list->BitBtnDanIns, list->BitBtnPrPo,
                               list->BitBtnDanFilz, list->BitBtnInd, list->BitBtnDanCop}) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->text()));
            EXPECT_GE(b->width(), b->sizeHint().width()) << "the label and its margins";
            EXPECT_TRUE(panel.contains(b->geometry())) << "the button whole on the panel";
            EXPECT_TRUE(width < 0 || b->width() == width) << "one width for all";
            width = b->width();
        }
        // The picture is saved only on request through the environment; no check depends on it.
        if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
            main->grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + QStringLiteral("/card-list-") +
                              QString::fromLatin1(c.item) + QStringLiteral(".png"));
        list->subWindow()->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
