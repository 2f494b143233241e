#include "TFormParol.h"
#include "shell/Seams.h"

#include "TextProcedures.h"
#include "PasswordDigest.h"
#include "ProgramState.h"
#include "SetupFile.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace {
// The entry field shows "#" for every character typed.
class HashPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'#';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
} // namespace

TFormParol::TFormParol(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormParol"));
    setWindowTitle(QStringLiteral("  Запрос пароля"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setClientSize(245, 216);
    setHeadlessAutoClose(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(7, 7, 228, 124);
    Label1 = new QLabel(QStringLiteral("ВВЕДИТЕ ПАРОЛЬ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(20, 24, 202, 24);
    QFont big = Label1->font();
    big.setBold(true);
    Label1->setFont(big);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(20, 59, 202, 24);
    auto *hashStyle = new HashPasswordStyle;
    hashStyle->setParent(this);
    Edit1->setStyle(hashStyle);
    Edit1->setEchoMode(QLineEdit::Password);
    BitBtn1 = new QPushButton(QStringLiteral("  Подтвердить  "), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(20, 91, 115, 27);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("  Выход  "), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(143, 91, 79, 27);

    Label4 = new QLabel(QStringLiteral("Установить пароль"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(10, 141, 120, 21);
    Button1 = new QPushButton(QStringLiteral("Подтвердить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(135, 140, 100, 23);
    Button1->setEnabled(false);
    Label2 = new QLabel(QStringLiteral("Старый пароль"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(10, 167, 100, 21);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(110, 167, 125, 21);
    Edit2->setEchoMode(QLineEdit::Password);
    Label3 = new QLabel(QStringLiteral("Новый пароль"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(10, 191, 100, 21);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setGeometry(110, 191, 125, 21);
    Edit3->setEchoMode(QLineEdit::Password);
    Edit2->installEventFilter(this);
    Edit3->installEventFilter(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormParol::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormParol::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &TFormParol::Button1Click);
    connect(Edit2, &QLineEdit::returnPressed, this, &TFormParol::Edit2Exit);

    FormCreate();
    Edit1->setFocus();
}

void TFormParol::FormCreate()
{
    setOuterHeight(7 + 124 + 40);
    // Nothing of the change area is open before the old password is checked.
    setNewEnabled(false);
    if (PasswordDialogState != 2)
        return;
    if (IsBlank(PasswordBuffer)) {
        // No administrator password yet: the first one is typed straight in.
        m_verified = true;
        setOldEnabled(false);
        setNewEnabled(true);
    } else {
        setOldEnabled(true);
    }
    setOuterHeight(191 + 24 + 40);
}

bool TFormParol::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == Edit2)
        Edit2Exit();
    else if (event->type() == QEvent::FocusIn && watched == Edit3)
        Edit3Enter();
    return SystemDialog::eventFilter(watched, event);
}

void TFormParol::setOldEnabled(bool on)
{
    Label2->setEnabled(on);
    Edit2->setEnabled(on);
}

void TFormParol::setNewEnabled(bool on)
{
    Label3->setEnabled(on);
    Edit3->setEnabled(on);
}

bool TFormParol::oldPasswordAccepted(const QString &typed) const
{
    if (IsBlank(PasswordBuffer))
        return true;
    return PasswordDigest::matches(typed, PasswordBuffer) || PasswordDigest::matchesService(typed);
}

void TFormParol::BitBtn1Click()
{
    EnteredPassword = Edit1->text();
    done(QDialog::Accepted);
}

void TFormParol::BitBtn2Click()
{
    PasswordDialogState = 1;
    done(QDialog::Rejected);
}

void TFormParol::Edit2Exit()
{
    if (!Edit2->isEnabled() || PasswordDialogState != 2)
        return;
    if (!Edit2->text().isEmpty() && oldPasswordAccepted(Edit2->text())) {
        m_verified = true;
        setOldEnabled(false);
        setNewEnabled(true);
        Edit3->setFocus();
    } else {
        m_verified = false;
        setNewEnabled(false);
        Button1->setEnabled(false);
    }
}

void TFormParol::Edit3Enter()
{
    if (Edit3->isEnabled() && m_verified)
        Button1->setEnabled(true);
}

void TFormParol::Button1Click()
{
    // Checked again: the new password is written only after a verified old one.
    const bool hadPassword = !IsBlank(PasswordBuffer);
    if (!m_verified || (hadPassword && !oldPasswordAccepted(Edit2->text()))) {
        m_verified = false;
        setNewEnabled(false);
        Button1->setEnabled(false);
        return;
    }
    const QString typed = Edit3->text();
    if (PasswordDigest::isBlankOnly(typed)) {
        Seams::showMessage(PasswordDigest::BlankPasswordMessage);
        Edit3->clear();
        return;
    }
    // A password the settings file refused (its message shown) leaves the
    // old one in force and the window as it stands.
    const QString digest = PasswordDigest::make(typed);
    if (!WriteSetupValue(QStringLiteral("#4#"), digest))
        return;
    PasswordBuffer = digest;
    Button1->setEnabled(false);
    Edit2->clear();
    Edit3->clear();
    if (!typed.isEmpty()) {
        m_verified = false;
        setOldEnabled(true);
        setNewEnabled(false);
        Edit2->setFocus();
    } else {
        m_verified = true;
        setOldEnabled(false);
        setNewEnabled(true);
    }
}
