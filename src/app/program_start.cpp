#include "app/program_start.h"

#include <QComboBox>
#include <QIcon>
#include <QPushButton>

#include "app/app_resources.h"
#include "app/application.h"
#include "app/main_form.h"
#include "display/main_page.h"
#include "link/cport_domain.h"

namespace hxt {

ProgramStart::ProgramStart(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    own_app_ = std::make_unique<HxtApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QString::fromLatin1(program_name));
  init_app_resources();
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(app_icon_path)));
  bind_cport_domain();
}

ProgramStart::~ProgramStart() = default;

TMainForm& ProgramStart::show_window() {
  if (!window_) window_ = std::make_unique<TMainForm>();
  window_->show();
  return *window_;
}

bool ProgramStart::connect_to(const QString& port) {
  QByteArray ports = qgetenv("HXT8120_EXTRA_PORTS");
  if (port.startsWith('/') && !ports.split(':').contains(port.toLocal8Bit())) {
    ports = ports.isEmpty() ? port.toLocal8Bit() : ports + ':' + port.toLocal8Bit();
    qputenv("HXT8120_EXTRA_PORTS", ports);
  }
  TMainForm& window = show_window();
  window.comport_CBDropDown();
  QComboBox* list = window.Main_Panel->comport_CB;
  int index = list->findText(port);
  // A port another program holds is listed with its mark; connecting then says why.
  for (int i = 0; index < 0 && i < list->count(); ++i) {
    if (list->itemText(i).startsWith(port + QStringLiteral("  ("))) index = i;
  }
  if (index < 0) return false;
  list->setCurrentIndex(index);
  window.comport_CBChange();
  window.Comm_ButtonClick();
  return window.Main_Panel->Comm_Button->text() == QStringLiteral("Disable");
}

int ProgramStart::exec() {
  return QApplication::exec();
}

}  // namespace hxt
