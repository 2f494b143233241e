#pragma once
// Reading a child process's report lines: the probes' children say what
// they reached ("OPEN", "HELD", ...) one line at a time on stdout.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

// Waits for a line starting with `start`, skipping the others; false once
// the child has ended without it or `ms` have passed.
inline bool waitForLine(QProcess &p, const QByteArray &start, QByteArray *line = nullptr, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        while (p.canReadLine()) {
            const QByteArray l = p.readLine().trimmed();
            if (l.startsWith(start)) {
                if (line)
                    *line = l;
                return true;
            }
        }
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
    }
    return false;
}
