#pragma once

#include <QString>

namespace hxt {

enum class JournalLevel { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// One line on standard error per event, no colours: what journald keeps from a service. Under
// systemd (JOURNAL_STREAM set) each line carries its syslog level as a "<N>" prefix.
void journal(JournalLevel level, const QString& text);

}  // namespace hxt
