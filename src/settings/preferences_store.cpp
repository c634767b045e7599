#include "settings/preferences_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace hxt {

namespace {

const QString group = QStringLiteral("Preferences");

// The user's settings file, worked out without QSettings: constructing one already reads the file.
QString store_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Norvane/HXT8120.conf");
}

// What is at the settings path. QSettings would block for ever reading a FIFO and would read a
// device, so only a regular file (or a link to one) is handed to it; anything else but a folder
// counts as damaged and is left alone. A folder holds no values and cannot be written, as
// QSettings finds out by itself.
enum class StoreFile { usable, folder, unusable };

StoreFile store_file(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st;
  if (::stat(name.constData(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return StoreFile::usable;
    return S_ISDIR(st.st_mode) ? StoreFile::folder : StoreFile::unusable;
  }
  // Missing is fine, but not a dangling link: writing would create the file where it points.
  return errno == ENOENT && ::lstat(name.constData(), &st) != 0 ? StoreFile::usable
                                                                : StoreFile::unusable;
}

std::unique_ptr<QSettings> open_store() {
  return std::make_unique<QSettings>(store_path(), QSettings::IniFormat);
}

// Reading every key makes QSettings parse the whole file, which is when it notices damage.
bool format_error(QSettings& settings) {
  settings.allKeys();
  return settings.status() == QSettings::FormatError;
}

// QSettings reads a file that starts with a UTF-8 byte-order mark (as some editors write it)
// whole, but reports it as broken; such a file is judged by its text after the mark.
bool file_is_damaged(QSettings& settings) {
  if (!format_error(settings)) return false;
  QFile file(settings.fileName());
  if (!file.open(QIODevice::ReadOnly)) return true;
  QByteArray text = file.readAll();
  if (!text.startsWith("\xEF\xBB\xBF")) return true;
  QTemporaryFile without_mark;
  if (!without_mark.open() || without_mark.write(text.mid(3)) != text.size() - 3 ||
      !without_mark.flush())
    return true;
  QSettings check(without_mark.fileName(), QSettings::IniFormat);
  return format_error(check);
}

void write_values(QSettings& settings, const PreferencesRecord& record) {
  settings.remove(group);
  settings.beginGroup(group);
  for (const PreferenceValue& value : preference_values())
    settings.setValue(QString::fromLatin1(value.name),
                      QString::fromStdString(encode_preference(record, value)));
  settings.endGroup();
}

// A damaged file hides a later write error behind its FormatError status, so the clean file is
// written beside it and then put in its place; on failure the old file stays untouched.
bool replace_damaged_file(const QString& path, const PreferencesRecord& record) {
  const QString fresh = path + QStringLiteral(".new");
  QFile::remove(fresh);
  bool written = false;
  {
    QSettings settings(fresh, QSettings::IniFormat);
    write_values(settings, record);
    settings.sync();
    written = settings.status() == QSettings::NoError;
  }
  if (written &&
      std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0)
    return true;
  QFile::remove(fresh);
  return false;
}

}  // namespace

// QSettings shares one parsed copy of the file among its instances and reports a broken file
// only to the instance that parsed it, so whichever call reads first must take note.
bool PreferencesStore::first_start() {
  if (const StoreFile file = store_file(store_path()); file != StoreFile::usable) {
    if (file == StoreFile::unusable) damaged_ = true;
    return file == StoreFile::folder;
  }
  auto settings = open_store();
  if (file_is_damaged(*settings)) damaged_ = true;
  settings->beginGroup(group);
  return settings->childKeys().isEmpty() && settings->childGroups().isEmpty();
}

void PreferencesStore::load(PreferencesRecord& record) {
  if (const StoreFile file = store_file(store_path()); file != StoreFile::usable) {
    if (file == StoreFile::unusable) damaged_ = true;
    for (const PreferenceValue& value : preference_values())
      read_preference(record, value, std::nullopt);
    return;
  }
  auto settings = open_store();
  if (file_is_damaged(*settings)) damaged_ = true;
  settings->beginGroup(group);
  for (const PreferenceValue& value : preference_values()) {
    const QVariant stored = settings->value(QString::fromLatin1(value.name));
    std::optional<std::string> text;
    if (stored.typeId() == QMetaType::QString) text = stored.toString().toStdString();
    read_preference(record, value, text);
  }
}

bool PreferencesStore::reset() {
  return save(factory_preferences());
}

bool PreferencesStore::save(const PreferencesRecord& record) {
  // Whatever the user put there that is not a regular file stays; the save fails and says so.
  if (const StoreFile file = store_file(store_path()); file != StoreFile::usable) {
    if (file == StoreFile::unusable) damaged_ = true;
    return false;
  }
  auto settings = open_store();
  bool saved = false;
  if (format_error(*settings)) {
    damaged_ = file_is_damaged(*settings);
    const QString path = settings->fileName();
    settings.reset();
    saved = replace_damaged_file(path, record);
  } else {
    write_values(*settings, record);
    settings->sync();
    saved = settings->status() == QSettings::NoError;
  }
  if (saved) damaged_ = false;
  return saved;
}

QString PreferencesStore::file_name() const {
  return store_path();
}

QString default_datalog_folder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty() || !QDir().mkpath(documents)) return {};
  return documents;
}

std::string local_factory_file_name(const QString& datalog_folder) {
  return factory_file_name(QFile::encodeName(datalog_folder).toStdString());
}

}  // namespace hxt
