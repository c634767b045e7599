#pragma once

#include <QString>
#include <string>

#include "settings/preferences.h"

namespace hxt {

// The per-user store of the preferences: group "Preferences" of the "Norvane"/"HXT8120" settings
// file, every value a string. Each call opens the store afresh, so nothing is held between start
// and exit.
class PreferencesStore {
 public:
  // True when the store holds nothing under "Preferences". Creates nothing.
  bool first_start();

  // Reads every value; missing ones, ones stored with another type than a string and integers
  // that do not parse take their read defaults. Never fails.
  void load(PreferencesRecord& record);

  // True when first_start() or load() found the settings file broken (lines that could not be
  // read) since the last successful save; what could be read was used, and the next save writes
  // a clean file.
  bool damaged() const { return damaged_; }

  // Writes the factory defaults. False when the file could not be written.
  bool reset();

  // Replaces the stored values by the record's. False when the file could not be written; the
  // previous file then stays as it was.
  bool save(const PreferencesRecord& record);

  // Where the values live ($XDG_CONFIG_HOME/Norvane/HXT8120.conf on Linux).
  QString file_name() const;

 private:
  bool damaged_ = false;
};

// The folder the datalog goes to unless the user picks another: the user's documents folder
// ($XDG_DOCUMENTS_DIR, else ~/Documents), made when it is missing so that the first datalog
// can be written. Empty when there is no such folder and it cannot be made.
QString default_datalog_folder();

// The factory datalog base name: "HXT8120" in `datalog_folder`.
std::string local_factory_file_name(const QString& datalog_folder = default_datalog_folder());

}  // namespace hxt
