/*
 * Writes one line per event to standard error, with newlines flattened and an immediate flush,
 * adding a syslog-level prefix only under systemd.
 */
#include "logger/journal.h"

#include <cstdio>
#include <cstdlib>

namespace hxt {

void journal(JournalLevel level, const QString& text) {
  // Checked once and cached for the process.
  static const bool under_systemd = std::getenv("JOURNAL_STREAM") != nullptr;
  QByteArray line = text.toUtf8();
  line.replace('\n', ' ');
  if (under_systemd) {
    std::fprintf(stderr, "<%d>%s\n", static_cast<int>(level), line.constData());
  } else {
    std::fprintf(stderr, "%s\n", line.constData());
  }
  std::fflush(stderr);
}

}  // namespace hxt
