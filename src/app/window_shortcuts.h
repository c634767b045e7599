#pragma once

#include <QObject>

class QAction;

namespace hxt {

class TMainForm;

// The window's keys, for those who work without a mouse: F1 opens the help contents, Ctrl+Q
// exits, Ctrl+E connects or disconnects (File > Connect / Disconnect, as the Enable button),
// Ctrl+D shows the Details page and Ctrl+M the Main page, Alt+C opens the Comport list. The
// buttons keep their captions; their tooltips and accessible descriptions name the keys.
class WindowShortcuts : public QObject {
  Q_OBJECT

 public:
  explicit WindowShortcuts(TMainForm& window);

  QAction* connect_action() const { return connect_; }

 private:
  void toggle_link();
  void open_port_list();

  TMainForm& window_;
  QAction* connect_ = nullptr;
};

}  // namespace hxt
