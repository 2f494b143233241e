#pragma once
// Damage the table layer finds while reading, told to whoever shows the
// program's messages.
#include <QString>

#include <functional>

namespace TableNotice {

// A memo field pointing past the end of its memo file, or a block longer
// than what follows it: the field reads as empty, the rest of the record
// as it is, and the message goes here, once per open table. Unset: nobody
// is told.
void setDamageNotice(std::function<void(const QString &)> notice);
void tellDamage(const QString &message);

} // namespace TableNotice
