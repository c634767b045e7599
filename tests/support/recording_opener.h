#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QThread>

namespace hxt::test {

// Writes a stand-in browser at `script` that stores the argument it is started with in `record`
// (through a rename, so the record appears whole). Returns false when the script can't be made.
inline bool write_recording_opener(const QString& script, const QString& record) {
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray target = record.toUtf8();
  file.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + target + ".part'\nmv '" + target + ".part' '" +
             target + "'\n");
  file.close();
  return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for the record a detached opener writes; the deadline only keeps a broken run from
// hanging. Empty when nothing was recorded.
inline QByteArray wait_for_record(const QString& record) {
  QDeadlineTimer deadline(60000);
  while (!QFile::exists(record) && !deadline.hasExpired()) QThread::msleep(20);
  QFile file(record);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace hxt::test
