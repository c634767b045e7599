/*
 * Runs the relay link without a window. The constructor builds the monitor from the datalog
 * settings, optionally wires an MQTT publisher to it, forces the unit identity when the options
 * name one, and turns the monitor's and reconnector's signals into journal lines. start logs,
 * starts publishing and hands the port to the reconnector; stop, also run by the destructor, stops
 * the reconnector, the link and then the publisher.
 */
#include "logger/headless_logger.h"

#include "logger/journal.h"

namespace hxt {

// monitor_ is built from settings_ and reconnector_ from monitor_, so these members must stay
// declared in this order.
HeadlessLogger::HeadlessLogger(const LoggerOptions& options, std::optional<MqttOptions> mqtt)
    : options_(options), settings_(options.datalog), monitor_(settings_), reconnector_(monitor_) {
  if (mqtt) {
    publisher_ = std::make_unique<Publisher>(std::move(*mqtt));
    publishing_ =
        std::make_unique<LinkPublishing>(monitor_, *publisher_, settings_, options_.mqtt_every);
    connect(publisher_.get(), &Publisher::status_changed, this, [](const QString& text) {
      journal(JournalLevel::Notice, QStringLiteral("MQTT: ") + text);
    });
  }
  monitor_.set_unattended(true);
  // Without a unit_variant option the monitor keeps its own reading of the unit; with one, variant
  // and model flag are both forced while the firmware version stays 0.
  if (options_.unit_variant) {
    UnitIdentity unit;
    unit.unit_variant = *options_.unit_variant;
    unit.model_flag = options_.unit_model_flag;
    monitor_.set_unit_override(unit);
  }
  report_messages();
}

HeadlessLogger::~HeadlessLogger() {
  stop();
}

void HeadlessLogger::report_messages() {
  connect(&monitor_, &LinkMonitor::link_connected, this, [](const QString& port) {
    journal(JournalLevel::Notice, QStringLiteral("opened %1, synchronising").arg(port));
  });
  connect(&monitor_, &LinkMonitor::net_status_changed, this, [this](NetStatus status) {
    // Only transitions are logged: the first Online after any other state, and a fall from Online
    // to Connecting; repeated states stay quiet.
    static NetStatus last = NetStatus::Offline;
    if (status == NetStatus::Online && last != NetStatus::Online) {
      journal(JournalLevel::Notice, QStringLiteral("receiving packets from %1").arg(options_.port));
    } else if (status == NetStatus::Connecting && last == NetStatus::Online) {
      journal(JournalLevel::Warning,
              QStringLiteral("no packets from %1 for 3 s").arg(options_.port));
    }
    last = status;
  });
  connect(&monitor_, &LinkMonitor::link_lost, this, [this](const QString& reason) {
    journal(JournalLevel::Warning,
            QStringLiteral("lost %1: %2; datalog closed").arg(options_.port, reason));
  });
  connect(&monitor_, &LinkMonitor::connect_failed, this, [this](const QString& reason) {
    journal(JournalLevel::Warning, QStringLiteral("cannot open %1: %2; will try again")
                                       .arg(options_.port, QString(reason).replace('\n', ' ')));
  });
  connect(&reconnector_, &Reconnector::retrying, this, [](const QString& port, int waited_ms) {
    // waited_ms is shown in seconds, 2500 giving "2.5 s".
    journal(JournalLevel::Info,
            QStringLiteral("trying %1 again after %2 s").arg(port).arg(waited_ms / 1000.0));
  });
  connect(&monitor_, &LinkMonitor::datalog_failed, this, [](const QString& reason) {
    journal(JournalLevel::Error, QStringLiteral("cannot write the datalog: %1; retrying with "
                                                "each packet")
                                     .arg(reason));
  });
  connect(&monitor_, &LinkMonitor::datalog_recovered, this,
          [] { journal(JournalLevel::Notice, QStringLiteral("the datalog is written again")); });
  connect(&monitor_, &LinkMonitor::hint_changed, this, [](const QString& hint) {
    if (!hint.isEmpty()) journal(JournalLevel::Warning, hint);
  });
  connect(&monitor_, &LinkMonitor::message_raised, this, [](const MonitorMessage& message) {
    journal(JournalLevel::Warning, message.caption + QStringLiteral(": ") + message.text);
  });
}

void HeadlessLogger::start() {
  journal(JournalLevel::Info, QStringLiteral("hxt8120-logger %1 watching %2")
                                  .arg(QStringLiteral(HXT_VERSION), options_.port));
  // A publisher that fails to start is only reported; the link still comes up.
  if (publisher_ && !publisher_->start()) {
    journal(JournalLevel::Error, QStringLiteral("MQTT: ") + publisher_->status_text());
  }
  reconnector_.keep_up(options_.port.toStdString());
}

void HeadlessLogger::stop() {
  // Returns at once when neither the reconnector nor the link is active, so a second stop, such as
  // the destructor's after an explicit one, writes no second "stopped".
  if (!reconnector_.active() && !monitor_.link_enabled()) return;
  reconnector_.stop();
  monitor_.Go_Offline();
  // After the link's last event, so that the broker has it before "offline".
  if (publisher_) publisher_->stop();
  journal(JournalLevel::Notice, QStringLiteral("stopped"));
}

}  // namespace hxt
