#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <optional>
#include <span>
#include <vector>

#include "display/colors.h"
#include "events/event.h"

class QComboBox;
class QTableView;

namespace hxt {

// The events as table rows, newest first, optionally of one kind only.
class EventTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TimeColumn, UnitColumn, KindColumn, TextColumn, ColumnCount };

  explicit EventTableModel(QObject* parent = nullptr);

  void set_events(std::vector<Event> events);
  void append_events(std::span<const Event> events);
  void set_kind_filter(std::optional<EventKind> kind);
  void set_colors(const ColorScheme& scheme);

  const Event& event_at(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void rebuild_rows();
  bool passes(const Event& e) const { return !filter_ || e.kind == *filter_; }

  std::vector<Event> events_;  // oldest first, as they happened
  std::vector<int> rows_;      // indices into events_, newest first
  std::optional<EventKind> filter_;
  ColorScheme scheme_;
};

// What happened when: a filterable, copyable list of events, newest first. It shows what it is
// given; a double click asks for the moment to be shown on the Trends page.
class EventList : public QWidget {
  Q_OBJECT

 public:
  explicit EventList(QWidget* parent = nullptr);

  void set_events(std::vector<Event> events);
  void append_events(std::span<const Event> events);
  void set_kind_filter(std::optional<EventKind> kind);
  void set_colors(const ColorScheme& scheme);

  // The selected rows as the events file writes them (TAB-separated, full local time with its
  // offset), one per line, in the order shown; what Ctrl+C and "Copy" put on the clipboard.
  QString selected_text() const;
  void copy_selection();

  QTableView* table() const { return table_; }
  QComboBox* kind_filter() const { return kind_CB_; }
  const EventTableModel& model() const { return *model_; }

 signals:
  void event_activated(int64_t time_ms);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EventTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QComboBox* kind_CB_ = nullptr;
};

}  // namespace hxt
