/*
 * Sends messages and finished documents to a replaceable handler or else to the desktop. A handler
 * that is set always goes first; without one, the platform check keeps a run without a screen from
 * waiting on a dialog or starting a program.
 */
#include "FillinSeams.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>
#include <cstdio>

namespace {
// Built on first use, so a handler can be set during static initialization too; the reference lets
// the setter write to it.
std::function<void(const QString &)> &messageHandler()
{
    static std::function<void(const QString &)> h;
    return h;
}
std::function<bool(const QString &)> &documentOpener()
{
    static std::function<bool(const QString &)> h;
    return h;
}
} // namespace

namespace FillinSeams {

bool headless()
{
    const QString p = QGuiApplication::platformName();
    return p == u"offscreen" || p == u"minimal";
}

void showMessage(const QString &text)
{
    if (messageHandler()) {
        messageHandler()(text);
        return;
    }
    if (headless()) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    QMessageBox::information(nullptr, QStringLiteral("dokvel"), text);
}

void setMessageHandler(std::function<void(const QString &)> handler) { messageHandler() = std::move(handler); }

bool openDocument(const QString &path)
{
    if (documentOpener())
        return documentOpener()(path);
    // False makes TFormWord tell the user where the document was written.
    if (headless())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setDocumentOpener(std::function<bool(const QString &)> opener) { documentOpener() = std::move(opener); }

} // namespace FillinSeams
