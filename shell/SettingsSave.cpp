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

#include <functional>

using namespace SettingsWindowHelpers;

namespace {

// The program's own title in the main window's caption, before the
// organisation name.
const QString ProgramTitleText = QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3");

} // namespace

bool TFormUstpro::storeOrganisationName(const QString &name)
{
    // The shared copy is the one the name is read from wherever it exists;
    // the local copy has been written with the other settings.
    if (QFileInfo(PathResolver::resolve(SharedSetupFileName())).isFile()
        && !WriteSharedSetupValue(QStringLiteral("*^*"), ScrambleOrgName(name))) {
        Seams::showMessage(QStringLiteral("Наименование организации не записано в общий файл настроек"));
        return false;
    }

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
    return true;
}

void TFormUstpro::BitBtn1Click()
{
    // The keys are written in one replacement of the settings file, and the
    // running program takes them only once they are stored: a failed write
    // leaves the file, the program and the open window as they were.
    QList<QPair<QString, QString>> keys;
    QList<std::function<void()>> take;
    const auto store = [&keys](const char *key, const QString &value) { keys.append({QLatin1String(key), value}); };
    // The organisation name typed on the general tab; a blank field keeps
    // the one already kept.
    const QString org = EditOrg->text().trimmed();
    const bool newOrg = !IsBlank(org) && org != OrganisationTitle;
    const auto commit = [&] {
        if (!WriteSetupValues(keys))
            return false;
        // The name goes to the shared copy of the data folder in use
        // until the save.
        const bool named = !newOrg || storeOrganisationName(org);
        for (const auto &t : take)
            t();
        return named;
    };
    if (newOrg)
        store("*^*", ScrambleOrgName(org));
    // 1.
    const QString groups = Edit7->text().trimmed();
    store("F%&", groups);
    take << [groups] { DepartmentGroupFilter = groups; };

    // 2. Backup: the date of the last backup stays unless the plan changed.
    QString flags;
    for (QCheckBox *d : {CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9})
        flags += flag(d->isChecked());
    const QString archive = Edit4->text().trimmed();
    const QString stored = ReadSetupValue(QStringLiteral("5%&"));
    if (!archive.isEmpty()) {
        if (stored.left(5) != flags || stored.mid(15).trimmed() != archive) {
            const QString backup =
                flags + Seams::today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + archive;
            store("5%&", backup.trimmed());
            take << [backup] { BackupSetting = backup; };
        }
    } else if (!IsBlank(stored)) {
        // An emptied archive field turns the backup off.
        store("5%&", QString());
        take << [] { BackupSetting.clear(); };
    }

    // 3-4.
    const QString salary = flag(CheckBox3->isChecked());
    store("PV4", salary);
    store("PV7", flag(CheckBox4->isChecked()));
    take << [salary] { SalaryMode = salary; };

    // 5. A blank field keeps the data folder; file names are appended to it
    // directly, so it ends with "\".
    QString path = Edit5->text().trimmed();
    if (!path.isEmpty()) {
        if (!path.endsWith(u'\\') && !path.endsWith(u'/'))
            path += u'\\';
        store("S%&", path);
        take << [path] { DataPath = path; };
    }

    // 6.
    const QString station = Edit6->text().trimmed();
    const bool open = CheckBox4->isChecked();
    store("!!!", station);
    take << [station, open] {
        StationNumber = station;
        SettingsLocked = lockedFor(StationNumber, open);
    };

    // 7.
    const QString font = ComboBox1->currentText();
    if (!IsBlank(font))
        store("!S8", font);
    take << [font] { InterfaceFontName = font.trimmed(); };

    // 8. A size that is no number keeps the window open with the steps
    // before it stored.
    const QString sizeText = ComboBox2->currentText();
    int size = 10;
    if (!IsBlank(sizeText)) {
        const auto n = wholeNumber(sizeText);
        if (!n) {
            if (commit())
                conversionError(sizeText);
            return;
        }
        size = *n;
    }
    store("!S9", QString::number(size));
    take << [size] { InterfaceFontSize = size; };

    // 9.
    const QString logo = Edit3->text();
    store("l!o", logo);
    int onLeft = LogoOnLeft;
    if (RadioButton2->isChecked())
        onLeft = 0;
    else if (RadioButton1->isChecked())
        onLeft = 1;
    store("!S2", QString::number(onLeft));
    take << [logo, onLeft] {
        LogoFile = logo;
        LogoOnLeft = onLeft;
    };

    // 10-12.
    store("!T2", Edit8->text());
    if (!commit())
        return;
    runServiceScript(QStringLiteral("SET_NASTR.FRM"));
    done(QDialog::Accepted);
}
