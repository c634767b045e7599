/*
 * Places the Trends page above the event list in a vertical splitter, with a row holding the
 * Return button below. Activating an event calls show_range on the page, which stops following and
 * shows the minutes on either side of the event's time. Colors are passed on to both the page and
 * the list.
 */
#include "display/trends_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "display/event_list.h"
#include "display/trends_page.h"

namespace hxt {

namespace {

// Five minutes on each side of an event: an event at 1,000,000 ms shows [700,000, 1,300,000].
constexpr int64_t event_context_ms = 5 * 60 * 1000;

}  // namespace

TrendsPanel::TrendsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Trends_P"));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("trends_splitter"));
  Trends = new TrendsPage(splitter);
  Events = new EventList(splitter);
  // Extra height is shared two to one, giving the trends two thirds of it.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 1);

  Return_Button = new QPushButton(tr("Return to Main Page"), this);
  Return_Button->setObjectName(QStringLiteral("Trends_Return_Button"));
  Return_Button->setAccessibleName(tr("Return to Main Page"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Return_Button);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);

  connect(Events, &EventList::event_activated, Trends,
          [this](int64_t t) { Trends->show_range(t - event_context_ms, t + event_context_ms); });
}

void TrendsPanel::set_colors(const ColorScheme& scheme) {
  Trends->set_colors(scheme);
  Events->set_colors(scheme);
}

}  // namespace hxt
