#pragma once
// The byte layout of .DBF headers, shared by the table cursor, the fuzz
// target and the tests. Everything here works on bytes and never trusts
// them: every size is checked against what the file really holds.
#include "platform/db/FieldKind.h"
#include "platform/os/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace DbfFormat {

enum class MemoKind { None, Dbt3, Dbt4, Fpt };

struct Layout
{
    quint8 version = 0x03;
    quint8 languageByte = 0;
    quint8 flags = 0;           // byte 28: production index / structural index
    quint32 headerCount = 0;    // record count as the header says
    int recordCount = 0;        // whole records really present
    int headerLength = 0;
    int recordLength = 0;
    CodePage codePage = CodePage::Windows1251;
    bool pageUntold = false;    // nothing names it, and no text tells it
    bool foxPro = false;        // by the version byte
    MemoKind memo = MemoKind::None;
    FieldDefs fields;
    QList<int> offsets;         // of each field inside a record
    // Visual FoxPro's hidden _NullFlags field (not among the fields): where
    // it is, and for each field the bit of it saying the field is null and
    // the bit saying a V or Q field holds its length in its last byte (-1:
    // no such bit).
    int nullFlagsOffset = -1;
    int nullFlagsLength = 0;
    QList<int> nullBits;
    QList<int> lengthBits;
    bool readOnly = false;      // damaged or holding fields we do not write
    QString problem;            // why it is read-only
};

// Language byte of the header -> code page, for every byte dBase, FoxPro
// and Visual FoxPro define; 0 (not set) is taken as Windows Cyrillic, the
// code page of the system's own tables; CodePage::Unknown for the rest.
// What a table is read in is choosePage()'s (DbfCodePage.h) to say.
CodePage codePageOf(quint8 languageByte);
quint8 languageByteOf(CodePage page);

// Parses a header. head holds the first bytes of the file (at least the
// whole header when the file has it, and the records after it that the
// page may be told by); fileSize is the file's real size; cpg the text of
// the ".cpg" file beside the table, nullptr when there is none. false with
// a message when the bytes are no table or too damaged to read.
bool parseHeader(const QByteArray &head, qint64 fileSize, Layout *out, QString *problem,
                 const QByteArray *cpg = nullptr);

// Records past the header's count that are no append of ours in progress
// (an append writes the end mark into the first new record's flag until it
// has counted them): the table is damaged, *problem says how.
bool uncountedTail(const Layout &layout, qint64 fileSize, char byteAfterCount, QString *problem);

// Field definitions checked for a new table; normalised (upper-case names,
// fixed widths of D, L, I, M). false with a message when one is wrong.
bool checkNewFields(FieldDefs *fields, QString *problem);
// The table has an I field.
bool hasIntegerField(const FieldDefs &fields);
// The last-update date (today) and the record count, bytes 1 to 7 of the
// header that begins at header, as every dBase writer keeps them. The one
// place either is composed: a writer puts bytes 1 to 7 (or 1 to 3 for the
// date alone) from here.
void stampHeader(char *header, quint32 recordCount);
// Header bytes of a new empty table (Visual FoxPro when it has an I
// field, the one version that has them).
QByteArray buildHeader(const FieldDefs &fields, bool foxPro, quint32 recordCount);

} // namespace DbfFormat
