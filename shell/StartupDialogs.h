#pragma once
// Question and message windows as the main window uses them. They stand in
// for the common dialogs until those are linked: the message goes to the
// one-line message seam and a question is refused.
#include <QString>

int StartupAsk(const QString &line1, const QString &line2, const QString &line3, const QString &picture);
void StartupNotice(const QString &line1, const QString &line2, const QString &line3, const QString &picture);
