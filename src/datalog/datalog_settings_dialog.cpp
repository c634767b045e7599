/*
 * Runs the datalog settings dialog. The constructor copies WorkingSettings into the controls: an
 * enable box, a read-only rate field stepped by two arrow buttons, a label showing today's dated
 * file name, and seven group check boxes built from the group_choices table. Browse asks the
 * injected chooser for a path, checks it, and keeps it without its .txt ending as the pending base
 * name. Nothing reaches the settings until OK, which copies every control back and accepts; Cancel
 * rejects and leaves the settings untouched.
 */
#include "datalog/datalog_settings_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "controls/access_keys.h"
#include "controls/dialog_parts.h"
#include "controls/message_box.h"
#include "datalog/datalog_format.h"
#include "datalog/datalog_writer.h"
#include "display/field_style.h"
#include "settings/datalog_base_name.h"

namespace hxt {

namespace {

// Shown before every Browse, ahead of the file dialog.
const QString save_file_name_text = QStringLiteral(
    "If there is an existing file of the same name, the new\n"
    "data will be appended to the end of the existing file.\n"
    "The date will be added to the filename you provide in\n"
    "the form of FILENAME_mmdd.txt (Ex.  DX410_0825.txt).\n"
    "*NOTE: this has changed from version 1.1 or 1.2.");

// Width of the file-name field in average characters; longer names are shortened in the middle.
constexpr int file_name_chars = 48;

// Steps through the fixed rates 2, 5, 10 and 30: up from 10 gives 30, down from 5 gives 2, and the
// ends hold at 2 and 30. Any other value, including 0 from an unreadable field, goes to 30 on up
// and 2 on down.
int32_t stepped_save_rate(int32_t rate, TDatalog_SettingsF::SaveRateButton button) {
  const bool up = button == TDatalog_SettingsF::SaveRateButton::up;
  switch (rate) {
    case 2:
      return up ? 5 : 2;
    case 5:
      return up ? 10 : 2;
    case 10:
      return up ? 30 : 5;
    case 30:
      return up ? 30 : 10;
    default:
      return up ? 30 : 2;
  }
}

// Auto-repeat makes a held arrow keep stepping; Tab-only focus means a click does not take
// keyboard focus onto the arrow.
QToolButton* arrow_button(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setAccessibleName(arrow == Qt::UpArrow ? QStringLiteral("Up") : QStringLiteral("Down"));
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

// Ties one group's check box member to its WorkingSettings flag through member pointers, so
// creation, layout and OK all walk one list.
struct TDatalog_SettingsF::GroupChoice {
  QCheckBox* TDatalog_SettingsF::*box;
  bool WorkingSettings::*flag;
  const char* name;
  const char* caption;
};

std::span<const TDatalog_SettingsF::GroupChoice> TDatalog_SettingsF::group_choices() {
  // The order here also fixes the grid placement in build_layout: the first four boxes fill column
  // 0 and the last three fill column 1.
  static constexpr std::array<GroupChoice, 7> choices{{
      {&TDatalog_SettingsF::main_CB, &WorkingSettings::save_main, "main_CB", "Main"},
      {&TDatalog_SettingsF::network_CB, &WorkingSettings::save_network, "network_CB", "Network"},
      {&TDatalog_SettingsF::tripstat_CB, &WorkingSettings::save_tripstat, "tripstat_CB",
       "Trip Status"},
      {&TDatalog_SettingsF::setpointstat_CB, &WorkingSettings::save_setpointstat, "setpointstat_CB",
       "Set Point Status"},
      {&TDatalog_SettingsF::portA_CB, &WorkingSettings::save_portA, "portA_CB", "Port A"},
      {&TDatalog_SettingsF::portG_CB, &WorkingSettings::save_portG, "portG_CB", "Port G"},
      {&TDatalog_SettingsF::portH_CB, &WorkingSettings::save_portH, "portH_CB", "Port H"},
  }};
  return choices;
}

QString choose_datalog_file(QWidget* parent, const QString& proposed_name) {
  // The file dialog opens in the folder of the current base name with that name preselected;
  // setDefaultSuffix adds .txt when the user types no extension.
  QFileDialog dialog(parent, QStringLiteral("Save as FILENAME_mmdd.txt"),
                     QFileInfo(proposed_name).absolutePath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Text File (*.txt *.TXT)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // Lines are appended to the dated file, so nothing is ever replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.selectFile(proposed_name);
  // A cancelled dialog, or one accepted with no selection, yields an empty string, which
  // Change_File treats as no change.
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

TDatalog_SettingsF::TDatalog_SettingsF(QWidget* owner, WorkingSettings& settings,
                                       const QColor& background, SaveFileChooser choose_file)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings),
      choose_file_(std::move(choose_file)),
      base_name_(QString::fromStdString(settings.FileName)),
      Datalog_Enable(new QCheckBox(QStringLiteral("Enable Data Logging"), this)),
      Label1(new QLabel(QStringLiteral("Datalog File: "), this)),
      DatalogFile_E(new QLabel(this)),
      Button1(new QPushButton(QStringLiteral("Browse"), this)),
      Label5(new QLabel(QStringLiteral("Save one packet from every"), this)),
      s_rate(new QLineEdit(this)),
      SaveRate_Switch(new QWidget(this)),
      up_button_(arrow_button(SaveRate_Switch, Qt::UpArrow, QStringLiteral("up_button"))),
      down_button_(arrow_button(SaveRate_Switch, Qt::DownArrow, QStringLiteral("down_button"))),
      Datalog_GB(new QGroupBox(QStringLiteral("Datalog Choices"), this)),
      OK_B(new QPushButton(QStringLiteral("OK"), this)),
      Cancel_B(new QPushButton(QStringLiteral("Cancel"), this)) {
  dress_dialog(this, "Datalog_SettingsF", QStringLiteral("Datalog Settings"), background);

  set_object_names({{Datalog_Enable, "Datalog_Enable"},
                    {Label1, "Label1"},
                    {DatalogFile_E, "DatalogFile_E"},
                    {Button1, "Button1"},
                    {Label5, "Label5"},
                    {s_rate, "s_rate"},
                    {SaveRate_Switch, "SaveRate_Switch"}});
  SaveRate_Switch->setAccessibleName(QStringLiteral("Save rate"));
  set_object_names({{Datalog_GB, "Datalog_GB"}, {OK_B, "OK_B"}, {Cancel_B, "Cancel_B"}});

  DatalogFile_E->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  DatalogFile_E->setFixedWidth(fontMetrics().averageCharWidth() * file_name_chars);
  DatalogFile_E->setTextFormat(Qt::PlainText);
  Label1->setBuddy(DatalogFile_E);

  // A stored rate wider than two digits is shown whole rather than cut.
  const QString rate = QString::number(settings.save_rate);
  s_rate->setReadOnly(true);
  // The maximum length is at least two and grows with the stored rate, so a rate of 120 allows
  // three characters.
  s_rate->setMaxLength(std::max<int>(2, static_cast<int>(rate.size())));
  s_rate->setText(rate);
  s_rate->setAlignment(Qt::AlignRight);
  // The field is wide enough for four digits plus 8 pixels.
  s_rate->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
  Label5->setBuddy(s_rate);

  Datalog_Enable->setChecked(settings.datalog_enable);
  // The boxes are created here through the member pointers, so each member is null until this loop
  // runs; build_layout and OK_BClick depend on it having run.
  for (const GroupChoice& choice : group_choices()) {
    QCheckBox*& box = this->*choice.box;
    box = new QCheckBox(QString::fromLatin1(choice.caption), Datalog_GB);
    box->setObjectName(QString::fromLatin1(choice.name));
    box->setChecked(settings.*choice.flag);
  }
  // build_layout has to come after the loop because it places the group boxes.
  build_layout();
  show_file_name();

  connect(Button1, &QPushButton::clicked, this, &TDatalog_SettingsF::Change_File);
  connect(up_button_, &QToolButton::clicked, this,
          [this] { SaveRate_SwitchClick(SaveRateButton::up); });
  connect(down_button_, &QToolButton::clicked, this,
          [this] { SaveRate_SwitchClick(SaveRateButton::down); });
  connect(OK_B, &QPushButton::clicked, this, &TDatalog_SettingsF::OK_BClick);
  connect(Cancel_B, &QPushButton::clicked, this, &TDatalog_SettingsF::Cancel_BClick);
  assign_access_keys(this);
}

void TDatalog_SettingsF::build_layout() {
  // Each arrow is half the field's height, so the stacked pair matches the height of the field
  // beside it.
  const int arrow_height = s_rate->sizeHint().height() / 2;
  SaveRate_Switch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* arrows = new QVBoxLayout(SaveRate_Switch);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  for (QToolButton* button : {up_button_, down_button_}) {
    button->setFixedSize(arrow_height + 6, arrow_height);
    arrows->addWidget(button);
  }

  auto* file_row = new QHBoxLayout;
  file_row->addWidget(Label1);
  file_row->addWidget(DatalogFile_E);
  file_row->addWidget(Button1);

  auto* rate_field = new QHBoxLayout;
  rate_field->setSpacing(1);
  rate_field->addWidget(s_rate);
  rate_field->addWidget(SaveRate_Switch);
  auto* rate_row = new QHBoxLayout;
  rate_row->addWidget(Label5);
  rate_row->addLayout(rate_field);
  rate_row->addStretch();

  auto* groups = new QGridLayout(Datalog_GB);
  groups->setHorizontalSpacing(24);
  int index = 0;
  for (const GroupChoice& choice : group_choices()) {
    // Indexes 0-3 go to rows 0-3 of column 0 and indexes 4-6 to rows 0-2 of column 1, so Port A
    // (index 4) sits at row 0, column 1.
    groups->addWidget(this->*choice.box, index < 4 ? index : index - 4, index < 4 ? 0 : 1);
    ++index;
  }
  // The empty third column takes any spare width, which keeps the two box columns packed to the
  // left.
  groups->setColumnStretch(2, 1);

  QHBoxLayout* buttons = ok_cancel_row(OK_B, Cancel_B);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(Datalog_Enable);
  layout->addLayout(file_row);
  layout->addLayout(rate_row);
  layout->addWidget(Datalog_GB);
  layout->addLayout(buttons);
  // SetFixedSize makes the dialog take its layout's size and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDatalog_SettingsF::show_file_name() {
  // The name shown carries today's month and day.
  const LocalDateTime today = current_local_time();
  std::string name;
  format_datalog_file_name(name, base_name_.toStdString(), today.month, today.day);
  const QString full = QString::fromStdString(name);
  // A framed label indents its text by half an "x" on either side.
  const int room = DatalogFile_E->contentsRect().width() - 2 * DatalogFile_E->margin() -
                   DatalogFile_E->fontMetrics().horizontalAdvance(QLatin1Char('x'));
  // Middle elision keeps both the start of the path and the dated ending visible; the tooltip and
  // the accessible description carry the full name.
  DatalogFile_E->setText(DatalogFile_E->fontMetrics().elidedText(full, Qt::ElideMiddle, room));
  DatalogFile_E->setToolTip(full);
  DatalogFile_E->setAccessibleDescription(full);
}

void TDatalog_SettingsF::Change_File() {
  ShowMessageBox(this, save_file_name_text, QStringLiteral("Save FileName"), 0);
  QString path = choose_file_(this, base_name_);
  if (path.isEmpty()) return;
  // The whole path is checked: the base name cut from it is shorter, so it passes as well.
  const std::string_view refusal =
      base_name_fault_text(datalog_base_name_fault(path.toStdString()));
  // An empty refusal text means the path passed the check.
  if (!refusal.empty()) {
    ShowMessageBox(this, QString::fromUtf8(refusal.data(), static_cast<qsizetype>(refusal.size())),
                   QStringLiteral("Error"), 0);
    return;
  }
  // Only the extension the save dialog supplies is cut; any other name is the base name whole.
  if (path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) path.chop(4);
  // Only the pending base name changes here; settings_ is written on OK.
  base_name_ = path;
  show_file_name();
}

void TDatalog_SettingsF::SaveRate_SwitchClick(SaveRateButton button) {
  bool is_number = false;
  // The field is read-only, so its text is whatever the constructor or the previous step put
  // there; text that is not a number steps as if it were 0.
  const int32_t rate = s_rate->text().toInt(&is_number);
  s_rate->setText(QString::number(stepped_save_rate(is_number ? rate : 0, button)));
}

void TDatalog_SettingsF::OK_BClick() {
  settings_.datalog_enable = Datalog_Enable->isChecked();
  settings_.FileName = base_name_.toStdString();
  // toInt gives 0 when the text is not a number.
  settings_.save_rate = s_rate->text().toInt();
  for (const GroupChoice& choice : group_choices()) {
    settings_.*choice.flag = (this->*choice.box)->isChecked();
  }
  accept();
}

void TDatalog_SettingsF::Cancel_BClick() {
  reject();
}

bool run_datalog_settings(QWidget* owner, WorkingSettings& settings, const QColor& background) {
  // The dialog lives on the stack and exec blocks until OK or Cancel closes it; the settings
  // change only when this returns true.
  TDatalog_SettingsF dialog(owner, settings, background);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace hxt
