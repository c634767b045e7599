#include "settings/datalog_base_name.h"

namespace hxt {

BaseNameFault datalog_base_name_fault(std::string_view utf8) {
  // A zero byte would silently shorten the path the kernel sees.
  if (utf8.find('\0') != std::string_view::npos) return BaseNameFault::zero_byte;
  if (utf8.size() > datalog_base_name_max) return BaseNameFault::too_long;
  return BaseNameFault::none;
}

std::string_view base_name_fault_text(BaseNameFault fault) {
  switch (fault) {
    case BaseNameFault::too_long:
      return "Filename too long.";
    case BaseNameFault::zero_byte:
      return "Filename contains a zero character.";
    case BaseNameFault::none:
      break;
  }
  return {};
}

}  // namespace hxt
