#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include "display/trends_panel.h"

class QAction;

namespace hxt {

class TMainForm;

// Brings the Trends page into the main window beside the Main and Details pages: its buttons on
// both pages, its Return button, and View > Trends Page (Ctrl+T), which goes back to the page
// it came from. The Main and Details pages are measured to fit and the window is fixed to
// them; the Trends page lets the window grow (to its last size, within the screen) and be
// resized, and the page's size comes back on leaving it.
class PageSwitcher : public QObject {
  Q_OBJECT

 public:
  enum class Page { Main, Details, Trends };

  // The panel must be a child of the window's client area.
  PageSwitcher(TMainForm& window, TrendsPanel& trends);

  void show_trends();
  // "Return to Main Page".
  void return_to_main();
  // Ctrl+T: the Trends page, or back to the page shown before it.
  void toggle_trends();

  Page page() const;
  QAction* toggle_action() const { return toggle_; }

  // The client area the Trends page asks for, less where the screen is smaller.
  static constexpr QSize trends_client{1000, 760};
  static constexpr QSize smallest_trends_client{640, 420};

 signals:
  void trends_shown(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void leave_trends();
  void place_trends();

  TMainForm& window_;
  // Both go with the window before this does: the filter must not reach them then.
  QPointer<TrendsPanel> trends_;
  QPointer<QWidget> client_;
  QAction* toggle_ = nullptr;
  Page before_ = Page::Main;
  QSize page_client_;                  // the Main or Details page's, while the Trends page shows
  QSize trends_size_ = trends_client;  // the Trends page's last, for the next time
};

}  // namespace hxt
