// Fills a trend store and an event list with a scripted hour of a DX-410 (an earth-fault trip
// at 20 minutes, a resistor-fault trip at 41 minutes, a short loss of communications between)
// through the same detector and sample functions the monitor uses, then shows the Trends page
// and the event list.
//   hxt8120-trends-demo [--shots DIR] [--quit]
// --shots writes DIR/trends-live.png and DIR/event-list.png once the windows are drawn;
// --quit ends the program after that.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "display/event_list.h"
#include "display/trends_page.h"
#include "events/event_detector.h"
#include "events/trend_store.h"
#include "link/status_record.h"
#include "settings/working_settings.h"

namespace {

using hxt::Event;
using hxt::StatusRecord;

struct Script {
  hxt::TrendStore store;
  std::vector<Event> events;
};

// One packet every 250 ms for an hour ending at end_ms.
void play_hour(int64_t end_ms, const hxt::WorkingSettings& settings, Script& out) {
  constexpr int64_t period_ms = 250;
  constexpr int64_t minute = 60 * 1000;
  const int64_t start_ms = end_ms - 60 * minute;
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, 0.6);
  hxt::EventDetector detector;
  detector.connected(start_ms - 500, "ttyUSB0", out.events);

  StatusRecord r;
  r.unit_byte = 0x05;  // DX-410, firmware 5
  r.port_a = 0x3A;     // GF latching, 50 Hz, fail safe, K1 trip
  for (int64_t t = start_ms; t < end_ms; t += period_ms) {
    const double m = static_cast<double>(t - start_ms) / minute;  // minutes into the hour
    // Earth fault builds from 19.5 min, trips at 20, is reset at 22.
    double current = 6 + 1.5 * std::sin(m / 3) + noise(rng);
    if (m > 19.5 && m < 22) current += std::min(1.0, (m - 19.5) / 0.5) * 58;
    // The resistor starts to fail at 40 min (change and voltage rise), trips at 41.5, and is
    // reset at 44.
    double change = 2 * std::sin(m / 5) + noise(rng);
    double voltage = 3 + noise(rng) / 2;
    if (m > 40 && m < 44) {
      const double rise = std::min(1.0, (m - 40) / 1.5);
      change += 420 * rise;
      voltage += 35 * rise;
    }
    r.ngr_current = std::clamp(static_cast<int32_t>(std::lround(current)), 0, 255);
    r.ngr_voltage = std::clamp(static_cast<int32_t>(std::lround(voltage)), 0, 255);
    r.ngr_change = static_cast<int32_t>(std::lround(change));
    r.trip_status = (m >= 20 && m < 22 ? 0x01 : 0) | (m >= 41.5 && m < 44 ? 0x02 : 0);
    r.setpoint_status = (m > 19.8 && m < 22 ? 0x01 : 0) | (m > 41 && m < 44 ? 0x02 : 0);
    // Fail-safe K1 drops on a trip; K2 follows the GF LED, K3 the RF LED.
    r.port_h = 0x20 | (r.trip_status ? 0 : 0x08) | (r.trip_status & 1 ? 0x04 : 0) |
               (r.trip_status & 2 ? 0x02 : 0);
    // Ten seconds of silence at 30 minutes.
    if (m >= 30 && m < 30 + 10.0 / 60) {
      if (m < 30 + 0.3 / 60) {
        detector.communications_lost(t + 3000, 3, out.events);
        out.store.mark_gap(t + 3000);
      }
      continue;
    }
    detector.packet(t, r, out.events);
    out.store.append(hxt::make_trend_sample(t, r, settings));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString shots;
  bool quit = false;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--shots") && i + 1 < args.size()) shots = args[++i];
    if (args[i] == QLatin1String("--quit")) quit = true;
  }

  hxt::WorkingSettings settings;
  settings.ct_selected = true;
  settings.ct_series = 1;  // KT-RG40-Q, 30 A full scale
  settings.voltage_selected = true;
  settings.voltage = 5;  // 200 V, 100 K sensing resistor: x 5
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  Script script;
  play_hour(now, settings, script);

  hxt::TrendsPage trends;
  trends.setWindowTitle(QStringLiteral("HXT-8120: Trends"));
  trends.set_units({0, settings.ct_selected, settings.voltage_selected});
  trends.set_source(script.store, script.events);
  trends.set_span(hxt::TrendSpan::OneHour);
  trends.resize(1280, 760);
  trends.show();
  trends.refresh(now);

  hxt::EventList list;
  list.setWindowTitle(QStringLiteral("HXT-8120: Events"));
  list.set_events(script.events);
  list.resize(900, 520);
  list.move(60, 80);
  list.show();
  QObject::connect(&list, &hxt::EventList::event_activated, &trends, [&trends](int64_t t) {
    trends.show_range(t - 5 * 60 * 1000, t + 5 * 60 * 1000);
  });

  if (!shots.isEmpty()) {
    QTimer::singleShot(1500, &app, [&] {
      QDir().mkpath(shots);
      const bool ok = trends.grab().save(shots + QStringLiteral("/trends-live.png")) &&
                      list.grab().save(shots + QStringLiteral("/event-list.png"));
      std::fprintf(stderr, ok ? "screenshots written to %s\n" : "cannot write to %s\n",
                   qPrintable(shots));
      if (quit) QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
