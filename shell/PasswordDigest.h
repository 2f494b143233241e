#pragma once
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests:
// "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>". The service
// password of the installation is such a digest in /etc/velnor/velnor.conf
// ("service_password=..."); there is none when the file or line is absent.
#include <QByteArray>
#include <QString>

namespace PasswordDigest {

// A password of blanks only cannot be set.
inline bool isBlankOnly(const QString &password) { return !password.isEmpty() && password.trimmed().isEmpty(); }
inline const QString BlankPasswordMessage = QStringLiteral(" Пароль не может состоять из одних пробелов ");

// RFC 8018 PBKDF2 with HMAC-SHA256.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);

// A new digest with a fresh random salt of the password without blanks at
// its ends; an empty or blank-only password gives the empty text (no
// password).
QString make(const QString &password, int iterations = 0);
// Whether the password, without blanks at its ends, matches a stored
// digest; a blank password, a blank or malformed digest match nothing.
bool matches(const QString &password, const QString &digest);

// The installation's configuration file; tests point it elsewhere.
void setConfigPath(const QString &path); // empty: /etc/velnor/velnor.conf
QString configPath();
// A value of the configuration ("key=value" lines, "#" comments).
QString configValue(const QString &key);
QString serviceDigest();
bool matchesService(const QString &password);

} // namespace PasswordDigest
