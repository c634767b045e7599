/*
 * Feeds one link session into TrendRecorder and checks that its events reach the set_on_events
 * callback, events() and the events file alike. The test also checks that every packet, changed or
 * not, becomes a trend sample in store(). A second test checks that each way the data can end, a
 * communications loss, a disconnect or a new connect, breaks the trend line between the samples
 * before it and after it.
 */
#include "events/trend_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace hxt {
namespace {

namespace fs = std::filesystem;

using test::read_file;

TEST(TrendRecorder, OneLinkSessionFillsTheStoreTheListAndTheFile) {
  std::string pattern = (fs::temp_directory_path() / "hxt-recorder-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so it needs the string's own writable buffer.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string path = events_file_name(pattern + "/HXT8120");
  std::vector<std::string> failures;
  TrendRecorder recorder(path, [&failures](const std::string& m) { failures.push_back(m); });
  std::vector<std::string> batches;
  int trips = 0;
  recorder.set_on_events([&](std::span<const Event> added) {
    for (const Event& e : added) {
      batches.push_back(e.text);
      // Only "Ground Fault trip set" reports a new trip here, so trips ends at 1.
      if (reports_new_trip(e)) ++trips;
    }
  });

  WorkingSettings settings;
  StatusRecord r;
  r.unit_byte = 0x05;
  r.port_h = 0x20;
  const int64_t t0 = 1'780'000'000'000;
  recorder.connected(t0, "ttyUSB0");
  recorder.packet(t0 + 250, r, settings);
  r.trip_status = 0x01;
  r.ngr_current = 70;
  recorder.packet(t0 + 500, r, settings);
  recorder.packet(t0 + 750, r, settings);  // no change: no event
  recorder.communications_lost(t0 + 3750, 3);
  recorder.disconnected(t0 + 4000);

  const std::vector<std::string> expected = {
      "Connected to ttyUSB0", "Data from DX-410, Firmware Version: 5", "Ground Fault trip set",
      "Communications lost (3 s)", "Disconnected from ttyUSB0"};
  EXPECT_EQ(batches, expected);
  EXPECT_EQ(trips, 1);
  ASSERT_EQ(recorder.events().size(), expected.size());
  // The unchanged packet at t0 + 750 adds no event but still adds a sample, three in all.
  EXPECT_EQ(recorder.store().sample_count(), 3u);
  // Channel 0 holds ngr_current, so the last bucket's maximum is the 70 set before the second
  // packet.
  EXPECT_EQ(recorder.store().query(t0, t0 + 1000, 10).points.back().max[0], 70);
  const std::string text = read_file(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);  // the header and five events
  EXPECT_NE(text.find("\tDX-410\tTrip\tGround Fault trip set\r\n"), std::string::npos);
  EXPECT_TRUE(failures.empty());
  fs::remove_all(pattern);
}

// Whatever ends the data, a communications loss, a disconnect or a connect the link never said
// goodbye before, the line does not join across it.
TEST(TrendRecorder, EveryEndOfTheDataBreaksTheTrendLine) {
  const int64_t t0 = 1'780'000'000'000;
  WorkingSettings settings;
  StatusRecord r;
  r.unit_byte = 0x05;
  const std::function<void(TrendRecorder&, int64_t)> ends[] = {
      [](TrendRecorder& rec, int64_t t) { rec.communications_lost(t, 3); },
      [](TrendRecorder& rec, int64_t t) { rec.disconnected(t); },
      [](TrendRecorder& rec, int64_t t) { rec.connected(t, "ttyUSB1"); },
  };
  // Each end gets a fresh recorder: four samples, the end at t0 + 4000, then four more; break
  // index 4 means the fifth point starts a new line.
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    TrendRecorder recorder;
    recorder.connected(t0, "ttyUSB0");
    for (int k = 1; k <= 4; ++k) recorder.packet(t0 + k * 250, r, settings);
    ends[i](recorder, t0 + 4000);
    for (int k = 0; k < 4; ++k) recorder.packet(t0 + 9000 + k * 250, r, settings);
    const TrendView view = recorder.store().query(t0, t0 + 20'000, 100);
    ASSERT_EQ(view.points.size(), 8u) << i;
    EXPECT_EQ(view.breaks, std::vector<std::size_t>{4}) << i;
  }
}

}  // namespace
}  // namespace hxt
