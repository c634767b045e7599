#pragma once

#include <QObject>
#include <QString>

#include <span>

#include "events/event.h"
#include "settings/working_settings.h"

class QSystemTrayIcon;
class QWidget;

namespace hxt {

// Tells the user about every trip that becomes present, also while the window is covered or
// minimised: the window asks for attention, and while "trip_notifications" is on a desktop
// notification is raised, through the system tray where there is one, else through the
// desktop's notification service on the session bus. The setting is read at every trip, so a
// change in Program Settings holds from the next one on.
class TripNotifier : public QObject {
  Q_OBJECT

 public:
  enum class Route { Tray, NotificationService, None };

  TripNotifier(const WorkingSettings& settings, QWidget* window);
  ~TripNotifier() override;

  // Every batch of new events, in the order they happened.
  void events_added(std::span<const Event> added);

  // Where a notification would go now.
  static Route route();

 signals:
  // A notification was raised with this title ("Earth Fault trip set") and text (the unit and
  // the time).
  void raised(const QString& title, const QString& text);

 private:
  void deliver(const QString& title, const QString& text);

  const WorkingSettings& settings_;
  QWidget* window_;
  QSystemTrayIcon* tray_ = nullptr;  // made at the first trip shown in the tray
};

// The notification's title and text for a trip event.
QString trip_title(const Event& event);
QString trip_text(const Event& event);

}  // namespace hxt
