#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QResizeEvent;
class QToolButton;

namespace hxt {

// A number field with a unit suffix and an up/down arrow pair that steps it between limits;
// Value is the only truth, the field's text is a view of it except while the user types.
class TNVSpinEdit : public QWidget {
  Q_OBJECT

 public:
  enum display_type_e { FLOAT, EXPONENT, AUTO };
  using Notification = std::function<void(TNVSpinEdit* sender)>;

  static constexpr int max_typed_length = 64;
  static constexpr int default_width = 70;
  static constexpr int default_height = 21;

  explicit TNVSpinEdit(QWidget* parent = nullptr);
  ~TNVSpinEdit() override;

  // Setting Value, Units, Precision or DisplayType shows the value again; none of the setters
  // clamps Value or notifies.
  double GetValue() const { return stepping_.value; }
  void SetValue(double value);
  QString GetUnits() const { return format_.units; }
  void SetUnits(const QString& units);
  int GetPrecision() const { return format_.precision; }
  void SetPrecision(int precision);
  display_type_e GetDisplayType() const { return format_.type; }
  void SetDisplayType(display_type_e display_type);
  double GetIncrement() const { return stepping_.increment; }
  void SetIncrement(double increment) { stepping_.increment = increment; }
  double GetMin() const { return stepping_.min; }
  void SetMin(double min) { stepping_.min = min; }
  double GetMax() const { return stepping_.max; }
  void SetMax(double max) { stepping_.max = max; }
  bool GetWrapValue() const { return stepping_.wrap; }
  void SetWrapValue(bool wrap) { stepping_.wrap = wrap; }

  QColor GetColorF() const;
  void SetColorF(const QColor& color);
  QFont GetFont() const;
  void SetFont(const QFont& font);
  // The field's text colour (the colour that belongs to Font in the original toolkit).
  QColor GetFontColor() const;
  void SetFontColor(const QColor& color);
  int GetWidth() const;
  void SetWidth(int width);
  int GetHeight() const;
  void SetHeight(int height);

  // Called with this control as sender, each only if set.
  Notification OnChange;           // a user action changed the value (always after an arrow click)
  Notification OnUpButtonPress;    // the up arrow was clicked
  Notification OnDownButtonPress;  // the down arrow was clicked

  void UpClick();
  void DownClick();
  void Show_Value();
  void Read_Value();
  void Refresh();

  QLineEdit* edit_field() const { return edit_; }
  QToolButton* up_button() const { return up_; }
  QToolButton* down_button() const { return down_; }

  QSize sizeHint() const override;

 protected:
  virtual void DoChange();
  virtual void DoUpButtonPress();
  virtual void DoDownButtonPress();
  virtual void DoExit();

  // Returns true when the key is consumed (Enter and line feed).
  bool KeyPressed(QKeyEvent* event);
  void EditExit();
  void Resize();

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void arrow_focused(QToolButton* button);

  QLineEdit* edit_;
  QWidget* arrows_;
  QToolButton* up_;
  QToolButton* down_;

  // The value and how the arrows and a typed number move it.
  struct Stepping {
    double value = 0;
    double increment = 0;
    double min = 0;
    double max = 0;
    bool wrap = false;

    void up();    // past max: min when wrapping, else max
    void down();  // below min: max when wrapping, else min
    // A number read from the field, kept within the limits (NaN counts as below).
    void take(double number);
  };
  // How the value is written into the field.
  struct Format {
    QString units;
    int precision = 0;
    display_type_e type = FLOAT;

    QString text(double value) const;
  };

  Stepping stepping_;
  Format format_;
};

}  // namespace hxt
