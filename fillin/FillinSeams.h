#pragma once
// Where the fill-in program meets the desktop: the message box and the
// opener of the finished document. Tests replace both; without a screen
// (offscreen) the opener does nothing and messages go to standard error.
#include <QString>
#include <functional>

namespace FillinSeams {

void showMessage(const QString &text);
void setMessageHandler(std::function<void(const QString &)> handler); // empty: the real one

// Hands the document to the desktop's default program; whether it was taken.
bool openDocument(const QString &path);
void setDocumentOpener(std::function<bool(const QString &)> opener); // empty: the real one

bool headless();

} // namespace FillinSeams
