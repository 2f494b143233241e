// The settings window's save: every setting it shows written to the
// settings file and taken into the running program, and the organisation
// name kept in both settings files and shown in the main window.
#include "TFormUstpro.h"

#include "OrgName.h"
#include "ProgramState.h"
#include "SettingsWindowHelpers.h"
#include "SetupFile.h"
#include "TextProcedures.h"
#include "Tzelt_o.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QRadioButton>

using namespace SettingsWindowHelpers;

namespace {

// The program's own title in the main window's caption, before the
// organisation name.
const QString ProgramTitleText = QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3");

} // namespace

void TFormUstpro::storeOrganisationName(const QString &name)
{
    const QString stored = ScrambleOrgName(name);
    WriteSetupValue(QStringLiteral("*^*"), stored);
    // The shared copy is the one the name is read from wherever it exists.
    if (QFileInfo(PathResolver::resolve(SharedSetupFileName())).isFile())
        WriteSharedSetupValue(QStringLiteral("*^*"), stored);

    QMainWindow *main = nullptr;
    for (QWidget *p = parentWidget(); p && !main; p = p->parentWidget())
        main = qobject_cast<QMainWindow *>(p);
    if (!main)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((main = qobject_cast<QMainWindow *>(w)))
                break;
    if (main) {
        QString title = main->windowTitle();
        const QString old = QStringLiteral("     ") + OrganisationTitle;
        if (!OrganisationTitle.isEmpty() && title.endsWith(old))
            title.chop(old.size());
        else if (title.trimmed().isEmpty())
            title = ProgramTitleText;
        main->setWindowTitle(title + QStringLiteral("     ") + name);
    }
    OrganisationTitle = name;
    if (auto *z = qobject_cast<Tzelt_o *>(main))
        ShowOrganisation(z);
}

void TFormUstpro::BitBtn1Click()
{
    // The organisation name typed on the general tab; a blank field keeps
    // the one already kept.
    const QString org = EditOrg->text().trimmed();
    if (!IsBlank(org) && org != OrganisationTitle)
        storeOrganisationName(org);
    // 1.
    DepartmentGroupFilter = Edit7->text().trimmed();
    WriteSetupValue(QStringLiteral("F%&"), DepartmentGroupFilter);

    // 2. Backup: the date of the last backup stays unless the plan changed.
    QString flags;
    for (QCheckBox *d : {CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9})
        flags += flag(d->isChecked());
    const QString archive = Edit4->text().trimmed();
    const QString stored = ReadSetupValue(QStringLiteral("5%&"));
    if (!archive.isEmpty()) {
        if (stored.left(5) != flags || stored.mid(15).trimmed() != archive) {
            BackupSetting = flags + Seams::today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + archive;
            WriteSetupValue(QStringLiteral("5%&"), BackupSetting.trimmed());
        }
    } else if (!IsBlank(stored)) {
        // An emptied archive field turns the backup off.
        BackupSetting.clear();
        WriteSetupValue(QStringLiteral("5%&"), QString());
    }

    // 3-4.
    SalaryMode = flag(CheckBox3->isChecked());
    WriteSetupValue(QStringLiteral("PV4"), SalaryMode);
    WriteSetupValue(QStringLiteral("PV7"), flag(CheckBox4->isChecked()));

    // 5. A blank field keeps the data folder; file names are appended to it
    // directly, so it ends with "\".
    QString path = Edit5->text().trimmed();
    if (!path.isEmpty()) {
        if (!path.endsWith(u'\\') && !path.endsWith(u'/'))
            path += u'\\';
        DataPath = path;
        WriteSetupValue(QStringLiteral("S%&"), DataPath);
    }

    // 6.
    StationNumber = Edit6->text().trimmed();
    WriteSetupValue(QStringLiteral("!!!"), StationNumber);
    SettingsLocked = lockedFor(StationNumber, CheckBox4->isChecked());

    // 7.
    const QString font = ComboBox1->currentText();
    if (!IsBlank(font))
        WriteSetupValue(QStringLiteral("!S8"), font);
    InterfaceFontName = font.trimmed();

    // 8.
    const QString sizeText = ComboBox2->currentText();
    int size = 10;
    if (!IsBlank(sizeText)) {
        const auto n = wholeNumber(sizeText);
        if (!n) {
            conversionError(sizeText);
            return;
        }
        size = *n;
    }
    InterfaceFontSize = size;
    WriteSetupValue(QStringLiteral("!S9"), QString::number(size));

    // 9.
    WriteSetupValue(QStringLiteral("l!o"), Edit3->text());
    LogoFile = Edit3->text();
    if (RadioButton2->isChecked())
        LogoOnLeft = 0;
    else if (RadioButton1->isChecked())
        LogoOnLeft = 1;
    WriteSetupValue(QStringLiteral("!S2"), QString::number(LogoOnLeft));

    // 10-12.
    WriteSetupValue(QStringLiteral("!T2"), Edit8->text());
    runServiceScript(QStringLiteral("SET_NASTR.FRM"));
    done(QDialog::Accepted);
}
