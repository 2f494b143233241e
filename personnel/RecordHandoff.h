#pragma once
// Record hand-off to a run-time form, shared by the personnel card, the
// staff schedule and the journal: the current row goes out as exchange
// lines in "doc_buf" of the working folder, the form answers in "doc_frm".

class Dataset;

// Writes the current row of the dataset into "doc_buf". Deletes "doc_frm"
// first, so that a form closed without answering never applies an older
// form's values.
[[nodiscard]] bool WriteRecordBuffer(const Dataset &row);
// How an answer is stored. The card stops at the first line it cannot
// store (a name that is no field of the row, a value its field cannot
// take): what came before stays stored. The staff schedule and the journal
// pass over names their row lacks and post once, so an error stores
// nothing. Either way an error is shown and "doc_frm" stays in place.
enum class FormAnswerRule { Card, SkipUnknownNames };
// Stores the values of "doc_frm" into the current row and deletes the file.
// A missing or blank file changes nothing (false); false after an error.
[[nodiscard]] bool ApplyRecordForm(Dataset &row, FormAnswerRule rule = FormAnswerRule::SkipUnknownNames);
// Deletes a left-over "doc_frm"; false, the failure shown, when it stays.
[[nodiscard]] bool DiscardRecordForm();
