#pragma once
// The small base every window of the program stands on: the create /
// activate / close hooks the windows are written in, the interface font,
// the width scaling by font size and the saved window layout.
//
// SystemDialog is the base of modal and free-standing windows, SystemChild
// the base of MDI child widgets (placed in a QMdiSubWindow).
#include "CommandRelay.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QMdiSubWindow;

namespace SystemWindow {

// What happens to a window after FormClose.
enum class CloseAction { None, Hide, Free, Minimize };

// The interface font: InterfaceFontName / InterfaceFontSize, "MS Sans Serif"
// and 10 when empty; a family this machine lacks ("MS Sans Serif",
// "Default") becomes the desktop's default sans font.
QFont interfaceFont();
int interfaceFontSize();
void applyInterfaceFont(QWidget *widget);

// A picture of the program folder (the current folder); a null pixmap when
// the file is missing or unreadable.
bool pictureExists(const QString &name);
QPixmap loadPicture(const QString &name);

// The word of the interface language: InterfaceLanguage "E" English, "U"
// Uzbek, anything else Russian.
QString byLanguage(const QString &russian, const QString &english, const QString &uzbek);

// Design widths scale with the font size as width div 10 x size, so the
// design layout at size 10 stays as drawn.
int scaled(int designWidth);

// Saved window layout (okna.dbf). The start-up fills these in; without them
// windows keep their design geometry.
using LayoutLoader = std::function<void(QWidget *window, const QString &name)>;
using LayoutSaver = std::function<void(QWidget *window, const QString &name)>;
void setLayoutStore(LayoutLoader loader, LayoutSaver saver);
void restoreLayout(QWidget *window, const QString &name);
void saveLayout(QWidget *window, const QString &name);

// Outer size of a window as the design counts it: the caption is
// included in heights; the side frames are the window manager's own.
constexpr int FrameWidth = 0;
constexpr int FrameHeight = 26;

// Windows that only hide when closed and stay allocated until the program
// ends (the message window, the delete confirmation): released when the
// application quits.
void keepUntilExit(QWidget *window);

// Answers modal windows in tests: when set, every SystemDialog::exec()
// calls it with the running window (a test clicks, types or closes), and
// closes the window by its close box if it is still open afterwards.
using DialogAnswerer = std::function<void(QDialog *dialog)>;
void setDialogAnswerer(DialogAnswerer answerer);
bool hasDialogAnswerer();

} // namespace SystemWindow

class SystemDialog : public QDialog
{
    Q_OBJECT
public:
    using CloseAction = SystemWindow::CloseAction;

    explicit SystemDialog(QWidget *parent = nullptr);

    // Runs the activation handler, as a real activation does.
    void activateWindowHandler() { FormActivate(); }

    // Design geometry: outer sizes, frame included.
    int outerWidth() const { return width() + SystemWindow::FrameWidth; }
    int outerHeight() const { return height() + SystemWindow::FrameHeight; }
    void setOuterWidth(int w);
    void setOuterHeight(int h);
    void setClientSize(int w, int h);

    // Name under which the saved layout is kept (the class name by default).
    QString layoutName() const;

    int exec() override;
    void done(int result) override;

    // Whether the last run ended by the close box.
    bool closedByCloseBox() const { return m_closeBox; }
    // Without a screen and without an answerer the window closes by its
    // close box at once instead of waiting for a person.
    void setHeadlessAutoClose(bool on) { m_headlessAutoClose = on; }

protected:
    // Build the controls in the constructor, then call FormCreate() there.
    virtual void FormCreate() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool &canClose) { Q_UNUSED(canClose) }
    virtual void FormClose(CloseAction &action) { Q_UNUSED(action) }
    // Esc; Qt would send it to reject() like the close box.
    virtual void EscapePressed() { reject(); }

    // The relay commands the window answers (CommandRelay.h), declared
    // once where the window is built; FormActivate answers the raised ones
    // with answerRelayCommands where it takes its commands.
    void setRelayCommands(Relay::Commands commands) { m_relayCommands = std::move(commands); }
    void answerRelayCommands() const { Relay::answer(m_relayCommands); }

    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_inExec = false;
    bool m_justShown = false;
    bool m_layoutRestored = false;
    bool m_closeBox = false;
    bool m_headlessAutoClose = false;
    Relay::Commands m_relayCommands;
};

class SystemChild : public QWidget
{
    Q_OBJECT
public:
    using CloseAction = SystemWindow::CloseAction;

    explicit SystemChild(QWidget *parent = nullptr);

    // The command relay calls this directly after setting its flag.
    void activateWindowHandler() { FormActivate(); }
    QString layoutName() const;
    QMdiSubWindow *subWindow() const;

protected:
    virtual void FormCreate() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool &canClose) { Q_UNUSED(canClose) }
    virtual void FormClose(CloseAction &action) { Q_UNUSED(action) }

    // The relay commands the window answers (CommandRelay.h), declared
    // once where the window is built; FormActivate answers the raised ones
    // with answerRelayCommands where it takes its commands.
    void setRelayCommands(Relay::Commands commands) { m_relayCommands = std::move(commands); }
    void answerRelayCommands() const { Relay::answer(m_relayCommands); }

    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    Relay::Commands m_relayCommands;
    void attachToSubWindow();
    QMdiSubWindow *m_attached = nullptr;
    bool m_layoutRestored = false;
};
