// Redraw of the Trends page's 24-hour view over a day of data at 4 packets a second, rendered
// offscreen into an image as the screen would get it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "display/trends_page.h"
#include "events/trend_store.h"

namespace {

constexpr int64_t start_ms = 1'780'000'000'000;
constexpr int64_t day_ms = 24LL * 3600 * 1000;

void BM_Redraw24hView(benchmark::State& state) {
  hxt::TrendStore store;
  for (int64_t t = start_ms, i = 0; t < start_ms + day_ms; t += 250, ++i) {
    const float v = static_cast<float>(i % 97);
    store.append({t, {v, v / 3, v - 40, v * 0.3f, v * 10}});
  }
  std::vector<hxt::Event> events;
  for (int k = 0; k < 40; ++k) {
    events.push_back({start_ms + k * day_ms / 40, "DX-410", hxt::EventKind::Trip, k % 2 == 0,
                      k % 2 == 0 ? "Ground Fault trip set" : "Ground Fault trip cleared"});
  }
  hxt::TrendsPage page;
  page.resize(1280, 760);
  page.set_source(store, events);
  page.set_span(hxt::TrendSpan::Day);
  page.show();
  QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    page.refresh(start_ms + day_ms);  // query the store and hand the points to the charts
    QPainter painter(&image);
    page.render(&painter);
  }
  state.counters["points"] = static_cast<double>(page.shown().points.size());
}
BENCHMARK(BM_Redraw24hView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
