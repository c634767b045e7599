#pragma once

#include <stdexcept>
#include <string>

namespace hxt {

// The serial layer's failure: one of its 23 error codes, with the system's errno where the
// failing call gave one (-1 otherwise); the message comes from the "cport" catalogue.
class EComPort : public std::runtime_error {
 public:
  EComPort(int error_code, int system_error_code);

  int ErrorCode() const { return error_code_; }
  int SystemErrorCode() const { return system_error_code_; }

 private:
  int error_code_;
  int system_error_code_;
};

// The untranslated text of an error code (1 to 23), empty for any other code.
const char* com_error_text(int error_code);

// The message of an error: its text, then " (win error code: %d)" with the system error code
// when there is one, both looked up in the "cport" catalogue.
std::string com_error_message(int error_code, int system_error_code);

}  // namespace hxt
