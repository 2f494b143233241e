/*
 * Makes and checks salted password digests and reads the installation's settings, among them the
 * service password's digest. Both make and matches derive bytes through pbkdf2Sha256; a check
 * takes the salt, iteration count and length from the stored text, so digests made with other
 * counts still verify. The path of the configuration file is the only state kept between calls.
 */
#include "PasswordDigest.h"

#include "platform/os/SafeFile.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {
QString g_configPath;
constexpr int DefaultIterations = 100000;

// The loop runs to the end wherever the bytes differ, so its duration does not show the position
// of the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

namespace PasswordDigest {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray out;
    // Each block yields 32 bytes and the surplus is cut off at the end: a length of 40 takes two
    // blocks and drops 24 bytes.
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray counter(4, '\0');
        // The block number goes in as four bytes, highest first, starting from 1; another order
        // would give digests that no other PBKDF2 implementation matches.
        counter[0] = char(block >> 24);
        counter[1] = char(block >> 16);
        counter[2] = char(block >> 8);
        counter[3] = char(block);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        // The first HMAC result is already in t, so the loop starts at 1 and adds iterations - 1
        // further rounds. reset keeps the key and clears only the data.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

QString make(const QString &typed, int iterations)
{
    // Blanks at the ends never count, here and in every comparison.
    const QString password = typed.trimmed();
    if (password.isEmpty())
        return {};
    if (iterations <= 0)
        iterations = DefaultIterations;
    // The salt is drawn anew on each call, so the same password gives a different text every time;
    // compare with matches, not by equality of texts.
    QByteArray salt(16, '\0');
    for (qsizetype i = 0; i < salt.size(); ++i)
        salt[i] = char(QRandomGenerator::system()->bounded(256));
    const QByteArray dk = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(dk.toBase64()));
}

namespace {
bool matchesExactly(const QString &password, const QString &digest)
{
    // Base64 has no "$", so a well-formed digest always splits into exactly four parts.
    const QStringList parts = digest.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper limit bounds the time one check can take.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    // Without the lower limit an empty digest would equal a derivation of length 0 and match every
    // password.
    if (salt.isEmpty() || want.size() < 16 || want.size() > 64)
        return false;
    return sameBytes(pbkdf2Sha256(password.toUtf8(), salt, iterations, int(want.size())), want);
}
} // namespace

bool matches(const QString &password, const QString &digest)
{
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A digest stored before the rule may hold the blanks as they were typed.
    return matchesExactly(trimmed, digest) || (trimmed != password && matchesExactly(password, digest));
}

void setConfigPath(const QString &path) { g_configPath = path; }

QString configPath()
{
    return g_configPath.isEmpty() ? QStringLiteral("/etc/velnor/velnor.conf") : g_configPath;
}

// The file is read again on every call, so an edit takes effect at once. The first line with the
// key wins, and an unreadable file counts as having no value.
QString configValue(const QString &key)
{
    QByteArray bytes;
    if (!SafeFile::readAll(configPath(), &bytes))
        return {};
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Only the first "=" separates, so the "=" padding at the end of a base64 digest stays in
        // the value.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString serviceDigest() { return configValue(QStringLiteral("service_password")); }

bool matchesService(const QString &password)
{
    const QString d = serviceDigest();
    return !d.isEmpty() && matches(password, d);
}

} // namespace PasswordDigest
