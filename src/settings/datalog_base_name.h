#pragma once

#include <cstddef>
#include <string_view>

namespace hxt {

// Longest datalog base name, in bytes of its UTF-8 text: the file system counts the bytes of a
// name, and with "_MMDD.txt" the file name then stays within 253 of them.
inline constexpr std::size_t datalog_base_name_max = 244;

// Why a datalog base name cannot be logged to; the dialog, the start-up check and the writer all
// ask this one question, so none accepts what another refuses.
enum class BaseNameFault { none, too_long, zero_byte };

BaseNameFault datalog_base_name_fault(std::string_view utf8);

// What the datalog settings dialog says about a fault; empty for none.
std::string_view base_name_fault_text(BaseNameFault fault);

}  // namespace hxt
