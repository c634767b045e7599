/*
 * Turns the logger's command line, and an optional INI file, into a refusal with exit code 2, a
 * text to print (help or version), or a LoggerOptions. parse_logger_options declares every option
 * and answers help and version first. It then reads each value through OptionSource, where the
 * command line wins over the file, and checks it: the device must exist, the variant and groups
 * must be known, counts must be at least 1, and the datalog folder must be writable.
 */
#include "logger/logger_options.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

#include <unistd.h>

#include <array>
#include <string_view>

#include "link/port_entry.h"

namespace hxt {

namespace {

// Exit status of every refusal.
constexpr int usage_error = 2;

struct Variant {
  const char* name;
  int32_t unit_variant;
  bool model_flag;
};
// Maps each variant name to the unit identity forced on the monitor; dx410 and mrx7410 share
// variant 0 and differ only in the model flag.
constexpr std::array<Variant, 4> variants{
    {{"dx410", 0, false}, {"dx410hv", 1, false}, {"dx410au", 2, false}, {"mrx7410", 0, true}}};

struct Group {
  const char* name;
  bool WorkingSettings::*flag;
};
// Each group reaches a save flag of WorkingSettings through a member pointer, so one loop can
// clear or set any of them.
constexpr std::array<Group, 7> groups{{{"main", &WorkingSettings::save_main},
                                       {"network", &WorkingSettings::save_network},
                                       {"trip", &WorkingSettings::save_tripstat},
                                       {"setpoint", &WorkingSettings::save_setpointstat},
                                       {"porta", &WorkingSettings::save_portA},
                                       {"portg", &WorkingSettings::save_portG},
                                       {"porth", &WorkingSettings::save_portH}}};

QString group_names() {
  QStringList names;
  for (const Group& g : groups) names << QString::fromLatin1(g.name);
  return names.join(',');
}

// The value of an option: the command line first, then the configuration file.
class OptionSource {
 public:
  OptionSource(const QCommandLineParser& parser, const QSettings* config)
      : parser_(parser), config_(config) {}

  // True when the option is on the command line or the key is present in the file, even with an
  // empty value.
  bool has(const QString& name) const {
    return parser_.isSet(name) || (config_ != nullptr && config_->contains(name));
  }
  QString value(const QString& name) const {
    if (parser_.isSet(name)) return parser_.value(name);
    if (config_ == nullptr) return {};
    // An INI value with commas reads as a list.
    const QVariant v = config_->value(name);
    // groups=main,trip in the file thus comes back as the text "main,trip".
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
  }
  // On the command line a flag is on just by being present; in the file only 1, true, yes or on
  // (any case) turn it on, so no-log=0 leaves logging enabled.
  bool flag(const QString& name) const {
    if (parser_.isSet(name)) return true;
    if (config_ == nullptr || !config_->contains(name)) return false;
    const QString v = config_->value(name).toString().toLower();
    return v == "1" || v == "true" || v == "yes" || v == "on";
  }

 private:
  const QCommandLineParser& parser_;
  const QSettings* config_;
};

StartRefusal refuse(const QString& message) {
  return StartRefusal{QStringLiteral("hxt8120-logger: ") + message, usage_error};
}

// Accepts only whole numbers of at least 1: "0", "-3", "2.5" and "abc" all give no value.
std::optional<int> positive(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok && n >= 1 ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

LoggerStart parse_logger_options(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Logs the status packets of a DX-410, DX-410HV, DX-410AU or MRX-7410 relay to a dated "
      "datalog and publishes them to an MQTT broker, without a window."));
  const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
  const QCommandLineOption port("port", QStringLiteral("The relay's serial device (required)."),
                                QStringLiteral("DEVICE"));
  const QCommandLineOption unit(
      "unit-variant",
      QStringLiteral("auto (from the packets), dx410, dx410hv, dx410au or mrx7410."),
      QStringLiteral("VARIANT"), QStringLiteral("auto"));
  const QCommandLineOption log_base("log-base",
                                    QStringLiteral("The datalog base name; each day's file is "
                                                   "BASE_MMDD.txt."),
                                    QStringLiteral("PATH"));
  const QCommandLineOption save_rate(
      "save-rate", QStringLiteral("Log every N-th packet (default 1)."), QStringLiteral("N"));
  const QCommandLineOption group_option(
      "groups", QStringLiteral("Column groups to log (default all): ") + group_names() + ".",
      QStringLiteral("LIST"));
  const QCommandLineOption no_log("no-log", QStringLiteral("Write no datalog."));
  const QCommandLineOption mqtt("mqtt", QStringLiteral("Publish to this broker."),
                                QStringLiteral("mqtt://HOST:PORT"));
  const QCommandLineOption mqtt_topic("mqtt-topic",
                                      QStringLiteral("Topic prefix (default "
                                                     "hxt8120/<hostname>/<port name>)."),
                                      QStringLiteral("PREFIX"));
  const QCommandLineOption mqtt_every(
      "mqtt-every", QStringLiteral("Publish every N-th accepted packet (default 1)."),
      QStringLiteral("N"));
  const QCommandLineOption mqtt_qos("mqtt-qos",
                                    QStringLiteral("QoS of the state messages (default 0)."),
                                    QStringLiteral("0|1|2"));
  const QCommandLineOption mqtt_client_id("mqtt-client-id", QStringLiteral("MQTT client id."),
                                          QStringLiteral("ID"));
  const QCommandLineOption mqtt_cafile(
      "mqtt-cafile", QStringLiteral("CA certificates for mqtts://."), QStringLiteral("FILE"));
  const QCommandLineOption mqtt_credentials(
      "mqtt-credentials",
      QStringLiteral("A file holding the user name and the password, one per line."),
      QStringLiteral("FILE"));
  const QCommandLineOption config(
      "config", QStringLiteral("Read the same options from an INI file (keys without --)."),
      QStringLiteral("FILE"));
  parser.addOptions({help, version, port, unit, log_base, save_rate, group_option, no_log, mqtt,
                     mqtt_topic, mqtt_every, mqtt_qos, mqtt_client_id, mqtt_cafile,
                     mqtt_credentials, config});

  // parse fails on unknown options and on options missing their value.
  if (!parser.parse(arguments)) return refuse(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }
  // Help and version are answered before the configuration file is read, so they work without a
  // port.
  if (parser.isSet(help)) return InformationOnly{parser.helpText()};
  if (parser.isSet(version)) {
    return InformationOnly{QStringLiteral("hxt8120-logger %1\n").arg(QStringLiteral(HXT_VERSION))};
  }

  // A readable regular file is required before QSettings parses it, and a format error in it
  // refuses the start.
  std::optional<QSettings> file;
  if (parser.isSet(config)) {
    const QString path = parser.value(config);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
      return refuse(QStringLiteral("cannot read the configuration file %1").arg(path));
    }
    file.emplace(path, QSettings::IniFormat);
    if (file->status() != QSettings::NoError) {
      return refuse(QStringLiteral("the configuration file %1 is damaged").arg(path));
    }
  }
  const OptionSource source(parser, file ? &*file : nullptr);

  LoggerOptions options;
  options.port = source.value("port");
  if (options.port.isEmpty()) return refuse(QStringLiteral("--port DEVICE is required"));
  // Only the existence of the path from port_device_path is tested; the device is not opened here,
  // so a port held by another program still passes.
  const std::string device = port_device_path(options.port.toStdString());
  if (::access(device.c_str(), F_OK) != 0) {
    return refuse(
        QStringLiteral("the device %1 does not exist").arg(QString::fromStdString(device)));
  }

  // Compared in lower case, so DX410HV is accepted; "auto", the default, leaves unit_variant empty
  // so the unit is taken from the packets.
  const QString variant =
      source.has("unit-variant") ? source.value("unit-variant").toLower() : QStringLiteral("auto");
  if (variant != "auto") {
    bool known = false;
    for (const Variant& v : variants) {
      if (variant == QLatin1String(v.name)) {
        options.unit_variant = v.unit_variant;
        options.unit_model_flag = v.model_flag;
        known = true;
      }
    }
    if (!known) return refuse(QStringLiteral("unknown unit variant '%1'").arg(variant));
  }

  WorkingSettings& log = options.datalog;
  log.datalog_enable = !source.flag("no-log");
  log.save_rate = 1;
  if (source.has("save-rate")) {
    const auto n = positive(source.value("save-rate"));
    if (!n) return refuse(QStringLiteral("--save-rate needs a whole number of at least 1"));
    log.save_rate = *n;
  }
  if (source.has("groups")) {
    // A groups list replaces the defaults: every group is cleared, then each listed name, trimmed
    // and lowered, is set, so "Main, trip" turns on main and trip only, and an empty list leaves
    // all groups off.
    for (const Group& g : groups) log.*g.flag = false;
    for (const QString& name : source.value("groups").split(',', Qt::SkipEmptyParts)) {
      bool known = false;
      for (const Group& g : groups) {
        if (name.trimmed().toLower() == QLatin1String(g.name)) {
          log.*g.flag = true;
          known = true;
        }
      }
      if (!known) {
        return refuse(QStringLiteral("unknown group '%1' (known: %2)").arg(name, group_names()));
      }
    }
  }
  // The base path is checked only when logging is on; the folder of BASE, taken from the working
  // directory when BASE is relative, must exist and allow creating files (write and search).
  if (log.datalog_enable) {
    if (!source.has("log-base"))
      return refuse(QStringLiteral("--log-base PATH is required, or --no-log"));
    const QString base = source.value("log-base");
    log.FileName = base.toStdString();
    const QFileInfo folder(QFileInfo(base).absolutePath());
    if (!folder.isDir() ||
        ::access(folder.filePath().toLocal8Bit().constData(), W_OK | X_OK) != 0) {
      return refuse(QStringLiteral("cannot write datalog files in %1").arg(folder.filePath()));
    }
  }

  // MQTT values are copied as text with no checks here; an absent key leaves an empty string.
  options.mqtt_url = source.value("mqtt");
  options.mqtt_topic = source.value("mqtt-topic");
  options.mqtt_client_id = source.value("mqtt-client-id");
  options.mqtt_cafile = source.value("mqtt-cafile");
  options.mqtt_credentials = source.value("mqtt-credentials");
  if (source.has("mqtt-every")) {
    const auto n = positive(source.value("mqtt-every"));
    if (!n) return refuse(QStringLiteral("--mqtt-every needs a whole number of at least 1"));
    options.mqtt_every = *n;
  }
  if (source.has("mqtt-qos")) {
    const QString q = source.value("mqtt-qos");
    // Exact text match, so " 1" or "01" are refused.
    if (q != "0" && q != "1" && q != "2") return refuse(QStringLiteral("--mqtt-qos is 0, 1 or 2"));
    options.mqtt_qos = q.toInt();
  }
  return options;
}

}  // namespace hxt
