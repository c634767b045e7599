// hxt8120-logger: the monitor without a window, for a service that logs one relay for weeks.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSysInfo>

#include <fcntl.h>

#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "logger/headless_logger.h"
#include "logger/journal.h"
#include "logger/logger_options.h"
#include "publish/mqtt_options.h"

namespace {

// The self-pipe: the signal handler writes to the write end and the event loop reads the read end;
// both stay -1 until pipe2 succeeds.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
  // Only one write(), which is async-signal-safe; the byte's value is never read. With O_NONBLOCK
  // a full pipe fails the write instead of blocking the handler.
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("hxt8120-logger"));
  // Help, version and refusals return before any signal handling or port is set up.
  const hxt::LoggerStart start = hxt::parse_logger_options(QCoreApplication::arguments());
  if (const auto* info = std::get_if<hxt::InformationOnly>(&start)) {
    std::fputs(info->text.toUtf8().constData(), stdout);
    return 0;
  }
  if (const auto* refusal = std::get_if<hxt::StartRefusal>(&start)) {
    std::fprintf(stderr, "%s\n", refusal->message.toUtf8().constData());
    return refusal->exit_code;
  }

  // SIGTERM and SIGINT end the event loop, so the link goes offline between two packets.
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  // Fires in the event loop when a byte is waiting; the slot drains one byte and makes exec()
  // return.
  QSocketNotifier stop_notifier(stop_pipe[0], QSocketNotifier::Read);
  QObject::connect(&stop_notifier, &QSocketNotifier::activated, &app, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(stop_pipe[0], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  // No other signals are blocked while the handler runs.
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  // After the two early returns only LoggerOptions remains, so std::get cannot throw here.
  const auto& options = std::get<hxt::LoggerOptions>(start);
  std::optional<hxt::MqttOptions> mqtt;
  if (!options.mqtt_url.isEmpty()) {
    hxt::MqttOptionTexts texts;
    texts.url = options.mqtt_url.toStdString();
    texts.client_id = options.mqtt_client_id.toStdString();
    texts.ca_file = options.mqtt_cafile.toStdString();
    texts.credentials_file = options.mqtt_credentials.toStdString();
    // parse_mqtt_options works from texts, so the QoS number goes in as text.
    texts.state_qos = std::to_string(options.mqtt_qos);
    texts.topic_prefix = options.mqtt_topic.toStdString();
    const auto parsed = hxt::parse_mqtt_options(texts, QSysInfo::machineHostName().toStdString(),
                                                options.port.toStdString());
    if (!parsed.ok()) {
      std::fprintf(stderr, "hxt8120-logger: %s\n", parsed.error.c_str());
      // The same exit code as a StartRefusal by default.
      return 2;
    }
    mqtt = parsed.value;
  }
  hxt::HeadlessLogger logger(options, std::move(mqtt));
  logger.start();
  const int code = QCoreApplication::exec();
  // Runs after a stop signal ended exec(), while the application object still exists.
  logger.stop();
  return code;
}
