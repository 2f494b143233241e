#pragma once
// QString texts streamed into the messages of failed checks.
#include <QString>
#include <ostream>

inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
