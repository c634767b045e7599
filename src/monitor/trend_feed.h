#pragma once

#include <QObject>

#include <functional>

#include "events/trend_recorder.h"
#include "settings/working_settings.h"

namespace hxt {

class LinkMonitor;

// Feeds a running link's packets and link events to the trend store and the event detector,
// and keeps the events file beside the datalog while the datalog is on.
class TrendFeed : public QObject {
  Q_OBJECT

 public:
  TrendFeed(LinkMonitor& monitor, const WorkingSettings& settings,
            EventsFile::FailureReport on_file_failure = {});

  const TrendRecorder& recorder() const { return recorder_; }
  TrendRecorder& recorder() { return recorder_; }

 private:
  const WorkingSettings& settings_;
  TrendRecorder recorder_;
};

}  // namespace hxt
