/*
 * Drives the main window as a user would: connect_window offers the port through
 * HXT8120_EXTRA_PORTS, picks it and presses the link button, then wait_for_display pumps events
 * until a packet shows.
 */
#include "monitor_driver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <cstdlib>

#include "app/main_form.h"
#include "display/main_page.h"
#include "display/status_bar.h"

namespace hxt {

bool connect_window(TMainForm& window, const QString& port) {
  // Adds the port to the colon-separated list only when absent, so repeated connects leave the
  // variable unchanged.
  QByteArray ports = qgetenv("HXT8120_EXTRA_PORTS");
  if (!ports.split(':').contains(port.toLocal8Bit())) {
    ports = ports.isEmpty() ? port.toLocal8Bit() : ports + ':' + port.toLocal8Bit();
    qputenv("HXT8120_EXTRA_PORTS", ports);
  }
  window.comport_CBDropDown();
  QComboBox* list = window.Main_Panel->comport_CB;
  const int index = list->findText(port);
  if (index < 0) return false;
  list->setCurrentIndex(index);
  window.comport_CBChange();
  window.Main_Panel->Comm_Button->click();
  // The link counts as started when the button's caption has turned to "Disable".
  return window.Main_Panel->Comm_Button->text() == QStringLiteral("Disable");
}

bool wait_for_display(TMainForm& window, int deadline_ms) {
  QDeadlineTimer deadline(deadline_ms);
  // An empty version label means no packet has been shown yet.
  while (window.Status_P->version_P->text().isEmpty()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace hxt
