/*
 * Builds the broker connection status lines with QString argument substitution; the disconnected
 * line picks its wording by whether a connection had been made.
 */
#include "publish/status_texts.h"

namespace hxt {

QString connected_text(const QString& broker) {
  return QStringLiteral("MQTT: connected to %1").arg(broker);
}

QString disconnected_text(const QString& broker, const std::string& reason, bool was_connected,
                          int retry_ms) {
  // Whole seconds are shown in s and anything else in ms: 5000 gives "5 s", 1500 gives "1500 ms".
  const QString wait = retry_ms % 1000 == 0 ? QStringLiteral("%1 s").arg(retry_ms / 1000)
                                            : QStringLiteral("%1 ms").arg(retry_ms);
  return (was_connected ? QStringLiteral("MQTT: lost %1: %2; reconnecting in %3")
                        : QStringLiteral("MQTT: cannot connect to %1: %2; next try in %3"))
      .arg(broker, QString::fromStdString(reason), wait);
}

}  // namespace hxt
