// The settings window's password and administrator mode: the change of
// the start-up password after the old one is accepted, and "Пароль", which
// opens the controls only the administrator may use.
#include "TFormUstpro.h"

#include "PasswordDigest.h"
#include "ProgramState.h"
#include "Seams.h"
#include "SetupFile.h"
#include "TFormParol.h"
#include "TextProcedures.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Guards the change of a stored password and the unlocking of restricted controls. Edit1Exit
// checks the old password and records the result in m_passwordVerified, which Edit2Enter and
// BitBtn2Click consult before a new one can be stored under "#~#". BitBtn3Click takes a separate
// path: it runs a dialog, checks what it left in EnteredPassword, and on a match sets m_admin and
// enables the controls listed here.
void TFormUstpro::setAdminControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             Edit7, Label9, Button4, Edit5, Label7, Button3, Edit4, Label6, Button2, Edit6, CheckBox5, CheckBox6,
             CheckBox7, CheckBox8, CheckBox9, CheckBox1, CheckBox2, CheckBox3, CheckBox4, BitBtn7})
        w->setEnabled(on);
}

void TFormUstpro::setOldPasswordEnabled(bool on)
{
    Label4->setEnabled(on);
    Edit1->setEnabled(on);
}

void TFormUstpro::setNewPasswordEnabled(bool on)
{
    Label5->setEnabled(on);
    Edit2->setEnabled(on);
}

void TFormUstpro::Edit1Exit()
{
    // Once Edit1 is disabled its text may already be cleared, so checking it again would fail and
    // reset m_passwordVerified.
    if (!Edit1->isEnabled())
        return;
    const QString typed = Edit1->text();
    const bool match = !typed.isEmpty()
        && (PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#~#")))
            || PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#4#")))
            || PasswordDigest::matchesService(typed));
    if (match) {
        m_passwordVerified = true;
        setOldPasswordEnabled(false);
        setNewPasswordEnabled(true);
        // Focus moves last: Edit2Enter enables BitBtn2 only if Edit2 is enabled and the flag is
        // already set.
        Edit2->setFocus();
    } else {
        m_passwordVerified = false;
        setNewPasswordEnabled(false);
        BitBtn2->setEnabled(false);
    }
}

void TFormUstpro::Edit2Enter()
{
    if (Edit2->isEnabled() && m_passwordVerified)
        BitBtn2->setEnabled(true);
}

void TFormUstpro::BitBtn2Click()
{
    // Only after the old password was accepted (or when there is none).
    if (!m_passwordVerified && !IsBlank(ReadSetupValue(QStringLiteral("#~#")))) {
        BitBtn2->setEnabled(false);
        return;
    }
    const QString typed = Edit2->text();
    if (PasswordDigest::isBlankOnly(typed)) {
        Seams::showMessage(PasswordDigest::BlankPasswordMessage);
        Edit2->clear();
        return;
    }
    // A failed write has already shown its message; the typed text and the flag stay, so the user
    // can try again.
    if (!WriteSetupValue(QStringLiteral("#~#"), PasswordDigest::make(typed)))
        return;
    BitBtn2->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    // typed is a copy taken before Edit2 was cleared, so it still tells which state the fields
    // return to.
    if (!typed.isEmpty()) {
        m_passwordVerified = false;
        setOldPasswordEnabled(true);
        setNewPasswordEnabled(false);
    } else {
        m_passwordVerified = true;
        setOldPasswordEnabled(false);
        setNewPasswordEnabled(true);
    }
}

void TFormUstpro::BitBtn3Click()
{
    PasswordDialogState = 2;
    PasswordBuffer = ReadSetupValue(QStringLiteral("#4#"));
    // A password typed at an earlier opening must not count for this one.
    EnteredPassword.clear();
    {
        TFormParol dialog(this);
        dialog.exec();
    }
    afterDialog();
    // Outer blanks are dropped here but not in Edit1Exit: " abc " is checked as "abc".
    const QString typed = EnteredPassword.trimmed();
    if (IsBlank(typed))
        return;
    const bool service = PasswordDigest::matchesService(typed);
    const bool admin = PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#4#")));
    // A refusal is silent and leaves m_admin as it was.
    if (!service && !admin)
        return;
    m_admin = true;
    setAdminControlsEnabled(true);
    setOldPasswordEnabled(true);
    BitBtn5->show();
    if (service)
        BitBtn6->show();
}
