/*
 * Joins the three lines into one message for the seam and drops the picture argument; a question
 * then returns 2.
 */
#include "StartupDialogs.h"

#include "shell/Seams.h"

int StartupAsk(const QString &line1, const QString &line2, const QString &line3, const QString &)
{
    Seams::showMessage(line1 + u'\n' + line2 + u'\n' + line3);
    return 2;
}

void StartupNotice(const QString &line1, const QString &line2, const QString &line3, const QString &)
{
    Seams::showMessage(line1 + u'\n' + line2 + u'\n' + line3);
}
