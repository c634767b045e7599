#pragma once

#include <QString>

#include <string>

namespace hxt {

// The one-line texts a status bar or standard error shows for a broker connection.
QString connected_text(const QString& broker);
QString disconnected_text(const QString& broker, const std::string& reason, bool was_connected,
                          int retry_ms);

}  // namespace hxt
