/*
 * Builds the dialog that asks where a remote monitor publishes: the broker URL, the topic prefix,
 * and whether to write a local datalog. Each field is filled from the settings or from defaults.
 * OK parses both fields, and only on success fills the options and writes the three values back to
 * the settings. A parse error shows in red under the fields, and focus moves to the field at
 * fault. run_remote_watch_dialog runs the dialog modally and returns the options only after OK.
 */
#include "app/remote_watch_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "controls/dialog_parts.h"
#include "display/field_style.h"
#include "link/port_entry.h"

namespace hxt {

namespace {

constexpr const char* default_url = "mqtt://localhost:1883";

}  // namespace

QString default_watch_topic(const WorkingSettings& settings) {
  // The default prefix comes from default_topic_prefix, given this machine's host name and the
  // name of the port in the settings.
  return QString::fromStdString(default_topic_prefix(QSysInfo::machineHostName().toStdString(),
                                                     port_entry_name(settings.port)));
}

TRemoteWatchF::TRemoteWatchF(QWidget* owner, WorkingSettings& settings, const QColor& background)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      url_E(new QLineEdit(this)),
      topic_E(new QLineEdit(this)),
      datalog_CB(new QCheckBox(QStringLiteral("&Write the datalog while watching"), this)),
      error_L(new QLabel(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)) {
  dress_dialog(this, "RemoteWatchF", QStringLiteral("Watch Remote Relay"), background);

  set_object_names({{url_E, "url_E"},
                    {topic_E, "topic_E"},
                    {datalog_CB, "datalog_CB"},
                    {error_L, "error_L"},
                    {OKButton, "OKButton"},
                    {CancelButton, "CancelButton"}});

  // Empty stored values fall back to defaults: the local broker URL, and the topic for this host's
  // port.
  url_E->setText(settings.remote_url.empty() ? QString::fromLatin1(default_url)
                                             : QString::fromStdString(settings.remote_url));
  url_E->setPlaceholderText(QStringLiteral("mqtt://host:port or mqtts://host:port"));
  url_E->setMinimumWidth(320);
  topic_E->setText(settings.remote_topic.empty() ? default_watch_topic(settings)
                                                 : QString::fromStdString(settings.remote_topic));
  datalog_CB->setChecked(settings.remote_datalog);
  error_L->setWordWrap(true);
  error_L->setStyleSheet(QStringLiteral("color: #b00000"));
  error_L->hide();

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("&Broker:"), url_E);
  fields->addRow(QStringLiteral("&Topic prefix:"), topic_E);
  QHBoxLayout* buttons = ok_cancel_row(OKButton, CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addLayout(fields);
  layout->addWidget(datalog_CB);
  layout->addWidget(error_L);
  layout->addLayout(buttons);
  // With a fixed-size constraint the dialog grows when the error label appears, and the user
  // cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKButton, &QPushButton::clicked, this, &TRemoteWatchF::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TRemoteWatchF::OKButtonClick() {
  const std::string url = url_E->text().trimmed().toStdString();
  const std::string topic = topic_E->text().trimmed().toStdString();
  const Parsed<MqttEndpoint> endpoint = parse_mqtt_url(url);
  const Parsed<std::string> prefix = parse_topic_prefix(topic);
  // The URL's error is reported first; the topic's error is used only when the URL parsed.
  const std::string& error = !endpoint.ok() ? endpoint.error : prefix.error;
  if (!error.empty()) {
    error_L->setText(QString::fromStdString(error));
    error_L->show();
    (endpoint.ok() ? topic_E : url_E)->setFocus();
    return;
  }
  options_.endpoint = endpoint.value;
  options_.topic_prefix = prefix.value;
  // The settings keep the trimmed text as typed, not the parsed values.
  settings_.remote_url = url;
  settings_.remote_topic = topic;
  settings_.remote_datalog = datalog_CB->isChecked();
  accept();
}

std::optional<MqttOptions> run_remote_watch_dialog(QWidget* owner, WorkingSettings& settings,
                                                   const QColor& background) {
  // Guarded like every modal box: the window may go while the dialog runs its own event loop.
  QPointer<TRemoteWatchF> dialog = new TRemoteWatchF(owner, settings, background);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  std::optional<MqttOptions> options;
  // The pointer is checked because the dialog may have gone with its owner during exec; the
  // options are copied before the delete.
  if (dialog && accepted) options = dialog->options();
  delete dialog.data();
  return options;
}

}  // namespace hxt
