#include "app/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/remote_watch.h"
#include "app/value_field_accessible.h"
#include "app/window_frame.h"
#include "app/window_reconnect.h"
#include "app/window_shortcuts.h"
#include "controls/message_box.h"
#include "display/color_panel.h"
#include "display/details_page.h"
#include "display/field_style.h"
#include "display/main_page.h"
#include "display/panel_button.h"
#include "display/port_choices.h"
#include "display/row_widgets.h"
#include "display/status_bar.h"
#include "display/stored_colors.h"
#include "display/value_tables.h"
#include "link/port_entry.h"
#include "monitor/link_monitor.h"
#include "settings/preferences_store.h"
#include "settings/program_settings_dialog.h"

namespace hxt {

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MainForm"));

  // The pages and the status bar share one container: the layouts place them in its
  // coordinates, and the window is sized to hold it, or scrolls it on a smaller screen.
  Client_P = new QWidget(this);
  Client_P->setObjectName(QStringLiteral("Client_P"));
  Client_P->setAutoFillBackground(true);
  frame_ = std::make_unique<WindowFrame>(*this, *Client_P);
  Main_Panel = new MainPage(Client_P);
  Detail_Panel = new DetailsPage(Client_P);
  Status_P = new StatusBar(Client_P);
  pages_ = std::make_unique<PageSet>(*Main_Panel, *Detail_Panel, *Status_P);
  link_ = std::make_unique<LinkMonitor>(settings_);
  reconnect_ =
      std::make_unique<WindowReconnect>(*link_, settings_, *Status_P, *Main_Panel->Comm_Button);
  // Ten drawings a second at most: a relay's four packets a second each show at once, while
  // a fast stream repainted per packet would cost more than all the rest of its handling.
  page_pacer_ = std::make_unique<RefreshPacer>([this] { render_pages(); },
                                               std::chrono::milliseconds(100), this);

  build_menu();
  new WindowShortcuts(*this);  // a child of the window
  connect_controls();
  connect_monitor();
  remote_watch_ = std::make_unique<RemoteWatch>(
      *this, *File1, Exit1, *link_, reconnect_->reconnector(), settings_, colors_, *Status_P);

  // Creation order: the port search shows until the first list is built, the preferences are
  // read, the link is offline, the Main page is up with its start-up captions and colours,
  // and only then are the stored settings applied and the ports listed.
  Main_Panel->show_port_search(true);
  setWindowTitle(QString::fromLatin1(program_name));

  PreferencesStore store;
  if (store.first_start()) store.reset();
  store.load(preferences_);
  stored_.damaged = store.damaged();

  stored_.changed = false;
  Go_Offline();

  Simple_ButtonClick();
  set_base_captions();

  Main_Panel->Color_P->hide_BClick();
  set_colors(stored_colors(preferences_));
  Main_Panel->Color_P->set_scheme(colors_);

  Status_P->unit_type_CB->clear();
  for (std::string_view name : offline_unit_names) {
    Status_P->unit_type_CB->addItem(QString::fromLatin1(name.data(), name.size()));
  }

  apply_start_preferences();

  if (stored_.damaged) {
    QTimer::singleShot(0, this, &TMainForm::report_damaged_settings);
  }
}

// The port closes while the window it reports to is still whole.
TMainForm::~TMainForm() {
  reconnect_.reset();
  link_.reset();
}

void TMainForm::connect_controls() {
  connect(Main_Panel->Details, &QPushButton::clicked, this, &TMainForm::DetailsClick);
  connect(Detail_Panel->Simple_Button, &QPushButton::clicked, this, &TMainForm::Simple_ButtonClick);
  connect(Main_Panel->Comm_Button, &QPushButton::clicked, this, &TMainForm::Comm_ButtonClick);
  connect(Status_P, &StatusBar::netstatus_clicked, this, &TMainForm::Comm_ButtonClick);
  // activated: only a choice by the user, not the rebuilt list selecting its first entry.
  connect(Main_Panel->comport_CB, &QComboBox::activated, this, &TMainForm::comport_CBChange);
  Main_Panel->comport_CB->installEventFilter(this);
  connect(Status_P->unit_type_CB, &QComboBox::activated, this, &TMainForm::unit_type_CBSelect);
  connect(Status_P, &StatusBar::datalog_clicked, this, &TMainForm::Change_Datalog_Settings);
  connect(Status_P, &StatusBar::ct_clicked, this, &TMainForm::EFCTRating1Click);
  connect(Status_P, &StatusBar::voltage_clicked, this, &TMainForm::VoltageSetting1Click);
  connect(Main_Panel, &MainPage::colors_changed, this, &TMainForm::set_colors);
}

// The list opens on a click or on the keys that drop it down; it is rebuilt first, so that it
// shows the ports as they are now.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Main_Panel->comport_CB && Main_Panel->comport_CB->isEnabled()) {
    bool opens = false;
    if (event->type() == QEvent::MouseButtonPress) {
      opens = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
              ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
               key->modifiers().testFlag(Qt::AltModifier));
    }
    if (opens) comport_CBDropDown();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::apply_start_preferences() {
  const StartPreferences start =
      apply_at_start(preferences_, local_factory_file_name(), Status_P->unit_type_CB->count() - 1);
  settings_ = start.settings;
  if (start.move_window &&
      !frame_->restore_geometry(QByteArray::fromBase64(start.look.window_geometry.c_str()))) {
    frame_->place(start.left, start.top);
  }

  Status_P->set_net_status(NetStatus::Offline);
  show_datalog_state();
  link_->set_start_unit(start.unit_variant);
  apply_variant_labels();

  Find_Comports();
  select_stored_port();
  apply_reconnect_setting();
}

void TMainForm::select_stored_port() {
  const int index = find_port_choice(Main_Panel->comport_CB, settings_.port);
  if (index >= 0) Main_Panel->comport_CB->setCurrentIndex(index);
  set_network_text(port_entry_name(port_text()));
}

void TMainForm::report_damaged_settings() {
  ShowMessageBox(this,
                 QStringLiteral("The settings file was damaged; default values are used where "
                                "values could not be read."),
                 QString::fromLatin1(program_name), buttons_ok);
}

void TMainForm::Exit1Click() {
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TMainForm::FormClose() {
  Go_Offline();
  if (settings_.show_prompt && stored_.changed) {
    run_program_settings(this, settings_, colors_.background);
  }
  save_preferences();
}

void TMainForm::set_run_datalog_folder(const QString& folder) {
  file_name_.stored = settings_.FileName;
  settings_.FileName =
      in_datalog_folder(settings_.FileName, QFile::encodeName(folder).toStdString());
  file_name_.run = settings_.FileName;
}

void TMainForm::save_preferences() {
  WorkingSettings saved = settings_;
  if (!file_name_.run.empty() && saved.FileName == file_name_.run) {
    saved.FileName = file_name_.stored;
  }
  WindowLook look;
  store_colors(look, colors_);
  look.window_geometry = frame_->saved_geometry().toBase64().toStdString();
  preferences_ = collect_at_exit(saved, unit_variant(), pos().y(), pos().x(), look);
  PreferencesStore store;
  if (!store.save(preferences_)) {
    ShowMessageBox(this,
                   QStringLiteral("The settings could not be saved to\n%1.").arg(store.file_name()),
                   QString::fromLatin1(program_name), buttons_ok);
  }
}

void TMainForm::set_caption(const char* page) {
  QString caption = QString::fromLatin1(program_name);
  caption += QLatin1String(page);
  setWindowTitle(caption);
}

void TMainForm::DetailsClick() {
  const QSize client = pages_->apply_details_layout(Client_P->width());
  Main_Panel->hide();
  Detail_Panel->show();
  frame_->fit(client);
  set_caption(": Details Page");
}

void TMainForm::Simple_ButtonClick() {
  const QSize client = pages_->apply_main_layout(Client_P->width());
  Main_Panel->show();
  Detail_Panel->hide();
  frame_->fit(client);
  set_caption(": Main Page");
}

void TMainForm::set_colors(const ColorScheme& scheme) {
  colors_ = scheme;
  set_background_color(Client_P, scheme.background);
  pages_->apply_colors(scheme);
}

void TMainForm::unit_type_CBSelect() {
  link_->select_unit(Status_P->unit_type_CB->currentIndex());
  apply_variant_labels();
}

void TMainForm::unit_PClick() {}

// Every displayed packet comes here; captions and rows only change with the unit.
void TMainForm::apply_variant_labels() {
  if (unit_variant() != shown_.labelled_variant) {
    pages_->apply_variant_labels(unit_variant());
    name_value_fields();
    shown_.labelled_variant = unit_variant();
  }
  update_system_panels();
}

void TMainForm::update_system_panels() {
  pages_->update_system_panels(unit_variant(), model_flag(), settings_,
                               current_resistor_multiplier());
}

void TMainForm::set_base_captions() {
  pages_->set_base_captions();
  name_value_fields();
  shown_.labelled_variant = no_variant_labelled;
}

// A screen reader reads a value field by its row's caption, "GF Trip Time (s): 0.1".
void TMainForm::name_value_fields() {
  for (const PageRowWidgets* rows : {&Main_Panel->rows(), &Detail_Panel->rows()}) {
    for (const RowWidgets& row : *rows) set_value_field_name(row.value, row.caption->text());
  }
}

void TMainForm::show_datalog_state() {
  Status_P->set_datalog_state(settings_.datalog_enable);
}

}  // namespace hxt
