#include "TFormWord.h"

#include "FillinSeams.h"

#include <QDir>
#include <QEvent>
#include <QTimer>

namespace dokvel {

TFormWord::TFormWord(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormWord"));
    setGeometry(305, 290, 115, 1);
    setFixedSize(115, 1);
    // Closing it ends the program.
    setAttribute(Qt::WA_QuitOnClose);
}

bool TFormWord::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_started)
        QTimer::singleShot(0, this, &TFormWord::FormActivate);
    return QWidget::event(e);
}

void TFormWord::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Not every desktop activates a frameless tool window: the work starts
    // once the event loop runs, activated or not.
    if (!m_started)
        QTimer::singleShot(0, this, &TFormWord::FormActivate);
}

void TFormWord::FormActivate()
{
    if (m_started)
        return;
    m_started = true;
    const QString folder = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    const QString output = m_outputFolder.isEmpty() ? folder : m_outputFolder;
    m_result = WordFill::fillFromFolder(folder, output);
    QString message = m_result.message;
    if (m_result.status == WordFill::Result::Done && !FillinSeams::openDocument(m_result.documentPath)) {
        // The document is kept; the person learns where.
        if (!message.isEmpty())
            message += u'\n';
        message += QStringLiteral("Документ записан в файл ") + m_result.documentPath;
    }
    if (!message.isEmpty())
        FillinSeams::showMessage(message);
    close();
}

} // namespace dokvel
