#pragma once

/*
 * The road of one packet, from the relay to the pages and the datalog:
 *
 *  1. The relay's 24 bytes reach the serial device. ComPort1's watcher thread (link/com_thread)
 *     wakes in poll(), posts the received-character event to this thread's event loop and
 *     blocks until it has run (link/hand_over); it reads nothing itself.
 *  2. On the user-interface thread ComPort1 reads what is queued and hands it to its links:
 *     ComDataPacket1 (link/com_data_packet) buffers the bytes and cuts a packet every 24.
 *  3. LinkSupervisor::ComDataPacket1Packet (link/link_supervisor) accepts the packet only while
 *     the framing is in step, decodes it into the status record and counts it.
 *  4. Its refresh_display, from the second packet after a connect on, converts the coded fields
 *     into texts (display/value_tables) and calls LinkView::refresh_pages, which this window
 *     implements: PageSet writes both pages and the status bar, whichever page is shown.
 *  5. Every save_rate-th packet the DatalogWriter (datalog/datalog_writer) appends one line to
 *     the day's file, a header block first after a connect, opening and closing it each time.
 *  6. "ONLINE", the silence timer restarted, READING/SAVING flashed; bytes already waiting mean
 *     the framing is lost, and Sync_Step starts a new synchronisation.
 *
 * The window wires the parts and keeps the handler names; the link, the pages, the dialogs and
 * the preferences each live in their own class.
 */

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/colors.h"
#include "display/page_set.h"
#include "link/link_view.h"
#include "link/status_record.h"
#include "settings/preferences.h"
#include "settings/working_settings.h"

class QAction;
class QCloseEvent;
class QMenu;

namespace hxt {

class DetailsPage;
class LinkSupervisor;
class MainPage;
class StatusBar;

inline constexpr char program_name[] = "HXT-8120";

// The one main window: the two pages and the status bar in one container, the menu, the
// preferences at start and at exit, and the handlers that connect them to the link.
class TMainForm : public QMainWindow, public LinkView {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The container of the pages and the status bar (the window's client area).
  QWidget* Client_P = nullptr;
  MainPage* Main_Panel = nullptr;
  DetailsPage* Detail_Panel = nullptr;
  StatusBar* Status_P = nullptr;

  QMenu* File1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Edit1 = nullptr;
  QAction* ProgramSettings1 = nullptr;
  QMenu* DataLogging1 = nullptr;
  QAction* Datalog_Settings = nullptr;
  QMenu* SystemParameters1 = nullptr;
  QAction* EFCTRating1 = nullptr;
  QAction* VoltageSetting1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* SetpointAssistant1 = nullptr;
  QAction* Help2 = nullptr;
  QAction* N1 = nullptr;
  QAction* About1 = nullptr;

  WorkingSettings& working_settings() { return settings_; }
  const ColorScheme& colors() const { return colors_; }
  // The unit whose captions the pages show; kept in the status record the link decodes into.
  int unit_variant() const;
  bool model_flag() const;
  LinkSupervisor& link() { return *link_; }

  // Handlers.
  void Exit1Click();
  void DetailsClick();
  void Simple_ButtonClick();
  void Comm_ButtonClick();
  void comport_CBChange();
  void comport_CBDropDown();
  void unit_type_CBSelect();
  void unit_PClick();
  void Change_Datalog_Settings();
  void EFCTRating1Click();
  void VoltageSetting1Click();
  void ProgramSettings1Click();
  void Help2Click();
  void SetpointAssistant1Click();
  void About1Click();
  void status_TimerTimer();
  void Go_Offline();
  bool Find_Comports();

  // Page operations over both pages and the status bar.
  void apply_variant_labels();  // ends with update_system_panels
  void update_system_panels();
  void set_base_captions();

  // LinkView.
  void set_port_entries(const std::vector<std::string>& entries) override;
  std::string port_text() const override;
  void set_comm_button(std::string_view caption, bool enabled) override;
  void set_comm_button_caption(std::string_view caption) override;
  void set_port_selector_enabled(bool enabled) override;
  void show_port_list_ready() override;
  void set_network_text(std::string_view text) override;
  void set_net_status(NetStatus status) override;
  void set_version_text(std::string_view text) override;
  void set_unit_text(std::string_view text) override;
  std::string unit_text() const override;
  std::string version_text() const override;
  void set_read_text(std::string_view text) override;
  void set_save_text(std::string_view text) override;
  void set_unit_selector_visible(bool visible) override;
  int unit_selector_index() const override;
  void select_unit_selector(int index) override;
  void refresh_pages() override;
  void clear_display() override;
  void set_status_panels_enabled(bool enabled) override;
  void process_pending_events() override;
  void show_message_box(std::string_view text, std::string_view caption) override;
  void show_system_message(std::string_view text, std::string_view caption) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menu();
  void connect_controls();
  void FormClose();
  void apply_start_preferences();
  void select_stored_port();
  void place_window(int left, int top);
  void save_preferences();
  void report_damaged_settings();
  void set_colors(const ColorScheme& scheme);
  void show_datalog_state();
  void refresh_metered_values();
  void fit_window(const QSize& client);
  void name_value_fields();
  int current_resistor_multiplier() const;
  StatusRecord& record();
  void set_caption(const char* page);

  WorkingSettings settings_;
  PreferencesRecord preferences_;
  ColorScheme colors_;
  bool values_shown_ = false;  // the pages show a packet's values, not "-----"
  static constexpr int no_variant_labelled = -1;
  int labelled_variant_ = no_variant_labelled;  // whose captions and rows the pages show
  bool settings_damaged_ = false;

  std::unique_ptr<PageSet> pages_;
  std::unique_ptr<LinkSupervisor> link_;
};

}  // namespace hxt
