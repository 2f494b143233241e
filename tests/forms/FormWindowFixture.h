#pragma once
// A run-time form window over a form folder, for the tests that drive it
// live: what its sections log, its controls by name; the window goes with
// the fixture.
#include "FormsTestSupport.h"
#include "forms/TFormHard.h"

#include <QPointer>
#include <QTest>

struct FormWindow {
    FormFolder folder;
    QPointer<TFormHard> w;
    int logWait = 1500; // ms

    // The texts the sections wrote to "log" (each write's line break left out).
    QString log() const { return folder.read(q("log")).remove(q("\r\n")); }
    // Lets the timers run until the log reads so (or logWait passes).
    bool logBecomes(const QString &expected) const
    {
        return QTest::qWaitFor([&] { return log() == expected; }, logWait) || log() == expected;
    }
    template <class T> T *get(const char *name) const { return w->findChild<T *>(q(name)); }
    ~FormWindow()
    {
        if (w) {
            w->hide();
            delete w;
        }
        TFormHard::setPrintSettingsOpener({});
    }
};
