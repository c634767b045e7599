#pragma once

/*
 * The road of one packet, from the relay to the pages and the datalog:
 *
 *  1. The relay's 24 bytes reach the serial device. ComPort1's watcher thread (link/com_thread)
 *     wakes in poll() and, once the line pauses, posts the received-character event to this
 *     thread's event loop and blocks until it has run (link/hand_over); it reads nothing itself.
 *  2. On the user-interface thread ComPort1 reads what is queued and hands it to its links:
 *     ComDataPacket1 (link/com_data_packet) buffers the bytes and cuts a packet every 24.
 *  3. LinkMonitor (monitor/link_monitor) accepts the packet only while the framing is in step
 *     (link/frame_sync), and PacketPipeline (monitor/packet_pipeline) counts and decodes it into
 *     the status record; packet_accepted goes out to every listener.
 *  4. From the second packet after a connect on, the pipeline converts the coded fields into
 *     texts (display/value_tables) and packet_shown reaches this window, which has PageSet
 *     write both pages and the status bar, whichever page is shown.
 *  5. Every save_rate-th packet the DatalogRecorder (monitor/datalog_recorder) appends one line
 *     for that packet to the day's file, a header block first after a connect.
 *  6. "ONLINE", the silence watch restarted, READING/SAVING flashed; a packet that did not end
 *     where the relay's did starts a new synchronisation.
 *
 * The window composes: it renders what the monitor publishes and sends the user's commands
 * down. It keeps the handler names; the pages, the dialogs and the preferences each live in
 * their own class.
 */

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/product.h"
#include "display/colors.h"
#include "display/page_set.h"
#include "display/refresh_pacer.h"
#include "link/net_status.h"
#include "link/status_record.h"
#include "settings/preferences.h"
#include "settings/working_settings.h"

class QAction;
class QCloseEvent;
class QMenu;

namespace hxt {

class DetailsPage;
class LinkMonitor;
class WindowFrame;
class WindowReconnect;
class RemoteWatch;
struct AcceptedPacket;
struct MonitorMessage;
class MainPage;
class StatusBar;

inline constexpr const char* program_name = product::name;

// The one main window: the two pages and the status bar in one container, the menu, the
// preferences at start and at exit, and the handlers that connect them to the link.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The container of the pages and the status bar (the window's client area, which scrolls when
  // the window is smaller than it).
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
  // The unit whose captions the pages show.
  int unit_variant() const { return record_.unit_variant; }
  bool model_flag() const { return record_.model_flag; }
  bool settings_changed() const { return stored_.changed; }
  // This run's datalog folder instead of the stored one; the stored name is saved at exit
  // unless the user chooses another meanwhile.
  void set_run_datalog_folder(const QString& folder);
  // The running link, for other listeners the program composes (trends, publishing).
  // The scroll area around the client and the window's size rules.
  WindowFrame& frame() { return *frame_; }
  LinkMonitor& link_monitor() { return *link_; }
  // The link is in step with the relay: packets are being accepted.
  bool link_in_step() const;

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
  void Go_Offline();
  bool Find_Comports();

  // What the monitor publishes, rendered.
  void set_port_entries(const std::vector<std::string>& entries);
  void set_comm_button(const QString& caption, bool enabled);
  void set_unit_selector(int index);
  void accept_packet(const AcceptedPacket& packet);
  void refresh_pages(const StatusRecord& record, int32_t packet_count);
  void render_pages();
  void clear_display();
  void set_status_panels_enabled(bool enabled);
  void show_message(const MonitorMessage& message);
  void show_datalog_failure(const QString& reason);
  // With "Reconnect automatically": failures reach the status bar instead of a box, and the
  // port is opened again when it returns.
  void apply_reconnect_setting();

  // Page operations over both pages and the status bar.
  void apply_variant_labels();  // ends with update_system_panels
  void update_system_panels();
  void set_base_captions();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menu();
  void connect_controls();
  void FormClose();
  void connect_monitor();
  std::string port_text() const;
  void set_network_text(std::string_view text);
  void apply_start_preferences();
  void select_stored_port();
  void save_preferences();
  void report_damaged_settings();
  void set_colors(const ColorScheme& scheme);
  void show_datalog_state();
  void refresh_metered_values();
  void name_value_fields();
  int current_resistor_multiplier() const;
  void set_caption(const char* page);

  WorkingSettings settings_;
  PreferencesRecord preferences_;
  ColorScheme colors_;
  static constexpr int no_variant_labelled = -1;
  // What the pages show.
  struct Shown {
    bool values = false;                         // a packet's values, not "-----"
    int labelled_variant = no_variant_labelled;  // whose captions and rows
    StatusRecord record;                         // the latest packet, drawn when the pacer says
    int32_t count = 0;
  } shown_;
  // The stored settings file as this run found it.
  struct SettingsState {
    bool damaged = false;
    bool changed = false;  // asked about at exit when show_prompt is set
  } stored_;
  // With a run's own datalog folder (--log-dir): the name to save at exit instead.
  struct RunFileName {
    std::string stored;
    std::string run;
  } file_name_;
  StatusRecord record_;  // the last packet accepted, with the unit shown

  std::unique_ptr<WindowFrame> frame_;
  std::unique_ptr<PageSet> pages_;
  std::unique_ptr<LinkMonitor> link_;
  std::unique_ptr<WindowReconnect> reconnect_;
  std::unique_ptr<RefreshPacer> page_pacer_;
  std::unique_ptr<RemoteWatch> remote_watch_;  // File > Watch Remote Relay

  friend class MainFormPeer;
};

}  // namespace hxt
