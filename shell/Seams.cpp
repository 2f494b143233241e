#include "Seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace {
std::function<QDateTime()> g_clock;
std::function<void(const QString &)> g_message;
std::function<bool(const QString &)> g_opener;
std::function<bool(const QString &, const QStringList &)> g_launcher;
std::function<void(int)> g_pause;
} // namespace

namespace Seams {

QDateTime now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

bool headless()
{
    const QString p = QGuiApplication::platformName();
    return p == u"offscreen" || p == u"minimal" || qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr;
}

void showMessage(const QString &text)
{
    if (g_message) {
        g_message(text);
        return;
    }
    if (headless()) {
        std::fprintf(stderr, "%s\n\n", text.toLocal8Bit().constData());
        return;
    }
    // Over the window that asks, so that the desktop keeps it above that
    // window even when it stays on top of the others (the calendar).
    QWidget *over = QApplication::activeWindow();
    QMessageBox box(over);
    if (over && over->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    buildMessageBox(box, text);
    box.exec();
}

void buildMessageBox(QMessageBox &box, const QString &text)
{
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(text);
    // A message of more lines than the screen holds shows a screenful and
    // keeps the whole text in its scrolling details, so its button stays
    // on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int most = std::max(5, screen->availableGeometry().height() / 2 / std::max(1, QFontMetrics(box.font()).lineSpacing()));
        const QStringList lines = text.split(u'\n');
        if (lines.size() > most) {
            box.setText(QStringList(lines.mid(0, most)).join(u'\n') + QStringLiteral("\n..."));
            box.setDetailedText(text);
        }
    }
    box.setStandardButtons(QMessageBox::Ok);
    // The box sizes itself to its text alone, and the desktop cuts the
    // caption of a narrow one (" Расчет закончен " showed "QZV-... дров"):
    // room for the caption in a bold title font and the caption buttons.
    QFont title = box.font();
    title.setBold(true);
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) * 6 / 5 + 140;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}
void setMessageHandler(std::function<void(const QString &)> handler) { g_message = std::move(handler); }

bool openDocument(const QString &pathOrUrl)
{
    if (g_opener)
        return g_opener(pathOrUrl);
    if (headless())
        return false;
    const QUrl url = pathOrUrl.contains(u"://") ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}
void setDocumentOpener(std::function<bool(const QString &)> opener) { g_opener = std::move(opener); }

bool launchProgram(const QString &program, const QStringList &arguments)
{
    if (g_launcher)
        return g_launcher(program, arguments);
    return QProcess::startDetached(program, arguments);
}
void setProgramLauncher(std::function<bool(const QString &, const QStringList &)> launcher)
{
    g_launcher = std::move(launcher);
}

void pause(int milliseconds)
{
    if (g_pause) {
        g_pause(milliseconds);
        return;
    }
    // Keep the window painted while waiting.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}
void setPauseHandler(std::function<void(int)> handler) { g_pause = std::move(handler); }

} // namespace Seams
