/*
 * Implements the copy assignments, the derived flow-control summary and the buffer-size setters of
 * the port settings groups. Each assignment copies the values but keeps the target's own hook, so
 * the target's owner is notified once, even when the values were already equal.
 */
#include "link/com_settings.h"

namespace hxt {
namespace {

// Rounds an odd positive size down to even: 1025 becomes 1024. Even, zero and negative values pass
// through unchanged, so -3 stays -3.
int32_t even_size(int32_t value) {
  return (value > 0 && value % 2 != 0) ? value - 1 : value;
}

}  // namespace

TComParity& TComParity::operator=(const TComParity& other) {
  fields_ = other.fields_;
  hook_.notify();
  return *this;
}

TComTimeouts& TComTimeouts::operator=(const TComTimeouts& other) {
  fields_ = other.fields_;
  hook_.notify();
  return *this;
}

TComFlowControl& TComFlowControl::operator=(const TComFlowControl& other) {
  fields_ = other.fields_;
  hook_.notify();
  return *this;
}

TComBuffer& TComBuffer::operator=(const TComBuffer& other) {
  fields_ = other.fields_;
  hook_.notify();
  return *this;
}

// The tests run in this order, and DTR and DSR are never looked at. rtsEnable with the other three
// fields off matches neither preset and has one field set, so it gives fcCustom. fcNone needs all
// four fields off.
TFlowControl TComFlowControl::FlowControl() const {
  const Fields& f = fields_;
  if (f.control_rts == rtsHandshake && f.out_cts_flow && !f.xon_xoff_in && !f.xon_xoff_out) {
    return fcHardware;
  }
  if (f.control_rts == rtsDisable && !f.out_cts_flow && f.xon_xoff_in && f.xon_xoff_out) {
    return fcSoftware;
  }
  if (f.control_rts != rtsDisable || f.out_cts_flow || f.xon_xoff_in || f.xon_xoff_out) {
    return fcCustom;
  }
  return fcNone;
}

void TComFlowControl::SetFlowControl(TFlowControl value) {
  if (value != fcCustom) {
    fields_.control_rts = rtsDisable;
    fields_.out_cts_flow = false;
    fields_.xon_xoff_in = false;
    fields_.xon_xoff_out = false;
    if (value == fcHardware) {
      fields_.control_rts = rtsHandshake;
      fields_.out_cts_flow = true;
    } else if (value == fcSoftware) {
      fields_.xon_xoff_in = true;
      fields_.xon_xoff_out = true;
    }
  }
  // This notifies even for fcCustom, which changes no field, and even when the preset was already
  // in place.
  hook_.notify();
}

void TComBuffer::SetInputSize(int32_t value) {
  // The owner is notified only when the rounded value differs: with 2048 stored, setting 2049
  // changes nothing and notifies no one.
  hook_.update(fields_.input_size, even_size(value));
}

void TComBuffer::SetOutputSize(int32_t value) {
  hook_.update(fields_.output_size, even_size(value));
}

}  // namespace hxt
