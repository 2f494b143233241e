#pragma once
// Test texts are written as UTF-8 literals, Russian included.
#include <QString>

inline QString S(const char *utf8) { return QString::fromUtf8(utf8); }
inline QString q(const char *utf8) { return S(utf8); }
