/*
 * Declares four groups of serial-port settings. Each group keeps its values in a private Fields
 * struct and a ChangeHook holding the owner's callback. Each setter goes through
 * ChangeHook::update, so the owner hears of a change only when a stored value really changes. The
 * owner attaches its callback with set_on_change. Copy-constructed groups have no callback until
 * one is set. Equality compares the values alone.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "link/com_types.h"

namespace hxt {

// Tells the owning port that a setting changed, so that it can re-apply it to an open device.
// A copy starts detached, and assigning keeps the target's own owner.
class ChangeHook {
 public:
  ChangeHook() = default;
  ChangeHook(const ChangeHook&) {}
  ChangeHook& operator=(const ChangeHook&) { return *this; }

  // Replaces any earlier callback; passing an empty function detaches the owner.
  void set(std::function<void()> on_change) { on_change_ = std::move(on_change); }
  // With no callback set this does nothing, so settings that have no owner can still be changed
  // freely.
  void notify() const {
    if (on_change_) on_change_();
  }
  template <class T>
  void update(T& field, T value) const {
    if (field == value) return;
    field = value;
    notify();
  }

 private:
  // Empty from construction and after a copy; notify tests it before calling.
  std::function<void()> on_change_;
};

// Parity of the line and what to do with bytes that fail the check.
class TComParity {
 public:
  TComParity() = default;
  // The defaulted copy goes through ChangeHook's copy constructor, so the new object starts with
  // no callback even though it has the same values.
  TComParity(const TComParity&) = default;
  TComParity& operator=(const TComParity& other);
  // The hook takes no part, so two groups with equal values compare equal whatever owner each has.
  bool operator==(const TComParity& other) const { return fields_ == other.fields_; }

  TParityBits Bits() const { return fields_.bits; }
  bool Check() const { return fields_.check; }
  bool Replace() const { return fields_.replace; }
  uint8_t ReplaceChar() const { return fields_.replace_char; }
  void SetBits(TParityBits value) { hook_.update(fields_.bits, value); }
  void SetCheck(bool value) { hook_.update(fields_.check, value); }
  void SetReplace(bool value) { hook_.update(fields_.replace, value); }
  void SetReplaceChar(uint8_t value) { hook_.update(fields_.replace_char, value); }

  void set_on_change(std::function<void()> on_change) { hook_.set(std::move(on_change)); }

 private:
  // The defaults are no parity, no check and no replacement.
  struct Fields {
    TParityBits bits = prNone;
    bool check = false;
    bool replace = false;
    uint8_t replace_char = 0;
    bool operator==(const Fields&) const = default;
  } fields_;
  ChangeHook hook_;
};

// The five timeouts of the device; -1 stands for the all-ones value.
class TComTimeouts {
 public:
  TComTimeouts() = default;
  TComTimeouts(const TComTimeouts&) = default;
  TComTimeouts& operator=(const TComTimeouts& other);
  bool operator==(const TComTimeouts& other) const { return fields_ == other.fields_; }

  int32_t ReadInterval() const { return fields_.read_interval; }
  int32_t ReadTotalMultiplier() const { return fields_.read_total_multiplier; }
  int32_t ReadTotalConstant() const { return fields_.read_total_constant; }
  int32_t WriteTotalMultiplier() const { return fields_.write_total_multiplier; }
  int32_t WriteTotalConstant() const { return fields_.write_total_constant; }
  // No setter in this class checks its range, so negative values are stored as given and passed on
  // to the owner.
  void SetReadInterval(int32_t value) { hook_.update(fields_.read_interval, value); }
  void SetReadTotalMultiplier(int32_t value) { hook_.update(fields_.read_total_multiplier, value); }
  void SetReadTotalConstant(int32_t value) { hook_.update(fields_.read_total_constant, value); }
  void SetWriteTotalMultiplier(int32_t value) {
    hook_.update(fields_.write_total_multiplier, value);
  }
  void SetWriteTotalConstant(int32_t value) { hook_.update(fields_.write_total_constant, value); }

  void set_on_change(std::function<void()> on_change) { hook_.set(std::move(on_change)); }

 private:
  struct Fields {
    int32_t read_interval = -1;
    int32_t read_total_multiplier = 0;
    int32_t read_total_constant = 0;
    int32_t write_total_multiplier = 100;
    int32_t write_total_constant = 1000;
    bool operator==(const Fields&) const = default;
  } fields_;
  ChangeHook hook_;
};

// Handshake lines and software flow control, with the summary FlowControl derived from them.
class TComFlowControl {
 public:
  TComFlowControl() = default;
  TComFlowControl(const TComFlowControl&) = default;
  TComFlowControl& operator=(const TComFlowControl& other);
  bool operator==(const TComFlowControl& other) const { return fields_ == other.fields_; }

  bool OutCTSFlow() const { return fields_.out_cts_flow; }
  bool OutDSRFlow() const { return fields_.out_dsr_flow; }
  TDTRFlowControl ControlDTR() const { return fields_.control_dtr; }
  TRTSFlowControl ControlRTS() const { return fields_.control_rts; }
  bool XonXoffOut() const { return fields_.xon_xoff_out; }
  bool XonXoffIn() const { return fields_.xon_xoff_in; }
  bool DSRSensitivity() const { return fields_.dsr_sensitivity; }
  bool TxContinueOnXoff() const { return fields_.tx_continue_on_xoff; }
  uint8_t XonChar() const { return fields_.xon_char; }
  uint8_t XoffChar() const { return fields_.xoff_char; }
  void SetOutCTSFlow(bool value) { hook_.update(fields_.out_cts_flow, value); }
  void SetOutDSRFlow(bool value) { hook_.update(fields_.out_dsr_flow, value); }
  void SetControlDTR(TDTRFlowControl value) { hook_.update(fields_.control_dtr, value); }
  void SetControlRTS(TRTSFlowControl value) { hook_.update(fields_.control_rts, value); }
  void SetXonXoffOut(bool value) { hook_.update(fields_.xon_xoff_out, value); }
  void SetXonXoffIn(bool value) { hook_.update(fields_.xon_xoff_in, value); }
  void SetDSRSensitivity(bool value) { hook_.update(fields_.dsr_sensitivity, value); }
  void SetTxContinueOnXoff(bool value) { hook_.update(fields_.tx_continue_on_xoff, value); }
  void SetXonChar(uint8_t value) { hook_.update(fields_.xon_char, value); }
  void SetXoffChar(uint8_t value) { hook_.update(fields_.xoff_char, value); }

  // Worked out from four fields on each call and never stored, so it always matches the individual
  // setters.
  TFlowControl FlowControl() const;
  // Sets the RTS, CTS and XON/XOFF fields for the summary (fcCustom leaves them), never DTR
  // or DSR, and re-applies once.
  void SetFlowControl(TFlowControl value);

  void set_on_change(std::function<void()> on_change) { hook_.set(std::move(on_change)); }

 private:
  struct Fields {
    bool out_cts_flow = false;
    bool out_dsr_flow = false;
    TDTRFlowControl control_dtr = dtrDisable;
    TRTSFlowControl control_rts = rtsDisable;
    bool xon_xoff_out = false;
    bool xon_xoff_in = false;
    bool dsr_sensitivity = false;
    bool tx_continue_on_xoff = false;
    // The defaults are the ASCII DC1 and DC3 codes that are usual for XON and XOFF.
    uint8_t xon_char = 17;
    uint8_t xoff_char = 19;
    bool operator==(const Fields&) const = default;
  } fields_;
  ChangeHook hook_;
};

// The requested queue sizes, always even: an odd positive size is stored one less.
class TComBuffer {
 public:
  TComBuffer() = default;
  TComBuffer(const TComBuffer&) = default;
  TComBuffer& operator=(const TComBuffer& other);
  bool operator==(const TComBuffer& other) const { return fields_ == other.fields_; }

  int32_t InputSize() const { return fields_.input_size; }
  int32_t OutputSize() const { return fields_.output_size; }
  // Zero and negative sizes are stored as given.
  void SetInputSize(int32_t value);
  void SetOutputSize(int32_t value);

  void set_on_change(std::function<void()> on_change) { hook_.set(std::move(on_change)); }

 private:
  struct Fields {
    // Both defaults are already even, so even_size never alters them.
    int32_t input_size = 1024;
    int32_t output_size = 1024;
    bool operator==(const Fields&) const = default;
  } fields_;
  ChangeHook hook_;
};

}  // namespace hxt
