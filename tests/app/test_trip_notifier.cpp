// New trips through a real trend recorder to the notifier: nothing is raised while the setting
// is off, one notification per new trip while it is on, and a notification service on a private
// session bus (its own dbus-daemon) receives exactly those.

#include "app/trip_notifier.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <QWidget>
#include <string>
#include <vector>

#include "events/events_file.h"
#include "events/trend_recorder.h"
#include "support/private_user_folders.h"

namespace hxt {
namespace {

// A session bus of this test's own, in place before anything in the program looks for one.
struct PrivateBus : PrivateUserFolders {
  QProcess daemon;
  QString address;

  PrivateBus() : PrivateUserFolders("hxt-notify") {
    daemon.setProgram(QStringLiteral("dbus-daemon"));
    daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address")});
    daemon.start();
    if (daemon.waitForStarted() && daemon.waitForReadyRead(10000)) {
      address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit().constData(), 1);
  }
  ~PrivateBus() {
    daemon.terminate();
    daemon.waitForFinished(5000);
  }
};

PrivateBus& bus() {
  static PrivateBus private_bus;
  return private_bus;
}
[[maybe_unused]] const PrivateBus& bus_before_main = bus();

// The desktop's notification service, on a connection of its own: it answers Notify as the
// desktop's service does and records what it was asked to show.
class NotificationService : public QDBusVirtualObject {
 public:
  QStringList summaries;
  QStringList bodies;
  QString application;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> args = message.arguments();
    if (message.member() != QLatin1String("Notify") || args.size() != 8) return false;
    application = args[0].toString();
    summaries << args[3].toString();
    bodies << args[4].toString();
    connection.send(message.createReply(QVariant::fromValue(uint(summaries.size()))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

constexpr int64_t t0 = 1'780'000'000'000;

class TripNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus().address.isEmpty()) << "dbus-daemon did not start";
    recorder.set_on_events([this](std::span<const Event> added) { notifier.events_added(added); });
    recorder.connected(t0, "ttyUSB0");
    record.unit_byte = 0x05;  // DX-410
    packet(0x00);             // the baseline: no trip
  }

  void packet(int32_t trip_status) {
    record.trip_status = trip_status;
    time_ms += 250;
    recorder.packet(time_ms, record, settings);
  }

  WorkingSettings settings;
  QWidget window;
  TripNotifier notifier{settings, &window};
  TrendRecorder recorder;
  StatusRecord record;
  int64_t time_ms = t0;
};

TEST_F(TripNotifierTest, OnePerNewTripWhileOnAndNothingWhileOff) {
  ASSERT_TRUE(settings.trip_notifications) << "on unless the user turns it off";
  QSignalSpy raised(&notifier, &TripNotifier::raised);

  packet(0x01);  // Ground Fault trip set
  const int64_t first_trip = time_ms;
  packet(0x01);  // still set: nothing new
  packet(0x03);  // Resistor Fault trip set
  packet(0x00);  // both cleared: not a trip
  ASSERT_EQ(raised.count(), 2);
  EXPECT_EQ(raised.at(0).at(0).toString(), "Ground Fault trip set");
  EXPECT_EQ(raised.at(0).at(1).toString(),
            QStringLiteral("DX-410, ") + QString::fromStdString(format_event_time(first_trip)));
  EXPECT_EQ(raised.at(1).at(0).toString(), "Resistor Fault trip set");

  // Turned off in Program Settings: the next trip raises nothing.
  settings.trip_notifications = false;
  packet(0x01);
  packet(0x00);
  EXPECT_EQ(raised.count(), 2);
  // And on again, from the next trip on.
  settings.trip_notifications = true;
  packet(0x01);
  EXPECT_EQ(raised.count(), 3);
}

TEST_F(TripNotifierTest, TheDesktopsNotificationServiceShowsEachTrip) {
  QDBusConnection connection = QDBusConnection::connectToBus(bus().address, "service");
  ASSERT_TRUE(connection.isConnected());
  NotificationService service;
  ASSERT_TRUE(
      connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
  // The offscreen platform has no system tray: the service is the way.
  ASSERT_EQ(TripNotifier::route(), TripNotifier::Route::NotificationService);

  packet(0x10);  // Voltage trip set
  settings.trip_notifications = false;
  packet(0x11);  // Ground Fault trip set, not shown
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.summaries.isEmpty(); }, 10000));
  QTest::qWait(200);  // a second call, if one were made, has arrived by now
  EXPECT_EQ(service.summaries, QStringList{"Voltage trip set"});
  EXPECT_EQ(service.application, "HXT-8120");
  ASSERT_EQ(service.bodies.size(), 1);
  EXPECT_TRUE(service.bodies.front().startsWith("DX-410, "))
      << service.bodies.front().toStdString();

  connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  QDBusConnection::disconnectFromBus("service");
  // No service and no tray: the window's attention is all there is.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return TripNotifier::route() == TripNotifier::Route::None; }, 5000));
}

}  // namespace
}  // namespace hxt
