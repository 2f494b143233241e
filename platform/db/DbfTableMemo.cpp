// Memo files (.DBT of dBase III and IV, .FPT of FoxPro): a memo field's
// block read as text or bytes, and a text written to new blocks allocated
// under the header lock.
#include "DbfTableInternal.h"
#include "TableNotice.h"

#include <sys/stat.h>

namespace {

// Turns the block pointer in a memo field into a value and back. Reading multiplies the pointer by
// memoBlock, checks the place against the file's size, and takes the length from the block's
// header or searches for an end mark. Writing puts the text at the next free block named in the
// file's header, moves that number on, and then stores the new pointer in the caller's record
// buffer; the blocks of the former text are not touched. Both directions share this size limit.
constexpr qint64 kMaxMemo = 16 * 1024 * 1024;

} // namespace

QVariant DbfTable::Impl::memoDamaged(const QString &what) const
{
    // One notice per table object, however many pointers are bad; the caller gets an empty text
    // each time.
    if (!memoDamageTold) {
        memoDamageTold = true;
        TableNotice::tellDamage(QStringLiteral("Файл примечаний таблицы %1 повреждён: %2").arg(path, what));
    }
    return QString();
}

QString DbfTable::Impl::memoText(const char *p, int len) const
{
    // A block that holds no text comes back as a byte array, which gives an empty string here.
    const QVariant v = memoValue(p, len);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// A memo block: its text, or its bytes when binary is asked for (a
// field of bytes) or when a FoxPro block says it holds no text (a
// picture, an object).
QVariant DbfTable::Impl::memoValue(const char *p, int len, bool binary) const
{
    qint64 block = 0;
    // A field of four bytes holds the number in binary, little-endian; other widths hold it as
    // decimal digits.
    if (len == 4) {
        block = le32(p);
    } else {
        double v = 0;
        if (!parseNumber(p, len, &v)) {
            // Blanks are no memo; anything else is a pointer gone bad.
            for (int i = 0; i < len; ++i)
                if (p[i] != ' ' && p[i] != '\0')
                    return memoDamaged(QStringLiteral("неверная ссылка на примечание «%1»")
                                           .arg(QString::fromLatin1(p, len).trimmed()));
            return QString();
        }
        // Written as a negation so that NaN is refused too. Below 1e15 a double holds whole
        // numbers exactly, so the conversion loses nothing.
        if (!(v >= 0 && v < 1e15))
            return memoDamaged(QStringLiteral("неверная ссылка на примечание %1").arg(v));
        block = qint64(v);
    }
    // Block 0 is the memo file's own header, so a zero pointer means no memo.
    if (block <= 0 || memoFd < 0)
        return QString();
    struct stat sb;
    if (fstat(memoFd, &sb) != 0)
        return QString();
    // With 64-byte blocks, block 8 starts at byte 512, the first one after the header that
    // create() writes.
    const qint64 off = block * memoBlock;
    if (off >= sb.st_size)
        return memoDamaged(QStringLiteral("примечание в блоке %1 за концом файла").arg(block));
    QByteArray data;
    if (L.memo == DbfFormat::MemoKind::Fpt || L.memo == DbfFormat::MemoKind::Dbt4) {
        char h[8];
        if (off + 8 > sb.st_size)
            return memoDamaged(QStringLiteral("примечание в блоке %1 за концом файла").arg(block));
        if (!preadAll(memoFd, h, 8, off))
            return QString();
        qint64 n = 0;
        if (L.memo == DbfFormat::MemoKind::Fpt) {
            n = be32(h + 4);
            // A first word of 1 marks text, as writeMemo stores it; another value turns the result
            // into bytes even if the caller did not ask.
            binary = binary || be32(h) != 1;
        } else if (quint8(h[0]) == 0xFF && quint8(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0) {
            // This length counts the 8 header bytes: 108 means 100 bytes of text. A value below 8
            // goes negative and is caught by the check below.
            n = qint64(le32(h + 4)) - 8;
        } else {
            // A block without the dBase IV mark is read the older way, up to an end mark.
            goto dbase3;
        }
        // A length past the end of the file is no memo of this file: the
        // blocks after it belong to other records.
        if (n < 0 || n > sb.st_size - off - 8)
            return memoDamaged(QStringLiteral("примечание в блоке %1 длиной %2 байт выходит за конец файла").arg(block).arg(n));
        // A longer memo is cut at the limit without a message.
        n = qMin<qint64>(n, kMaxMemo);
        data.resize(n);
        if (n > 0 && !preadAll(memoFd, data.data(), size_t(n), off + 8))
            return QString();
    } else {
    dbase3:
        qint64 at = off;
        // No length is stored in this form, so the search needs a bound where the end mark is
        // absent.
        const qint64 limit = qMin<qint64>(sb.st_size, off + kMaxMemo);
        char chunk[512];
        while (at < limit) {
            const qint64 n = qMin<qint64>(512, limit - at);
            // A failed read ends the loop, and what was gathered so far is returned.
            if (!preadAll(memoFd, chunk, size_t(n), at))
                break;
            const void *z = std::memchr(chunk, 0x1A, size_t(n));
            if (z) {
                data.append(chunk, static_cast<const char *>(z) - chunk);
                break;
            }
            data.append(chunk, n);
            at += n;
        }
    }
    if (binary)
        return data;
    // Here a character may take several bytes, so the one-byte table below cannot serve.
    if (multiByte)
        return decodeText(data, L.codePage);
    QString s(data.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < data.size(); ++i)
        d[i] = u16[quint8(data[i])];
    return s;
}

bool DbfTable::Impl::writeMemo(const FieldDef &f, char *p, int len, const QString &value)
{
    // An empty text needs no block: zero or blanks in the field, both of which memoValue reads as
    // no memo.
    if (value.isEmpty()) {
        if (len == 4)
            putLe32(p, 0);
        else
            std::memset(p, ' ', size_t(len));
        return true;
    }
    if (memoFd < 0 || !memoWritable)
        return fail(QStringLiteral("Файл примечаний таблицы %1 недоступен для записи").arg(name()));
    QByteArray data;
    if (!encodeFor(f, value, &data))
        return false;
    // The same limit as in reading, so a stored text is not cut when read back.
    if (data.size() > kMaxMemo)
        return fail(QStringLiteral("Примечание длиннее %1 байт").arg(kMaxMemo));
    // Allocation of memo blocks is serialised by the table's header lock.
    if (!lockHeader(fd, noLocks))
        return lockRefused(errno);
    // Stays false on each failed step below, so they all reach the one unlock and the one message.
    bool ok = false;
    char h[8];
    if (preadAll(memoFd, h, 8, 0)) {
        const bool fpt = L.memo == DbfFormat::MemoKind::Fpt;
        // Read under the lock, so two writers cannot take the same block. FoxPro keeps the number
        // big-endian, dBase little-endian.
        const quint32 next = fpt ? be32(h) : le32(h);
        QByteArray block;
        if (fpt) {
            block.resize(8);
            putBe32(block.data(), 1);
            putBe32(block.data() + 4, quint32(data.size()));
            block += data;
        } else if (L.memo == DbfFormat::MemoKind::Dbt4) {
            block.resize(8);
            block[0] = char(0xFF);
            block[1] = char(0xFF);
            block[2] = 0x08;
            block[3] = 0;
            putLe32(block.data() + 4, quint32(data.size() + 8));
            block += data;
        } else {
            block = data + QByteArray("\x1A\x1A", 2);
        }
        // Rounds up: 100 bytes of text with an 8-byte header in 64-byte blocks give (108 + 63) /
        // 64 = 2 blocks, padded with zeros to 128 bytes.
        const int blocks = int((block.size() + memoBlock - 1) / memoBlock);
        block.resize(qsizetype(blocks) * memoBlock, '\0');
        // Zero would overwrite the header. The text goes in before the number moves on, so after a
        // failure here the header still names the same free block.
        if (next > 0 && pwriteAll(memoFd, block.constData(), size_t(block.size()), off_t(next) * memoBlock)) {
            char nh[4];
            if (fpt)
                putBe32(nh, next + quint32(blocks));
            else
                putLe32(nh, next + quint32(blocks));
            ok = pwriteAll(memoFd, nh, 4, 0);
            memoDirty = true;
            // The field gets its pointer only after both writes succeeded; otherwise the record
            // buffer keeps its old one.
            if (ok) {
                if (len == 4) {
                    putLe32(p, next);
                } else {
                    // Block 12 in a field of ten becomes eight blanks and "12".
                    const QByteArray num = QByteArray::number(next).rightJustified(len, ' ');
                    std::memcpy(p, num.constData(), size_t(len));
                }
            }
        }
    }
    // Saved before the unlock, which may change errno.
    const int e = errno;
    unlockRange(fd, kHeaderLockStart, kHeaderLockLength);
    if (!ok)
        return fail(QStringLiteral("Ошибка записи примечания таблицы %1: %2").arg(name(), DiskIo::errorText(e)));
    return true;
}
