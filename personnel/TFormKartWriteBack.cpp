// Closing the personnel card: the user fields kept in the work copy, the
// write-back of the work copy to the employee's tables (or taking an
// unsaved new employee out again) and telling the lists to read again.
#include "personnel/TFormKartShared.h"
#include "shell/CommandRelay.h"

using namespace KartShared;

namespace {

const QString NotClosedMessage =
    QStringLiteral("\nКарточка остается открытой: ее изменения не записаны. Закройте ее еще раз, когда запись станет возможна");

} // namespace

void TFormKart::requeryLists()
{
    // Every list showing the employee reads him again, so a card opened
    // from it next never starts from a stale row.
    WindowRegistry::announce(CardClass);
}

// The user fields into the work copy, then the work copy into the
// employee's tables; false (told) when a write failed.
bool TFormKart::writeBackOnClose()
{
    if (m_sheet2Saved && UserFieldsPresent > 0) {
        collectUserValues();
        if (m_mode.startsWith(u'k') || m_mode.startsWith(u't')) {
            QList<QPair<QString, QVariant>> values;
            for (int i = 0; i < m_userNames.size(); ++i) {
                QString v = m_userValues.value(i);
                const QString lead = v.trimmed();
                if (!lead.isEmpty() && lead.at(0) >= u'1' && lead.at(0) <= u'9')
                    v = ReplaceAll(v, QStringLiteral(" "), QString());
                values << qMakePair(m_userNames[i], QVariant(v));
            }
            DbfTable copy;
            if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof() && copy.edit()) {
                bool whole = true;
                for (const auto &v : values)
                    whole = whole && setByText(copy, v.first, v.second.toString());
                if (!whole || !copy.post()) {
                    Seams::showMessage(copy.errorText() + NotClosedMessage);
                    copy.cancel();
                    return false;
                }
                if (!copy.close()) {
                    Seams::showMessage(copy.errorText() + NotClosedMessage);
                    return false;
                }
            }
        }
    }
    if ((m_sheet1Saved || m_sheet2Saved) && !StationNumber.trimmed().isEmpty()) {
        QString error;
        if (!CardStorage::WriteBack(m_kod, &error) && !error.isEmpty()) {
            Seams::showMessage(error + NotClosedMessage);
            return false;
        }
    }
    return true;
}

void TFormKart::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (m_closed)
        return;
    // The saved edits reach the employee's tables before anything of the
    // card is taken down: a write the disk refuses keeps the card open with
    // its edits, to be closed (and written) again.
    if (!writeBackOnClose()) {
        canClose = false;
        return;
    }
    m_closed = true;
    ChooserMode = 0;
    Relay::take(Relay::Add);
    for (const char *name : {"ToolButtonDel", "ToolButtonCop", "ToolButtonEdi", "ToolButtonNew"})
        WindowRegistry::setToolButtonEnabled(QLatin1String(name), true);
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    m_history.reset();
    bool changed = false;
    if ((m_sheet1Saved || m_sheet2Saved) && !StationNumber.trimmed().isEmpty()) {
        changed = true;
    } else if (m_newEmployee && !m_everSaved && !StationNumber.trimmed().isEmpty()) {
        QString error;
        if (!CardStorage::RemoveUnsavedEmployee(m_kod, &error))
            Seams::showMessage(error);
        changed = true;
    }
    if (m_newEmployee)
        CardNewEmployee = 0;
    if (changed) {
        CardSheet1Saved = 1;
        requeryLists();
    }
    Relay::take(Relay::FindNext | Relay::Confirm | Relay::Edit | Relay::Print);
    WindowRegistry::clearOpenWindow(CardClass, this);
    m_recordHold.reset(); // written back: another workstation may edit him now
}
