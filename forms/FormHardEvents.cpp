// The form window's events: the processing step of an element and the run
// of its section, the timers that deliver entries, exits and transitions,
// focus and keys (hot keys included), and the processing at activation and
// before exit, with a relayed print request.
#include "TFormHard.h"

#include "FormHardHelpers.h"
#include "FormMediaPlayer.h"
#include "VirtualKeys.h"
#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
#include "platform/os/TextCodec.h"
#include "script/ScriptEntry.h"
#include "script/WindowScriptHost.h"
#include "shell/DataGrid.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace FormHardHelpers;

static QString sectionKeyOf(QString key)
{
    const QList<QPair<const char *, const char *>> replacements{
        {"BitBtn", "КНОПКА-ЦВЕТНАЯ"}, {"UpDown", "КНОПКА-СТРЕЛКИ"},     {"CheckBox", "КНОПКА-ОТМЕТКА"},
        {"MaskEditN", "ВВОД-ЧИСЛО"},  {"MaskEdit", "ВВОД-ШАБЛОН"},      {"Edit", "ВВОД-СТРОКА"},
        {"DateTimePicker", "ВВОД-ДАТА"}, {"ComboBox", "ВВОД-СПИСОК"},   {"Memo", "РЕДАКТОР"},
        {"DBGridTab", "ВВОД-ТАБЛИЦА"}, {"TabSheet", "БЛОКНОТ-СТРАНИЦА"}, {"PageControl", "БЛОКНОТ"},
        {"Panel", "ПАНЕЛЬ"},
    };
    for (const auto &r : replacements)
        key.replace(QString::fromUtf8(r.first), QString::fromUtf8(r.second));
    return key;
}

bool TFormHard::ButtonTekClick()
{
    bool done = false;
    guarded([&] {
        Timer1->stop();
        Timer2->stop();
        QWidget *focused = QApplication::focusWidget();
        if (focused && !isAncestorOf(focused))
            focused = nullptr;
        SectionKey = !IsBlank(CurrentElement) ? CurrentElement : (focused ? focused->objectName() : QString());
        CurrentElement.clear();
        SectionKey = sectionKeyOf(SectionKey);
        const bool ran = ButtonKnopClick();
        if (m_closing)
            return;
        // An error ends the step: no focus given back, no transition, no
        // close; the timers still run, so the window goes on answering.
        if (!ran) {
            if (m_model.CloseAfterProcessing == 0) {
                Timer1->start();
                Timer2->start();
            }
            return;
        }
        Timer1->start();
        Timer2->start();
        // The focus goes back to the window's focused control as it is now:
        // the one the user clicked while the section ran (a message
        // window shown), or the one a statement gave it.
        if (QWidget *now = focusWidget(); now && isVisible())
            now->setFocus(Qt::OtherFocusReason);
        if (m_model.CloseAfterProcessing == 0) {
            TransitionPending = true;
        } else if (m_model.CloseAfterProcessing == 1) {
            m_model.CloseAfterProcessing = 2;
            QTimer::singleShot(0, this, [this] { reject(); });
        }
        done = true;
    });
    return done;
}

bool TFormHard::ButtonKnopClick()
{
    if (IsBlank(FormProcessingFile))
        return true;
    if (IsBlank(ProcessingText)) {
        // A missing file says so at every step that needs it, except in a
        // form whose description is missing: that one has said its message.
        if (m_closeAtOnce && !fileExists(formFile(FormProcessingFile)))
            return true;
        ProcessingText = ReadTextFile(formFile(FormProcessingFile));
    }
    const QString header = QStringLiteral("@") + SectionKey.toUpper() + QStringLiteral(" ");
    const int at = ProcessingText.indexOf(header);
    if (at < 0)
        return true;
    QString text = ProcessingText.mid(at);
    const int hash = text.indexOf(QLatin1Char('#'));
    text = hash < 0 ? QString() : text.mid(hash);
    const int close = text.indexOf(header);
    text = close < 0 ? QString() : text.left(close);
    const int last = text.lastIndexOf(QLatin1Char('#'));
    text = last < 0 ? QString() : text.left(last);
    if (IsBlank(text))
        return true;
    ButtonSodClick();
    // A close converts nothing: a before-exit section that leaves the
    // snapshot as it found it has no statements for the closing window.
    const QString snapshot = m_closing ? ReadTextFile(FormStatements::StatementsFile) : QString();
    InterpStopRequested = 0; // a run that never starts leaves no stop behind
    // The messages of the run count the lines of the processing file.
    const int firstLine = int(QStringView(ProcessingText).left(at + hash).count(u'\n')) + 1;
    ScriptEntry::RunFormula(*m_host, text, firstLine);
    if (m_closing && fileExists(FormStatements::StatementsFile) &&
        ReadTextFile(FormStatements::StatementsFile) == snapshot)
        WriteTextFile(FormStatements::StatementsFile, QString());
    return applyAfterScript();
}

void TFormHard::Timer1Timer()
{
    guarded([&] {
        if (!TransitionPending)
            return;
        TransitionPending = false;
        Timer1->stop();
        ButtonSodClick();
        if (fileExists(formFile(FormTransitionFile))) {
            runScriptFile(FormTransitionFile);
            applyAfterScript();
        }
        if (!m_closing && m_model.CloseAfterProcessing == 0)
            Timer1->start();
    });
}

void TFormHard::Timer2Timer()
{
    guarded([&] {
        if (EntryPending) {
            EntryPending = false;
            CurrentElement = EntryElement;
            ButtonTekClick();
            if (!m_closing && m_model.CloseAfterProcessing == 0)
                Timer2->start();
        }
        if (ExitPending) {
            ExitPending = false;
            Timer2->stop();
            CurrentElement = ExitElement;
            ButtonTekClick();
            if (!m_closing && m_model.CloseAfterProcessing == 0)
                Timer2->start();
        }
    });
}

void TFormHard::focusEntered(const QString &name)
{
    CurrentElement = name;
    Edit_Pred = Edit_Tek;
    Edit_Tek = name;
    if (name.contains(QStringLiteral("Memo")))
        Label_aktive->setText(QStringLiteral("memo"));
    if (!name.contains(QStringLiteral("BitBtn")))
        CurrentElement += QStringLiteral("-ВХОД");
    EntryElement = CurrentElement;
    EntryPending = true;
}

void TFormHard::focusLeft(const QString &name)
{
    if (name.contains(QStringLiteral("TabSheet")) || name.contains(QStringLiteral("BitBtn")))
        return;
    CurrentElement = name;
    if (name.contains(QStringLiteral("Memo")))
        Label_aktive->setText(QString());
    CurrentElement += QStringLiteral("-ВЫХОД");
    ExitElement = CurrentElement;
    ExitPending = true;
}

bool TFormHard::eventFilter(QObject *watched, QEvent *event)
{
    // Maximised or restored with the area's windows: the form takes its
    // size again once the frame has taken its new state.
    if (event->type() == QEvent::WindowStateChange && watched == areaFrame())
        QTimer::singleShot(0, this, [this] { syncWindow(); });
    // A page takes its size when the notebook is laid out (its first
    // showing, a new size, another page made current).
    if (event->type() == QEvent::Resize && m_notebook && watched->parent() &&
        watched->parent()->parent() == m_notebook)
        realign();
    if (event->type() == QEvent::KeyPress && m_model.FormReady) {
        auto *ke = static_cast<QKeyEvent *>(event);
        m_previewed = ke;
        if (ke->key() != Qt::Key_Escape && previewKey(ke))
            return true;
    }
    // The input table has no entry and exit handlers.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched != DBGridTab) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // A popup of a list or a date input takes the focus for a moment.
        bool moved = fe->reason() != Qt::PopupFocusReason && m_model.FormReady;
        // A message window shown by a section takes the focus from the
        // window, not from its element; were its return an entry, a button
        // whose section shows a message would press itself again and again.
        if (moved && fe->reason() == Qt::ActiveWindowFocusReason) {
            if (event->type() == QEvent::FocusOut) {
                m_focusAtDeactivation = watched;
                moved = false;
            } else if (watched == m_focusAtDeactivation) {
                m_focusAtDeactivation = nullptr;
                moved = false;
            }
        }
        if (moved) {
            const QString name = watched->objectName();
            if (event->type() == QEvent::FocusIn)
                focusEntered(name);
            else
                focusLeft(name);
        }
    }
    return SystemDialog::eventFilter(watched, event);
}

// The window sees every key before its controls. True when the key is
// consumed.
bool TFormHard::previewKey(QKeyEvent *e)
{
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Label_aktive->text() != QStringLiteral("memo")) {
        focusNextChild();
        return false;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return true;
    if (m_model.HotKeyCodes.isEmpty())
        return false;
    const int code = VirtualKeys::hotKeyCode(e);
    const QList<int> codes = m_model.HotKeyCodes;
    const QStringList elements = m_model.HotKeyElements;
    bool pressed = false;
    for (int i = 0; i < codes.size(); ++i) {
        if (codes[i] != code)
            continue;
        CurrentElement = elements.value(i);
        if (CurrentElement.contains(QStringLiteral("BitBtn")))
            ButtonTekClick();
        pressed = true;
    }
    return pressed;
}

void TFormHard::keyPressEvent(QKeyEvent *e)
{
    if (e != m_previewed && e->key() != Qt::Key_Escape && previewKey(e)) {
        e->accept();
        return;
    }
    m_previewed = nullptr;
    SystemDialog::keyPressEvent(e);
}

void TFormHard::EscapePressed()
{
    reject();
}

void TFormHard::FormCloseQuery(bool &canClose)
{
    guarded([&] {
        canClose = true;
        if (m_closing)
            return;
        m_closing = true;
        // A cell being typed into is stored before the window goes.
        DBGridTab->commitPending();
        Timer1->stop();
        Timer2->stop();
        m_model.HotKeyCodes.clear();
        m_model.HotKeyElements.clear();
        SectionKey = QStringLiteral("ОБРАБОТКА ПЕРЕД ВЫХОДОМ");
        ButtonKnopClick();
        Timer1->stop();
        Timer2->stop();
        // The chart tables are read when their statements run and held by
        // nobody; the player lets go of its file.
        MediaPlayer1->close();
    });
}

void TFormHard::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

void TFormHard::FormActivate()
{
    guarded([&] {
        if (!m_model.FormReady && m_closeAtOnce)
            return;
        // Each step that an error ends ends the activation: nothing after
        // it runs, a relayed print waits for the next one.
        if (!EntryProcessingDone) {
            repaint();
            SectionKey = QStringLiteral("ОБРАБОТКА ПРИ ВХОДЕ");
            EntryProcessingDone = true;
            if (!ButtonKnopClick())
                return;
        }
        if (m_model.activationSwitch == 1) {
            CurrentElement = QStringLiteral("ОБРАБОТКА ПРИ АКТИВИЗАЦИИ");
            if (!ButtonTekClick())
                return;
        }
        if (fileExists(FormStatements::DeferredFile)) {
            repaint();
            QFile deferred(PathResolver::resolve(FormStatements::DeferredFile));
            QByteArray bytes;
            if (deferred.open(QIODevice::ReadOnly))
                bytes = deferred.readAll();
            deferred.close();
            WriteTextFile(FormStatements::StatementsFile, decodeFileText(bytes));
            deferred.remove();
            if (!ButtonVidClick())
                return;
            ButtonSodClick();
            if (fileExists(formFile(FormTransitionFile))) {
                runScriptFile(FormTransitionFile);
                if (!applyAfterScript())
                    return;
            }
        }
        answerRelayCommands();
    });
}

void TFormHard::PrintContents()
{
    PrintTableMode = 1;
    PrintLinesReady = 1;
    m_scroll->horizontalScrollBar()->setValue(0);
    m_scroll->verticalScrollBar()->setValue(0);
    PrintLines = printExportLines();
    if (printSettingsOpener())
        printSettingsOpener()();
    else
        TFormPrnast::Run(this);
    Relay::take(Relay::Print | Relay::Excel);
    PrintNumericFields.clear();
}
