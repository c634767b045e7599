#pragma once

#include <QString>
#include <string_view>

namespace hxt {

// The tables' texts are UTF-8 views; widgets take QStrings.
inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace hxt
