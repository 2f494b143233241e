#pragma once
// The places where the system meets a person or the desktop. Each one can
// be replaced, so that tests answer them and nothing blocks a headless run.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;

namespace Seams {

// The clock: "today" and "now" of the whole program.
QDateTime now();
QDate today();
void setClock(std::function<QDateTime()> clock); // empty: the real clock

// The one-line message window. Without a handler it shows a message box,
// or writes to standard error where there is no screen (offscreen).
void showMessage(const QString &text);
void setMessageHandler(std::function<void(const QString &)> handler);
// The box showMessage shows: wide enough for its caption, the program's
// name, also under a short message.
void buildMessageBox(QMessageBox &box, const QString &text);

// Opener of documents and links (the desktop's default program). Returns
// whether the desktop accepted it. Tests switch it off.
bool openDocument(const QString &pathOrUrl);
void setDocumentOpener(std::function<bool(const QString &)> opener);

// Launcher of other programs, not waiting for them.
bool launchProgram(const QString &program, const QStringList &arguments);
void setProgramLauncher(std::function<bool(const QString &, const QStringList &)> launcher);

// A pause that lets the user see something (the splash picture).
void pause(int milliseconds);
void setPauseHandler(std::function<void(int)> handler);

// True when running without a screen (offscreen or minimal platform).
bool headless();

} // namespace Seams
