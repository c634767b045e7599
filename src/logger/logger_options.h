#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

#include "settings/working_settings.h"

namespace hxt {

// What hxt8120-logger was asked to do, from its command line and its configuration file.
struct LoggerOptions {
  QString port;                         // a device under /dev, or a path
  std::optional<int32_t> unit_variant;  // none: from the packets
  bool unit_model_flag = false;         // with a forced variant: the MRX-7410
  WorkingSettings datalog;              // FileName, datalog_enable, save_rate, the groups
  QString mqtt_url;                     // empty: no publishing
  QString mqtt_topic;
  int mqtt_every = 1;
  int mqtt_qos = 0;
  QString mqtt_client_id;
  QString mqtt_cafile;
  QString mqtt_credentials;
};

// Why the logger will not start, as one line for standard error, and its exit code.
struct StartRefusal {
  QString message;
  int exit_code = 2;
};

// --help and --version: the text to print on standard output, exit code 0.
struct InformationOnly {
  QString text;
};

using LoggerStart = std::variant<LoggerOptions, StartRefusal, InformationOnly>;

// Parses the arguments (argv[0] first) and, with --config, the INI file they name; an option
// on the command line wins over the same key in the file. Checks what can be checked before
// running: the device exists, the datalog folder can be written.
LoggerStart parse_logger_options(const QStringList& arguments);

}  // namespace hxt
