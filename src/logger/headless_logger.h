#pragma once

#include <QObject>

#include <memory>

#include "logger/logger_options.h"
#include "monitor/link_monitor.h"
#include "monitor/reconnector.h"
#include "publish/link_publishing.h"
#include "publish/publisher.h"

namespace hxt {

// The monitor without a window: the link to one relay kept up forever, its datalog, and its
// state changes told to the journal.
class HeadlessLogger : public QObject {
  Q_OBJECT

 public:
  // With publishing when mqtt has a value (parsed from the options).
  HeadlessLogger(const LoggerOptions& options, std::optional<MqttOptions> mqtt);
  ~HeadlessLogger() override;

  void start();
  // A clean stop: the link offline (every line already written is whole).
  void stop();

  const LinkMonitor& monitor() const { return monitor_; }

 private:
  void report_messages();

  LoggerOptions options_;
  WorkingSettings settings_;
  LinkMonitor monitor_;
  Reconnector reconnector_;
  std::unique_ptr<Publisher> publisher_;
  std::unique_ptr<LinkPublishing> publishing_;
};

}  // namespace hxt
