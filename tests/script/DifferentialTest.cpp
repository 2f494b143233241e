// Every random script runs four ways: normally, with every guard of the
// shorter roads failing (the general operator passes and calls alone), and
// both again stepped under the debugger's hook. All four must show the
// same variables, elements, last value, messages, progress texts and
// message turns, and the two debugger runs the same steps with the same
// variables at each.
//
// 400 scripts for CI; VELNOR_SCRIPT_DIFF_SCRIPTS runs more (or fewer),
// VELNOR_SCRIPT_DIFF_SEED picks other scripts, and VELNOR_SCRIPT_DIFF_DUMP
// names a file that gets every script with what its normal run showed (to
// compare one build of the interpreter with another); VELNOR_SCRIPT_DIFF_ONE
// names a file of one script to show the four ways.
#include "DifferentialScript.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(Differential, RandomScriptsRunTheSameEveryWay)
{
    // One script from a file, shown the four ways.
    if (const QString one = qEnvironmentVariable("VELNOR_SCRIPT_DIFF_ONE"); !one.isEmpty()) {
        QFile f(one);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(f.readAll());
        for (const auto &[general, debugger] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            const Differential::Outcome o = Differential::runOnce(script, general, debugger);
            std::printf("---- %s%s\n%s\n", general ? "general" : "normal", debugger ? ", stepped" : "",
                        o.text.toUtf8().constData());
        }
        return;
    }
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("VELNOR_SCRIPT_DIFF_SCRIPTS", &ok);
    const int count = ok && wanted > 0 ? wanted : 400;
    const quint64 seed = qEnvironmentVariableIsSet("VELNOR_SCRIPT_DIFF_SEED")
                             ? qEnvironmentVariable("VELNOR_SCRIPT_DIFF_SEED").toULongLong()
                             : 20250301;
    QFile dump(qEnvironmentVariable("VELNOR_SCRIPT_DIFF_DUMP"));
    const bool dumping = !dump.fileName().isEmpty() && dump.open(QIODevice::WriteOnly | QIODevice::Truncate);

    Differential::Generator gen(seed);
    int scripts = 0, differences = 0;
    while (scripts < count) {
        const QString script = gen.script();
        ++scripts;
        if (dumping) {
            // One line: the line breaks of the script written as \r and \n.
            QString line = script;
            line.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
            dump.write(("== " + line + "\n").toUtf8());
            dump.flush();
        }
        QElapsedTimer one;
        one.start();
        const Differential::Outcome normal = Differential::runOnce(script, false, false);
        const Differential::Outcome general = Differential::runOnce(script, true, false);
        const Differential::Outcome stepped = Differential::runOnce(script, false, true);
        const Differential::Outcome steppedGeneral = Differential::runOnce(script, true, true);
        if (dumping) {
            dump.write((normal.text + "\n-- steps\n" + stepped.steps.join(u'\n') + "\n-- ms " +
                        QString::number(one.elapsed()) + "\n")
                           .toUtf8());
        }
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
