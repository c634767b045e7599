#include "app/page_switcher.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "app/main_form.h"
#include "app/window_frame.h"
#include "display/details_page.h"
#include "display/main_page.h"
#include "display/page_layout.h"
#include "display/status_bar.h"
#include "display/trends_panel.h"

namespace hxt {

PageSwitcher::PageSwitcher(TMainForm& window, TrendsPanel& trends)
    : QObject(&window), window_(window), trends_(&trends), client_(window.Client_P) {
  trends_->hide();
  QMenu* view = window.menuBar()->addMenu(tr("&View"));
  view->setObjectName(QStringLiteral("View1"));
  view->menuAction()->setObjectName(QStringLiteral("View1"));
  toggle_ = view->addAction(tr("&Trends Page"));
  toggle_->setObjectName(QStringLiteral("TrendsPage1"));
  toggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  toggle_->setCheckable(true);

  connect(toggle_, &QAction::triggered, this, &PageSwitcher::toggle_trends);
  connect(window.Main_Panel->Trends, &QPushButton::clicked, this, &PageSwitcher::show_trends);
  connect(window.Detail_Panel->Trends_Button, &QPushButton::clicked, this,
          &PageSwitcher::show_trends);
  connect(trends_->Return_Button, &QPushButton::clicked, this, &PageSwitcher::return_to_main);
  // The client area follows the window while the Trends page lets it be resized; a page shown
  // by other means (the window's own handlers) ends the Trends page.
  window.Client_P->installEventFilter(this);
  window.Main_Panel->installEventFilter(this);
  window.Detail_Panel->installEventFilter(this);
}

PageSwitcher::Page PageSwitcher::page() const {
  if (!trends_->isHidden()) return Page::Trends;
  return window_.Detail_Panel->isHidden() ? Page::Main : Page::Details;
}

void PageSwitcher::show_trends() {
  if (page() == Page::Trends) return;
  before_ = page();
  QWidget* client = window_.Client_P;
  page_client_ = client->size();
  WindowFrame& frame = window_.frame();
  const QSize menu = frame.natural_size() - client->size();

  QSize wanted = trends_size_;
  QPoint place = window_.pos();
  if (const QScreen* screen = window_.screen()) {
    // As large as asked where the screen allows, and moved back onto it where it grew off.
    const QRect available = screen->availableGeometry();
    const QSize decoration = window_.frameGeometry().size() - window_.size();  // title bar
    wanted = wanted.boundedTo(available.size() - menu - decoration);
    const QSize grown = wanted + menu + decoration;
    place.setX(
        std::max(available.left(), std::min(place.x(), available.right() + 1 - grown.width())));
    place.setY(
        std::max(available.top(), std::min(place.y(), available.bottom() + 1 - grown.height())));
  }
  wanted = wanted.expandedTo(smallest_trends_client);

  window_.Main_Panel->hide();
  window_.Detail_Panel->hide();
  frame.free(smallest_trends_client);
  window_.resize(wanted + menu);
  window_.move(place);
  client->resize(wanted);
  // Laid out at its size before it shows: the charts fit their axis labels to the size they
  // are first drawn at.
  place_trends();
  trends_->show();

  QString caption = QString::fromLatin1(program_name);
  caption += QLatin1String(": Trends Page");
  window_.setWindowTitle(caption);
  toggle_->setChecked(true);
  emit trends_shown(true);
}

void PageSwitcher::return_to_main() {
  leave_trends();
  window_.Simple_ButtonClick();
}

void PageSwitcher::toggle_trends() {
  if (page() != Page::Trends) {
    show_trends();
    return;
  }
  const Page back = before_;
  leave_trends();
  if (back == Page::Details) {
    window_.DetailsClick();
  } else {
    window_.Simple_ButtonClick();
  }
}

// The window's handlers lay the page out at the client area's width: it goes back to the
// page's own first.
void PageSwitcher::leave_trends() {
  toggle_->setChecked(false);
  if (trends_->isHidden()) return;
  trends_size_ = window_.Client_P->size();
  trends_->hide();
  window_.frame().fit(page_client_);
  emit trends_shown(false);
}

void PageSwitcher::place_trends() {
  const QSize client = window_.Client_P->size();
  const int status_height =
      layout_status_bar(client.width(), window_.Status_P->panel_height()).height;
  const int page_height = std::max(client.height() - status_height, 0);
  window_.Status_P->place(page_height, client.width());
  trends_->setGeometry(0, 0, client.width(), page_height);
}

bool PageSwitcher::eventFilter(QObject* watched, QEvent* event) {
  if (!trends_.isNull() && !client_.isNull() && !trends_->isHidden()) {
    if (watched == client_ && event->type() == QEvent::Resize) {
      place_trends();
    } else if (watched != client_ && event->type() == QEvent::Show) {
      // The window's own handler (a key) showed a page, laid out at the Trends page's width:
      // once the Trends page is gone, the page is laid out again at its own.
      leave_trends();
      const bool details = watched == window_.Detail_Panel;
      QMetaObject::invokeMethod(
          this, [this, details] { details ? window_.DetailsClick() : window_.Simple_ButtonClick(); },
          Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hxt
