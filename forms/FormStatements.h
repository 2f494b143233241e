#pragma once
// The reader of form-description statements: the apply pass over
// "coun_frm" and the statements of the window, the print settings and the
// elements. It changes the element model; what needs the shown window
// (focus, processing runs, dropping a list down, the media player) goes
// to the actions, which the window carries out. Without a window the
// actions do nothing, so the language runs headless.
#include "FormModel.h"

#include <QString>

class FormActions
{
public:
    virtual ~FormActions() = default;
    // Called before an action so the controls show the model.
    virtual void sync() {}
    // The element (or the notebook, e == nullptr) takes the focus; throws
    // StatementError when it cannot.
    virtual void focus(FormElement *e) { Q_UNUSED(e) }
    virtual void cursorForward() {}
    // Runs the processing step of CurrentElement = element at once.
    virtual void runProcessing(const QString &currentElement) { Q_UNUSED(currentElement) }
    virtual void dropDown(FormElement &e, bool open) { Q_UNUSED(e) Q_UNUSED(open) }
    virtual void media(const QString &word, const QString &file) { Q_UNUSED(word) Q_UNUSED(file) }
    // The input table takes the focus; throws StatementError when it cannot.
    virtual void focusInputTable() {}
    // The input table's file is about to be replaced or was replaced (a
    // pack): the grid lets go of its rows and reads them again.
    virtual void tableReplaced() {}
    // "ВЫХОД ИЗ КАРТОЧКИ.": stop both timers.
    virtual void stopTimers() {}
};

namespace FormStatements {

// The fixed file names in the working folder.
inline const QString StatementsFile = QStringLiteral("coun_frm");
inline const QString DeferredFile = QStringLiteral("CheckF");

// The apply pass: reads "coun_frm", empties it, carries out its
// statements. A statement that fails shows the platform's message and ends
// the pass; the result is then false.
bool applyPass(FormModel &model, FormActions &actions);
// Carries out the statements of a text; throws StatementError. Returns
// false when "ВЫХОД ИЗ КАРТОЧКИ." ended it.
bool applyText(FormModel &model, FormActions &actions, const QString &text);
// One statement.
bool applyStatement(FormModel &model, FormActions &actions, const QString &statement);

// Appends a statement to "CheckF", creating the file when it is missing.
void appendDeferred(const QString &statement);

// The font style that the style words of a head give (each replaces the
// whole style, the compound ones last); current when it has none.
int fontStyleOf(const QString &head, int current);

// The lines of a list statement that carries them in its head.
QStringList headLines(const QString &head);

} // namespace FormStatements
