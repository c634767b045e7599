#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace hxt {

class EventList;
class TrendsPage;
class TrendsPanel;

// Past datalogs read back into a window of their own: their trends and the events their
// status columns show, beside the main window and its live Trends page.
class TrendsWindow : public QWidget {
  Q_OBJECT

 public:
  ~TrendsWindow() override;

  // Reads the datalog files into a window of their own (deleted when closed); tells the user
  // about files that could not be read and damaged lines that were skipped.
  static TrendsWindow* open_datalogs(const QStringList& paths, QWidget* owner);

  TrendsPage* trends() const;
  EventList* events() const;

 private:
  struct PastData;
  explicit TrendsWindow(std::unique_ptr<PastData> past);

  std::unique_ptr<PastData> past_;
  TrendsPanel* panel_ = nullptr;
};

}  // namespace hxt
