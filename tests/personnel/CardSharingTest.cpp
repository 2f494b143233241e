// Two program copies on one data folder, each with its own working folder
// and workstation number: one card per employee is writable at a time.
#include "CardFixture.h"
#include "shell/TMaskEditN.h"

#include <QCheckBox>
#include <QComboBox>

#include "support/ChildLines.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <iostream>
#include <string>

using namespace cardtest;

namespace {

// The other copy: a card file of its own, its data folder the parent's.
class CardPeer : public CardTest
{
protected:
    void SetUp() override
    {
        peerData = qEnvironmentVariable("VELNOR_CARD_PEER");
        if (peerData.isEmpty())
            GTEST_SKIP() << "run by the two-copies test";
        CardTest::SetUp();
        DataPath = peerData + "\\";
        StationNumber = "7";
    }
    QString peerData;
};

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

// Driven line by line from its input: the card of employee 1 opens, "SAVE
// text" types the birth place and saves sheet 1, "CLOSE" closes the card.
TEST_F(CardPeer, Run)
{
    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    say("OPEN " + QByteArray::number(w->viewOnly() ? 1 : 0));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString l = QString::fromStdString(line).trimmed();
        if (l.startsWith(u"SAVE ")) {
            w->DBEditMr->clear();
            typeText(w->DBEditMr, l.mid(5));
            QTest::mouseClick(w->BitBtnList1, Qt::LeftButton);
            say("SAVED");
        } else if (l == u"CLOSE") {
            closeCard(w);
            say("CLOSED");
        }
    }
}

namespace {

class CardSharing : public CardTest
{
protected:
    std::unique_ptr<QProcess> startPeer()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELNOR_CARD_PEER", data());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VELNOR_TEST_BINARY), {"--gtest_filter=CardPeer.Run"});
        return p;
    }
    QStringList notices() const { return dialogs.filter("Карточка открыта"); }
    // The card opened afresh is writable, with no notice of another copy.
    void opensWritable(int kod)
    {
        dialogs.clear();
        TFormKart *w = openCard(kod);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->viewOnly());
        EXPECT_TRUE(notices().isEmpty());
        closeCard(w);
    }
};

TEST_F(CardSharing, ASecondWorkstationGetsTheCardReadOnlyUntilTheFirstClosesIt)
{
    StationNumber = "2";
    auto peer = startPeer();
    QByteArray opened;
    ASSERT_TRUE(waitForLine(*peer, "OPEN", &opened));
    EXPECT_EQ(opened, "OPEN 0"); // the first to open him may edit

    TFormKart *w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->viewOnly());
    EXPECT_FALSE(w->BitBtnList1->isEnabled());
    EXPECT_EQ(notices(), QStringList({"TFormSoob: Карточка открыта на рабочем месте № 7| Открыта только для просмотра "}));
    // Every input shows it takes nothing: typing, ticking and choosing
    // change neither what is shown nor the work copy.
    {
        const QString place = w->DBEditMr->text();
        const QString salary = w->MaskEditN1->text();
        const QString born = w->DateTimePickerGr->text();
        const QString position = w->DBEditDol->text();
        QTest::mouseClick(w->DBEditMr, Qt::LeftButton);
        typeText(w->DBEditMr, "Tashkent");
        QTest::mouseClick(w->MaskEditN1, Qt::LeftButton);
        typeText(w->MaskEditN1, "900");
        QTest::mouseClick(w->DateTimePickerGr, Qt::LeftButton);
        typeText(w->DateTimePickerGr, "15031980");
        chosenPosition = "002";
        QTest::mouseClick(w->DBEditDol, Qt::LeftButton);
        chosenPosition.clear();
        QTest::mouseClick(w->CheckBox6, Qt::LeftButton);
        EXPECT_EQ(w->DBEditMr->text(), place);
        EXPECT_EQ(w->MaskEditN1->text(), salary);
        EXPECT_EQ(w->DateTimePickerGr->text(), born);
        EXPECT_EQ(w->DBEditDol->text(), position) << "no position is chosen";
        EXPECT_FALSE(w->CheckBox6->isChecked());
        for (QWidget *input : std::initializer_list<QWidget *>{w->DBEditMr, w->MaskEditN1, w->DBEditLk})
            EXPECT_TRUE(static_cast<QLineEdit *>(input)->isReadOnly()) << input->objectName().toStdString();
        EXPECT_TRUE(w->DateTimePickerGr->isReadOnly());
        EXPECT_EQ(w->DBEditMr->palette().color(QPalette::Base), w->DBEditMr->palette().color(QPalette::Window))
            << "read-only inputs stand on the window's colour";
        EXPECT_FALSE(w->DateTimePickerGr->isEnabled()) << "dates are greyed";
        EXPECT_FALSE(w->DBComboBoxPod->isEnabled());
        EXPECT_FALSE(w->CheckBox6->isEnabled());
        EXPECT_FALSE(w->BitBtn12->isEnabled());
        EXPECT_FALSE(w->BitBtn1->isEnabled());
        EXPECT_TRUE(w->BitBtn7->isEnabled()) << "printing is still offered";
        DbfTable copy;
        ASSERT_TRUE(copy.open(QString(), PersonnelTable) && copy.first());
        EXPECT_EQ(copy.text("MR").trimmed(), place.trimmed());
        EXPECT_TRUE(copy.text("MET_T").trimmed().isEmpty());
    }
    closeCard(w);
    // Another employee is free meanwhile.
    ASSERT_NO_FATAL_FAILURE(opensWritable(2));

    // The first copy saves and closes; then the card opens writable here,
    // with what the first saved.
    peer->write("SAVE Samarkand\n");
    ASSERT_TRUE(waitForLine(*peer, "SAVED"));
    peer->write("CLOSE\n");
    ASSERT_TRUE(waitForLine(*peer, "CLOSED"));
    dialogs.clear();
    w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->viewOnly());
    EXPECT_TRUE(w->BitBtnList1->isEnabled());
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_EQ(w->DBEditMr->text().trimmed(), field(PersonnelTable, 1, "MR").trimmed());
    EXPECT_FALSE(w->DBEditMr->text().trimmed().isEmpty());
    closeCard(w);
    peer->closeWriteChannel();
    EXPECT_TRUE(peer->waitForFinished(30000));

    // The lock dies with its process: a copy killed with the card open
    // leaves the card writable.
    auto killed = startPeer();
    ASSERT_TRUE(waitForLine(*killed, "OPEN 0"));
    dialogs.clear();
    w = openCard(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->viewOnly());
    closeCard(w);
    killed->kill();
    killed->waitForFinished(10000);
    ASSERT_NO_FATAL_FAILURE(opensWritable(1));
}

} // namespace
