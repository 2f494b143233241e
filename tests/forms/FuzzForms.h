#pragma once
// One fuzz step over the form-description reader: the splitting, the
// counting and every statement family on the element model, without a
// window. Any text must end without a crash and with the model's memory
// bounded by the element numbers a description may use. Shared by the
// bounded random test and the libFuzzer target.
#include "forms/FormModel.h"
#include "forms/FormStatements.h"
#include "shell/ProcedureError.h"

#include <QString>

// Texts that name a folder or pack a table are left out: a random one
// could reach files outside the folder the fuzzing runs in.
inline bool fuzzFormIsSafe(const QString &text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) &&
           !text.contains(QStringLiteral("УПАКОВАТЬ"));
}

// The number of elements the model holds after the step; -1 when the
// counting refused the text.
inline qsizetype fuzzFormOnce(const QString &text)
{
    (void)FormText::splitStatements(text);
    FormModel model;
    try {
        model.build(text);
    } catch (const StatementError &) {
        return -1;
    }
    if (!fuzzFormIsSafe(text))
        return model.elements.size();
    FormActions none;
    for (bool ready : {false, true}) {
        model.FormReady = ready;
        try {
            FormStatements::applyText(model, none, text);
        } catch (const StatementError &) {
        } catch (const ProcedureError &) {
        }
    }
    return model.elements.size();
}
