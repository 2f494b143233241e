#pragma once
// Facts about this machine that the settings window shows: the computer
// and user names and the free physical memory.
#include <QString>
#include <optional>

namespace SystemFacts {

// The host name; empty when the system gives none.
QString computerName();
// The login name of the running user; empty when it cannot be found.
QString userName();
// Physical memory available to programs now, in bytes; nullopt when the
// system does not tell.
std::optional<qint64> availablePhysicalMemory();

} // namespace SystemFacts
