// Every random script runs four ways: normally, with every guard of the
// shorter roads failing (the general operator passes and calls alone), and
// both again stepped under the debugger's hook. All four must show the
// same variables, elements, last value, messages, progress texts and
// message turns, and the two debugger runs the same steps with the same
// variables at each.
//
// Bounded for CI; VELNOR_SCRIPT_DIFF_SECONDS runs it longer,
// VELNOR_SCRIPT_DIFF_SEED picks other scripts, and VELNOR_SCRIPT_DIFF_DUMP
// names a file that gets every script with what its normal run showed (to
// compare one build of the interpreter with another).
#include "DifferentialScript.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Differential, RandomScriptsRunTheSameEveryWay)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELNOR_SCRIPT_DIFF_SECONDS", &ok);
    const qint64 budget = ok && seconds > 0 ? qint64(seconds) * 1000 : 3000;
    const quint64 seed = qEnvironmentVariableIsSet("VELNOR_SCRIPT_DIFF_SEED")
                             ? qEnvironmentVariable("VELNOR_SCRIPT_DIFF_SEED").toULongLong()
                             : 20250301;
    QFile dump(qEnvironmentVariable("VELNOR_SCRIPT_DIFF_DUMP"));
    const bool dumping = !dump.fileName().isEmpty() && dump.open(QIODevice::WriteOnly | QIODevice::Truncate);

    Differential::Generator gen(seed);
    QElapsedTimer clock;
    clock.start();
    int scripts = 0, differences = 0;
    while (clock.elapsed() < budget || scripts < 50) {
        const QString script = gen.script();
        ++scripts;
        if (dumping) {
            dump.write(("== " + script + "\n").toUtf8());
            dump.flush();
        }
        QElapsedTimer one;
        one.start();
        const Differential::Outcome normal = Differential::runOnce(script, false, false);
        const Differential::Outcome general = Differential::runOnce(script, true, false);
        const Differential::Outcome stepped = Differential::runOnce(script, false, true);
        const Differential::Outcome steppedGeneral = Differential::runOnce(script, true, true);
        if (dumping) {
            dump.write((normal.text + "\n-- steps\n" + stepped.steps.join(u'\n') + "\n")
                           .toUtf8());
        }
        if (dumping)
            dump.write(QByteArray("-- ms ") + QByteArray::number(one.elapsed()) + '\n');
        const bool same = normal.text == general.text && normal.text == stepped.text &&
                          normal.text == steppedGeneral.text && stepped.steps == steppedGeneral.steps;
        if (!same) {
            ++differences;
            if (differences <= 3) {
                const Differential::Outcome *other = normal.text != general.text    ? &general
                                                     : normal.text != stepped.text ? &stepped
                                                                                    : &steppedGeneral;
                ADD_FAILURE() << "script: " << script.toStdString() << "\nnormal:\n"
                              << normal.text.toStdString() << "\nother:\n"
                              << other->text.toStdString() << "\nsteps:\n"
                              << stepped.steps.join(u'\n').toStdString() << "\nsteps of the general run:\n"
                              << steppedGeneral.steps.join(u'\n').toStdString();
            }
        }
    }
    std::printf("differential: %d scripts run four ways each (seed %llu), %d differences\n", scripts,
                static_cast<unsigned long long>(seed), differences);
    EXPECT_EQ(differences, 0);
}

} // namespace
