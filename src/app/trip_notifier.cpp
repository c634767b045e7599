/*
 * Turns new events into trip alerts: each event that reports a new trip makes the window ask for
 * attention, and while the setting is on it raises a notification. The raised signal is emitted
 * first. The notification then goes to a tray icon when a system tray exists, else to the
 * freedesktop notification service over D-Bus, else nowhere. The route is chosen again for every
 * notification.
 */
#include "app/trip_notifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>

#include "app/product.h"
#include "events/events_file.h"
#include "events/trend_recorder.h"

namespace hxt {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");

bool notification_service_present() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus or its interface, the route falls to None.
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  // A service started on demand is not registered until its first call.
  return bus.interface()->isServiceRegistered(service).value() ||
         bus.interface()->activatableServiceNames().value().contains(service);
}

}  // namespace

QString trip_title(const Event& event) {
  return QString::fromStdString(event.text);
}

QString trip_text(const Event& event) {
  QString text = QString::fromStdString(event.unit);
  // The separator is added only when there is a unit, giving "unit, time" or just the time.
  if (!text.isEmpty()) text += QStringLiteral(", ");
  text += QString::fromStdString(format_event_time(event.time_ms));
  return text;
}

TripNotifier::TripNotifier(const WorkingSettings& settings, QWidget* window)
    : QObject(window), settings_(settings), window_(window) {}

TripNotifier::~TripNotifier() = default;

TripNotifier::Route TripNotifier::route() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) return Route::Tray;
  if (notification_service_present()) return Route::NotificationService;
  return Route::None;
}

void TripNotifier::events_added(std::span<const Event> added) {
  for (const Event& event : added) {
    if (!reports_new_trip(event)) continue;
    QApplication::alert(window_);
    if (settings_.trip_notifications) deliver(trip_title(event), trip_text(event));
  }
}

void TripNotifier::deliver(const QString& title, const QString& text) {
  emit raised(title, text);
  switch (route()) {
    case Route::Tray:
      // The tray icon is made on first use and kept afterwards, parented to the notifier.
      if (tray_ == nullptr) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        tray_->setToolTip(QString::fromLatin1(product::name));
      }
      tray_->show();
      tray_->showMessage(title, text, QSystemTrayIcon::Warning);
      break;
    case Route::NotificationService: {
      QDBusMessage call =
          QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                         service, QStringLiteral("Notify"));
      QVariantMap hints;
      hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{2}));  // critical
      hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(product::desktop_id));
      // The arguments follow Notify's order: application name, replaces id 0 for a new
      // notification, icon, summary, body, no actions, hints, and an expire timeout of -1 for the
      // server's default.
      call << QString::fromLatin1(product::name) << uint{0} << QStringLiteral("dialog-warning")
           << title << text << QStringList() << hints << int{-1};
      // Not waited for: a slow service must not hold up the packets.
      QDBusConnection::sessionBus().asyncCall(call);
      break;
    }
    case Route::None:
      break;
  }
}

}  // namespace hxt
