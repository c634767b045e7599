/*
 * Declares the enumerations used by the port settings and events, and EnumSet, a set of
 * enumeration values stored as 32 bits. Enumerators count from zero in declaration order. EnumSet
 * uses that number as the bit index, so inserting or reordering an enumerator moves bits in any
 * set rebuilt with from_bits.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace hxt {

enum TBaudRate : int {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TDataBits : int { dbFive, dbSix, dbSeven, dbEight };
enum TStopBits : int { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParityBits : int { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl : int { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl : int { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TFlowControl : int { fcHardware, fcSoftware, fcNone, fcCustom };
enum TComEvent : int {
  evRxChar,
  evTxEmpty,
  evRxFlag,
  evRing,
  evBreak,
  evCTS,
  evDSR,
  evError,
  evRLSD,
  evRx80Full
};
enum TComError : int { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
enum TSyncMethod : int { smThreadSync, smWindowSync, smNone };

// A set of enumeration values, one bit per value in declaration order.
template <class E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> values) {
    for (E v : values) include(v);
  }
  // Takes the bits as given, without dropping bits that name no enumerator. For TComEvent,
  // from_bits(5) holds evRxChar and evRxFlag.
  static constexpr EnumSet from_bits(uint32_t bits) {
    EnumSet s;
    s.bits_ = bits;
    return s;
  }

  // The shifts work only for enumerators below 32. TComEvent has ten and TComError eight.
  constexpr bool contains(E v) const { return (bits_ >> static_cast<int>(v)) & 1u; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint32_t bits() const { return bits_; }
  constexpr void include(E v) { bits_ |= 1u << static_cast<int>(v); }
  constexpr void exclude(E v) { bits_ &= ~(1u << static_cast<int>(v)); }

  constexpr bool operator==(const EnumSet&) const = default;

 private:
  uint32_t bits_ = 0;
};

using TComEvents = EnumSet<TComEvent>;
using TComErrors = EnumSet<TComError>;

// The order in which the events of one set are dispatched.
inline constexpr TComEvent dispatch_order[] = {evError, evRxChar, evTxEmpty, evBreak, evRing,
                                               evCTS,   evDSR,    evRxFlag,  evRLSD,  evRx80Full};

// Sets bits 0 to 9, so bits() is 1023.
inline constexpr TComEvents all_com_events{evRxChar, evTxEmpty, evRxFlag, evRing, evBreak,
                                           evCTS,    evDSR,     evError,  evRLSD, evRx80Full};

}  // namespace hxt
