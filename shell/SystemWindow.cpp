/*
 * Puts one life cycle of Form hooks on top of Qt's window events, and adds helpers for font,
 * pictures, language and layout. The first show restores the saved layout, and activation runs
 * FormActivate. Closing asks FormCloseQuery and then FormClose, whose action decides between
 * staying, hiding, minimizing and freeing. SystemDialog does this in done(), SystemChild in
 * closeEvent(), where it also has to act on the QMdiSubWindow around it. The layout store and the
 * dialog answerer are shared by the whole process and take effect only for windows shown or run
 * after they are set.
 */
#include "SystemWindow.h"

#include "ProgramState.h"
#include "Seams.h"
#include "WindowScroll.h"
#include "platform/os/PathResolver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace {
SystemWindow::LayoutLoader g_loader;
SystemWindow::LayoutSaver g_saver;
SystemWindow::DialogAnswerer g_answerer;
// Guarded pointers, because an owner may delete a kept window early; its entry then turns null and
// is not deleted twice.
QList<QPointer<QWidget>> g_kept;

// Gives the most derived class that has Q_OBJECT. A window class without the macro would share its
// base's name, and with it the saved layout.
QString classNameOf(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className());
}
} // namespace

namespace SystemWindow {

int interfaceFontSize()
{
    return InterfaceFontSize > 0 ? InterfaceFontSize : 10;
}

QFont interfaceFont()
{
    QString name = InterfaceFontName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QStringList families = QFontDatabase::families();
    bool known = false;
    for (const QString &f : families) {
        // The installed spelling of the family is used, whatever the case of the setting. Without
        // a match the desktop font's own family stays.
        if (f.compare(name, Qt::CaseInsensitive) == 0) {
            font.setFamily(f);
            known = true;
            break;
        }
    }
    if (!known)
        font.setStyleHint(QFont::SansSerif);
    font.setPointSize(interfaceFontSize());
    return font;
}

void applyInterfaceFont(QWidget *widget)
{
    if (widget)
        widget->setFont(interfaceFont());
}

bool pictureExists(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const QFileInfo fi(PathResolver::resolve(name.trimmed()));
    return fi.exists() && fi.isFile();
}

QPixmap loadPicture(const QString &name)
{
    if (!pictureExists(name))
        return {};
    return QPixmap(PathResolver::resolve(name.trimmed()));
}

QString byLanguage(const QString &russian, const QString &english, const QString &uzbek)
{
    if (InterfaceLanguage == u"E")
        return english;
    if (InterfaceLanguage == u"U")
        return uzbek;
    return russian;
}

int scaled(int designWidth)
{
    // The division comes first and drops the last digit: 105 at size 12 is 10 * 12 = 120.
    return designWidth / 10 * interfaceFontSize();
}

void setLayoutStore(LayoutLoader loader, LayoutSaver saver)
{
    g_loader = std::move(loader);
    g_saver = std::move(saver);
}

void restoreLayout(QWidget *window, const QString &name)
{
    if (g_loader && window)
        g_loader(window, name);
}

// Neither base class calls this on closing. The name has to be the one given to restoreLayout, or
// the layout is not found again.
void saveLayout(QWidget *window, const QString &name)
{
    if (g_saver && window)
        g_saver(window, name);
}

void keepUntilExit(QWidget *window)
{
    if (!window)
        return;
    static bool hooked = false;
    // Without an application object the hook is left for a later call to install.
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        // Released when the application object goes, whether or not its
        // event loop ever ran (tests and headless runs never quit it).
        qAddPostRoutine([] {
            // The list is emptied before the deletes, so a destructor that calls keepUntilExit
            // does not change the list being walked.
            const QList<QPointer<QWidget>> kept = std::exchange(g_kept, {});
            for (const QPointer<QWidget> &w : kept)
                delete w.data();
        });
    }
    // Already released ones drop out of the list.
    g_kept.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    g_kept << window;
}

void setDialogAnswerer(DialogAnswerer answerer) { g_answerer = std::move(answerer); }
bool hasDialogAnswerer() { return bool(g_answerer); }

} // namespace SystemWindow

// --- SystemDialog ---------------------------------------------------------

SystemDialog::SystemDialog(QWidget *parent) : QDialog(parent)
{
    // Single border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void SystemDialog::setOuterWidth(int w)
{
    setFixedWidth(qMax(1, w - SystemWindow::FrameWidth));
}

void SystemDialog::setOuterHeight(int h)
{
    // An outer height of 128 leaves 102 for the contents; the result stays at 1 or more.
    setFixedHeight(qMax(1, h - SystemWindow::FrameHeight));
}

void SystemDialog::setClientSize(int w, int h)
{
    setFixedSize(w, h);
}

QString SystemDialog::layoutName() const
{
    return classNameOf(this);
}

int SystemDialog::exec()
{
    m_inExec = true;
    m_closeBox = false;
    if (g_answerer) {
        QPointer<SystemDialog> self = this;
        const SystemWindow::DialogAnswerer answerer = g_answerer;
        // Queued before QDialog::exec() and run by its event loop, when the dialog is already
        // open. The guarded pointer covers an answerer that deletes the dialog, and the copied
        // function stays alive if the answerer is replaced meanwhile.
        QTimer::singleShot(0, this, [self, answerer] {
            if (self)
                answerer(self);
            if (self && self->isVisible())
                self->close();
        });
    } else if (m_headlessAutoClose && Seams::headless()) {
        QTimer::singleShot(0, this, [this] { close(); });
    }
    // A dialog that deletes itself on close is gone once exec() returns.
    QPointer<SystemDialog> alive = this;
    const int r = QDialog::exec();
    if (alive)
        m_inExec = false;
    return r;
}

// accept(), reject() and the close box all end up here. Returning before QDialog::done() keeps the
// dialog open and a running exec() waiting. The delete attribute has to be set before that call,
// which does the closing.
void SystemDialog::done(int result)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose)
        return;
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    if (action == CloseAction::None)
        return;
    if (action == CloseAction::Minimize) {
        showMinimized();
        return;
    }
    // A window run by exec() belongs to its caller, who frees it.
    if (action == CloseAction::Free && !m_inExec)
        setAttribute(Qt::WA_DeleteOnClose);
    QDialog::done(result);
}

bool SystemDialog::event(QEvent *e)
{
    // Show, first activation, leaving and coming back run FormActivate twice: at the show and at
    // the return.
    switch (e->type()) {
    case QEvent::WindowActivate:
        // The show has already run the handler once.
        if (m_justShown)
            m_justShown = false;
        else
            FormActivate();
        break;
    case QEvent::WindowDeactivate:
        m_justShown = false;
        break;
    default:
        break;
    }
    return QDialog::event(e);
}

void SystemDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example after minimizing, and are not a
    // new opening.
    if (e->spontaneous())
        return;
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        // Restored before the fit, so that the fit works on the saved geometry.
        SystemWindow::restoreLayout(this, layoutName());
    }
    WindowScroll::fit(this);
    // Activation is not guaranteed on every desktop (nor offscreen): the
    // show counts as the first one.
    m_justShown = !isActiveWindow();
    FormActivate();
}

void SystemDialog::closeEvent(QCloseEvent *e)
{
    // Marked before the base handler, which calls reject() and so done(); the close hooks can
    // already ask closedByCloseBox().
    m_closeBox = true;
    QDialog::closeEvent(e);
}

void SystemDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        EscapePressed();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// --- SystemChild ----------------------------------------------------------

SystemChild::SystemChild(QWidget *parent) : QWidget(parent)
{
    attachToSubWindow();
}

QString SystemChild::layoutName() const
{
    return classNameOf(this);
}

QMdiSubWindow *SystemChild::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// Runs from the constructor and on each change of parent. The early return avoids a second
// connection to the same subwindow, which would run FormActivate twice per activation.
void SystemChild::attachToSubWindow()
{
    QMdiSubWindow *sub = subWindow();
    if (sub == m_attached)
        return;
    if (m_attached)
        disconnect(m_attached, nullptr, this, nullptr);
    m_attached = sub;
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { FormActivate(); });
    }
}

bool SystemChild::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange)
        attachToSubWindow();
    if (e->type() == QEvent::Show && !m_layoutRestored) {
        m_layoutRestored = true;
        // Inside an MDI area the position and size belong to the subwindow, so the layout goes to
        // that frame.
        SystemWindow::restoreLayout(subWindow() ? static_cast<QWidget *>(subWindow()) : this, layoutName());
    }
    // In the main window's area; shown on its own it keeps the place given.
    if (e->type() == QEvent::Show && subWindow())
        WindowScroll::fit(this);
    // A child shown on its own (no MDI area) activates like a window.
    if (e->type() == QEvent::WindowActivate && !subWindow())
        FormActivate();
    return QWidget::event(e);
}

// A closing QMdiSubWindow first closes the widget inside it, so ignoring the event here keeps the
// frame open too. Unlike a dialog, a child is freed unless FormClose chooses otherwise.
void SystemChild::closeEvent(QCloseEvent *e)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    CloseAction action = CloseAction::Free;
    FormClose(action);
    QWidget *frame = subWindow() ? static_cast<QWidget *>(subWindow()) : this;
    switch (action) {
    case CloseAction::None:
        e->ignore();
        return;
    case CloseAction::Minimize:
        e->ignore();
        frame->showMinimized();
        return;
    case CloseAction::Hide:
        // The subwindow would delete itself: keep it, only hide it.
        e->ignore();
        frame->hide();
        return;
    case CloseAction::Free:
        // Needed for a child shown on its own; the subwindow already carries this attribute.
        setAttribute(Qt::WA_DeleteOnClose);
        e->accept();
        return;
    }
}
