/*
 * Shows events in a read-only table, newest first, with a drop-down that limits the rows to one
 * kind. EventTableModel keeps every event in events_ in time order, plus rows_, a list of indices
 * into events_ for the events that pass the filter, newest first. All display data is read through
 * rows_. EventList connects the drop-down to the model's filter. A Copy action and a key filter
 * copy the selected rows to the clipboard as text lines, and a double click becomes
 * event_activated with the event's time.
 */
#include "display/event_list.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "display/qt_text.h"
#include "events/events_file.h"

namespace hxt {

EventTableModel::EventTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Walks events_ from the end so rows_ lists the newest passing event first. For example, with
// events at times 1, 2 and 3 that all pass, rows_ becomes {2, 1, 0}.
void EventTableModel::rebuild_rows() {
  rows_.clear();
  for (int i = static_cast<int>(events_.size()) - 1; i >= 0; --i) {
    if (passes(events_[static_cast<std::size_t>(i)])) rows_.push_back(i);
  }
}

// A full reset, since sorting can move every row.
void EventTableModel::set_events(std::vector<Event> events) {
  beginResetModel();
  events_ = std::move(events);
  // Newest first needs time order; merged sources may come in any.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const Event& a, const Event& b) { return a.time_ms < b.time_ms; });
  // The sort is stable, so events with equal times keep their incoming order, and rebuild_rows
  // then lists the later one first.
  rebuild_rows();
  endResetModel();
}

// Appends without sorting, relying on new events being no older than those held. Events that fail
// the filter are stored without a row and appear when the filter changes.
void EventTableModel::append_events(std::span<const Event> events) {
  std::vector<int> added;
  for (const Event& e : events) {
    events_.push_back(e);
    if (passes(e)) added.push_back(static_cast<int>(events_.size()) - 1);
  }
  if (added.empty()) return;
  // The newest go on top.
  beginInsertRows(QModelIndex(), 0, static_cast<int>(added.size()) - 1);
  // added holds indices in arrival order; reversing it puts the last one at row 0. For example,
  // rows {1, 0} plus new indices 2 and 3 become {3, 2, 1, 0}.
  std::reverse(added.begin(), added.end());
  rows_.insert(rows_.begin(), added.begin(), added.end());
  endInsertRows();
}

// A reset rather than row moves, because the filter can add or drop rows anywhere in the list.
void EventTableModel::set_kind_filter(std::optional<EventKind> kind) {
  beginResetModel();
  filter_ = kind;
  rebuild_rows();
  endResetModel();
}

void EventTableModel::set_colors(const ColorScheme& scheme) {
  scheme_ = scheme;
  // Only alarm rows use these colours, but every row is signalled. The signal is skipped when
  // there are no rows, since rowCount() - 1 would then be -1.
  if (!rows_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole});
  }
}

// Maps a view row through rows_ to the stored event. There is no bounds check, so callers must
// pass a row below rowCount().
const Event& EventTableModel::event_at(int row) const {
  return events_[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])];
}

int EventTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
  // Out-of-range rows return an empty value, so event_at is never reached with them.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Event& e = event_at(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case TimeColumn:
          return QDateTime::fromMSecsSinceEpoch(e.time_ms).toString(
              QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case UnitColumn:
          return qt_text(e.unit);
        case KindColumn:
          return qt_text(event_kind_name(e.kind));
        case TextColumn:
          return qt_text(e.text);
        default:
          return {};
      }
    case Qt::ToolTipRole:
      // The tooltip gives the time in format_event_time's form, next to the table's fixed
      // millisecond format.
      return qt_text(format_event_time(e.time_ms));
    // Alarm rows set both colours, so they read the same under a light or a dark theme.
    case Qt::BackgroundRole:
      if (e.alarm) return scheme_.alarm_background;
      return {};
    case Qt::ForegroundRole:
      if (e.alarm) return scheme_.alarm_text;
      return {};
    default:
      return {};
  }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case TimeColumn:
      return QStringLiteral("Time");
    case UnitColumn:
      return QStringLiteral("Unit");
    case KindColumn:
      return QStringLiteral("Kind");
    case TextColumn:
      return QStringLiteral("Event");
    default:
      return {};
  }
}

EventList::EventList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Events_Panel"));
  setAccessibleName(QStringLiteral("Events"));
  model_ = new EventTableModel(this);

  kind_CB_ = new QComboBox(this);
  kind_CB_->setObjectName(QStringLiteral("events_kind_CB"));
  kind_CB_->setAccessibleName(QStringLiteral("Show events of kind"));
  // -1 stands for no filter; each kind is stored as its integer value, which the
  // currentIndexChanged handler turns back into an EventKind.
  kind_CB_->addItem(QStringLiteral("All kinds"), -1);
  for (EventKind kind : all_event_kinds) {
    kind_CB_->addItem(qt_text(event_kind_name(kind)), static_cast<int>(kind));
  }
  auto* filter_label = new QLabel(QStringLiteral("Show:"), this);
  filter_label->setBuddy(kind_CB_);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("events_table"));
  table_->setAccessibleName(QStringLiteral("Event list"));
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  // Row height is one text line plus a few pixels, matching setWordWrap(false) below.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  table_->setColumnWidth(EventTableModel::TimeColumn, 190);
  table_->setColumnWidth(EventTableModel::UnitColumn, 90);
  table_->setColumnWidth(EventTableModel::KindColumn, 80);

  auto* copy = new QAction(QStringLiteral("Copy"), table_);
  copy->setObjectName(QStringLiteral("events_copy_A"));
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut works only while the table or its children have focus, not anywhere in the
  // window.
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  table_->addAction(copy);
  // A right-click shows the table's actions, which here are just Copy.
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copy, &QAction::triggered, this, &EventList::copy_selection);
  // The view answers Ctrl+C itself with the current cell's text; whole rows are wanted.
  table_->installEventFilter(this);

  auto* top = new QHBoxLayout;
  top->addWidget(filter_label);
  top->addWidget(kind_CB_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);

  connect(kind_CB_, &QComboBox::currentIndexChanged, this, [this](int index) {
    const int kind = kind_CB_->itemData(index).toInt();
    model_->set_kind_filter(kind < 0 ? std::nullopt
                                     : std::optional<EventKind>(static_cast<EventKind>(kind)));
  });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double click on empty space gives an invalid index, which is ignored.
    if (index.isValid()) emit event_activated(model_->event_at(index.row()).time_ms);
  });
}

// Catches the Copy key before the view sees it and reports it as handled, so the view's own
// single-cell copy does not also run.
bool EventList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    copy_selection();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void EventList::set_events(std::vector<Event> events) {
  model_->set_events(std::move(events));
}

void EventList::append_events(std::span<const Event> events) {
  model_->append_events(events);
}

// Sets the drop-down, whose change signal applies the filter to the model. Selecting the index it
// already shows emits nothing, so the model is left as is.
void EventList::set_kind_filter(std::optional<EventKind> kind) {
  const int data = kind ? static_cast<int>(*kind) : -1;
  kind_CB_->setCurrentIndex(kind_CB_->findData(data));
}

void EventList::set_colors(const ColorScheme& scheme) {
  model_->set_colors(scheme);
}

QString EventList::selected_text() const {
  // selectedRows gives one index per fully selected row, in no set order, so the rows are sorted
  // to copy in table order, newest first.
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::string text;
  for (const QModelIndex& index : rows) {
    // Each appended line ends in a two-character break; the lines below drop the last character
    // and turn the one before it into a single newline.
    append_event_line(text, model_->event_at(index.row()));
    text.pop_back();  // the clipboard takes the platform's line ends: LF only
    text.back() = '\n';
  }
  return QString::fromStdString(text);
}

void EventList::copy_selection() {
  const QString text = selected_text();
  // An empty selection leaves the clipboard unchanged.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace hxt
