#include "settings/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <memory>
#include <optional>

namespace hxt {

namespace {

const QString group = QStringLiteral("Preferences");

std::unique_ptr<QSettings> open_store() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("Norvane"), QStringLiteral("HXT8120"));
}

// Reading every key makes QSettings parse the whole file, which is when it notices damage.
bool file_is_damaged(QSettings& settings) {
  settings.allKeys();
  return settings.status() == QSettings::FormatError;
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
  auto settings = open_store();
  if (file_is_damaged(*settings)) damaged_ = true;
  settings->beginGroup(group);
  return settings->childKeys().isEmpty() && settings->childGroups().isEmpty();
}

void PreferencesStore::load(PreferencesRecord& record) {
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
  auto settings = open_store();
  bool saved = false;
  if (file_is_damaged(*settings)) {
    damaged_ = true;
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
  return open_store()->fileName();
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
