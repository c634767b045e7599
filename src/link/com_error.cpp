/*
 * Turns the serial layer's numeric error codes into messages. A code from 1 to 23 picks an English
 * text from a fixed table, which is then translated through the "cport" gettext domain. A system
 * error code other than -1 appends a translated suffix carrying that number. EComPort builds its
 * message this way once, at construction, in the language active when it is thrown.
 */
#include "link/com_error.h"

#include <libintl.h>

#include <array>

namespace hxt {
namespace {

constexpr const char* text_domain = "cport";

// Ordered by code: code n sits at index n - 1, so code 1 is the open failure and code 23 the
// registry error. Inserting an entry renumbers every later code.
constexpr std::array<const char*, 23> error_texts = {
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set property while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if ComPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
    "Registry error",
};

constexpr const char* suffix_format = " (win error code: %d)";

// A translated suffix is a format string from a file; only its one "%d" is filled in, so a
// catalogue with other conversions cannot make the formatting read beyond its argument.
std::string suffix_with(int system_error_code) {
  std::string format = dgettext(text_domain, suffix_format);
  auto at = format.find("%d");
  // Falls back to the untranslated format unless the translation has exactly one '%' and it starts
  // its "%d". For example, " (%d%%)" is rejected because a second '%' follows the "%d".
  if (at == std::string::npos || format.find('%', at + 2) != std::string::npos ||
      format.find('%') != at) {
    format = suffix_format;
    at = format.find("%d");
  }
  return format.replace(at, 2, std::to_string(system_error_code));
}

}  // namespace

const char* com_error_text(int error_code) {
  // Zero, negatives and codes above 23 give an empty text instead of reading outside the table.
  if (error_code < 1 || error_code > static_cast<int>(error_texts.size())) return "";
  return error_texts[error_code - 1];
}

std::string com_error_message(int error_code, int system_error_code) {
  const char* text = com_error_text(error_code);
  // An empty text skips dgettext, because gettext answers an empty msgid with the catalogue
  // header. An unknown code therefore gives an empty message, or just the suffix.
  std::string message = *text ? dgettext(text_domain, text) : "";
  if (system_error_code != -1) message += suffix_with(system_error_code);
  return message;
}

EComPort::EComPort(int error_code, int system_error_code)
    : std::runtime_error(com_error_message(error_code, system_error_code)),
      error_code_(error_code),
      system_error_code_(system_error_code) {}

}  // namespace hxt
