#pragma once

#include <QAbstractButton>

namespace hxt {

// A status-bar panel that opens something when clicked. Being a button, it is reachable with
// Tab, pressed with Space, and shown to assistive technology as a button with its text as
// name, its enabled state and a press action; it paints as a raised panel.
class PanelButton : public QAbstractButton {
  Q_OBJECT

 public:
  PanelButton(const QString& name, const QString& description, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace hxt
