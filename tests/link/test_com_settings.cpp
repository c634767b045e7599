/*
 * Checks the setting objects on their own. TComBuffer rounds odd sizes, and TComFlowControl
 * derives a flow-control summary from four fields and can write that summary back. Each object
 * calls its set_on_change callback once for each change that takes effect. Assignment copies the
 * values but keeps the target's own callback.
 */
#include "link/com_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace hxt {
namespace {

// An odd positive size loses one (49 to 48, 1 to 0, 1025 to 1024), while 0 and negative sizes are
// kept as given.
TEST(ComBuffer, OddPositiveSizesAreStoredOneLess) {
  struct Case {
    int32_t set, stored;
  };
  for (Case c :
       {Case{49, 48}, Case{48, 48}, Case{1, 0}, Case{1025, 1024}, Case{0, 0}, Case{-3, -3}}) {
    TComBuffer b;
    b.SetInputSize(c.set);
    b.SetOutputSize(c.set);
    EXPECT_EQ(b.InputSize(), c.stored) << c.set;
    EXPECT_EQ(b.OutputSize(), c.stored) << c.set;
  }
}

struct FlowFields {
  TRTSFlowControl rts;
  bool cts, xon_in, xon_out;
};

// Builds a flow object from the four fields that the summary is read from.
TComFlowControl flow_with(FlowFields f) {
  TComFlowControl flow;
  flow.SetControlRTS(f.rts);
  flow.SetOutCTSFlow(f.cts);
  flow.SetXonXoffIn(f.xon_in);
  flow.SetXonXoffOut(f.xon_out);
  return flow;
}

// The hardware summary is rtsHandshake plus CTS with no XON/XOFF; software is rtsDisable with no
// CTS and XON/XOFF both ways; none is all off; any other mix reads as fcCustom.
TEST(ComFlowControl, TheSummaryIsReadFromTheFields) {
  struct Case {
    FlowFields fields;
    TFlowControl expected;
  };
  const Case cases[] = {
      {{rtsHandshake, true, false, false}, fcHardware},
      {{rtsDisable, false, true, true}, fcSoftware},
      {{rtsDisable, false, false, false}, fcNone},
      {{rtsHandshake, true, true, false}, fcCustom},
      {{rtsEnable, false, false, false}, fcCustom},
      {{rtsToggle, false, false, false}, fcCustom},
      {{rtsDisable, true, false, false}, fcCustom},
      {{rtsDisable, false, true, false}, fcCustom},
      {{rtsDisable, false, false, true}, fcCustom},
      {{rtsEnable, false, true, true}, fcCustom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flow_with(c.fields).FlowControl(), c.expected)
        << c.fields.rts << c.fields.cts << c.fields.xon_in << c.fields.xon_out;
  }
}

TEST(ComFlowControl, WritingTheSummarySetsOnlyRtsCtsAndXonXoff) {
  struct Case {
    TFlowControl written;
    FlowFields start, expected;
  };
  const Case cases[] = {
      {fcHardware, {rtsEnable, false, true, true}, {rtsHandshake, true, false, false}},
      {fcSoftware, {rtsHandshake, true, false, false}, {rtsDisable, false, true, true}},
      {fcNone, {rtsToggle, true, true, true}, {rtsDisable, false, false, false}},
      {fcCustom, {rtsToggle, true, false, true}, {rtsToggle, true, false, true}},
  };
  for (const Case& c : cases) {
    TComFlowControl flow = flow_with(c.start);
    // DTR and DSR fields are set away from their defaults so the test can show that the summary
    // write leaves them alone.
    flow.SetControlDTR(dtrHandshake);
    flow.SetOutDSRFlow(true);
    flow.SetDSRSensitivity(true);
    int applied = 0;
    flow.set_on_change([&] { ++applied; });

    flow.SetFlowControl(c.written);
    EXPECT_EQ(flow.ControlRTS(), c.expected.rts) << c.written;
    EXPECT_EQ(flow.OutCTSFlow(), c.expected.cts) << c.written;
    EXPECT_EQ(flow.XonXoffIn(), c.expected.xon_in) << c.written;
    EXPECT_EQ(flow.XonXoffOut(), c.expected.xon_out) << c.written;
    EXPECT_EQ(flow.ControlDTR(), dtrHandshake) << c.written;
    EXPECT_TRUE(flow.OutDSRFlow()) << c.written;
    EXPECT_TRUE(flow.DSRSensitivity()) << c.written;
    // Exactly one callback per write, even when several fields change, and also for fcCustom,
    // whose fields stay as they were.
    EXPECT_EQ(applied, 1) << c.written;
  }
}

TEST(ComSettings, AFieldChangeIsAppliedOnlyWhenTheValueDiffers) {
  TComParity parity;
  int applied = 0;
  parity.set_on_change([&] { ++applied; });
  // Both values equal the defaults, so no callback fires.
  parity.SetBits(prNone);
  parity.SetCheck(false);
  EXPECT_EQ(applied, 0);
  parity.SetBits(prEven);
  parity.SetReplaceChar(0x3F);
  EXPECT_EQ(applied, 2);
}

TEST(ComSettings, AssigningAWholeObjectCopiesEveryFieldAndAppliesOnce) {
  TComTimeouts source;
  source.SetReadInterval(5);
  source.SetReadTotalMultiplier(6);
  source.SetReadTotalConstant(7);
  source.SetWriteTotalMultiplier(8);
  source.SetWriteTotalConstant(9);
  int source_applied = 0;
  source.set_on_change([&] { ++source_applied; });

  TComTimeouts target;
  int target_applied = 0;
  target.set_on_change([&] { ++target_applied; });
  // Assignment copies all five values and fires the target's callback once.
  target = source;
  EXPECT_TRUE(target == source);
  EXPECT_EQ(target_applied, 1);

  // The copy belongs to its own owner: changing it does not reach the source's.
  target.SetReadInterval(1);
  // The target still calls its own callback after assignment.
  EXPECT_EQ(target_applied, 2);
  TComTimeouts detached(source);
  detached.SetReadInterval(2);
  // A copy-constructed object does not carry the source's callback, so changing it leaves
  // source_applied at 0.
  EXPECT_EQ(source_applied, 0);
  EXPECT_EQ(source.ReadInterval(), 5);
}

}  // namespace
}  // namespace hxt
