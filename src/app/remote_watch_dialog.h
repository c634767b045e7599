#pragma once

#include <QDialog>

#include <optional>

#include "publish/mqtt_options.h"
#include "settings/working_settings.h"

class QCheckBox;
class QColor;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hxt {

// File > Watch Remote Relay: the broker and the topic prefix of a monitor elsewhere, and
// whether its packets go into this machine's datalog. OK takes them only once both read
// correctly; what is wrong is said under the fields and the dialog stays open.
class TRemoteWatchF : public QDialog {
  Q_OBJECT

 public:
  TRemoteWatchF(QWidget* owner, WorkingSettings& settings, const QColor& background);

  // After OK: where to watch.
  const MqttOptions& options() const { return options_; }

 private:
  void OKButtonClick();

  WorkingSettings& settings_;
  MqttOptions options_;
  QLineEdit* url_E;
  QLineEdit* topic_E;
  QCheckBox* datalog_CB;
  QLabel* error_L;
  QPushButton* OKButton;
  QPushButton* CancelButton;
};

// "hxt8120/<hostname>/<port name>", as the logger on this machine publishes that port.
QString default_watch_topic(const WorkingSettings& settings);

// Shows the dialog modally; OK stores the three values in the settings and gives the options.
std::optional<MqttOptions> run_remote_watch_dialog(QWidget* owner, WorkingSettings& settings,
                                                   const QColor& background);

}  // namespace hxt
