#pragma once
// Record hand-off to a run-time form, shared by the personnel card, the
// staff schedule and the journal: the current row goes out as exchange
// lines in "doc_buf" of the working folder, the form answers in "doc_frm".

class Dataset;

// Writes the current row of the dataset into "doc_buf". Deletes "doc_frm"
// first, so that a form closed without answering never applies an older
// form's values.
bool WriteRecordBuffer(const Dataset &row);
// Stores the values of "doc_frm" into the current row, posts it once and
// deletes the file. A missing or blank file changes nothing (false).
bool ApplyRecordForm(Dataset &row);
// Deletes a left-over "doc_frm".
void DiscardRecordForm();
