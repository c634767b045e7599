#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace hxt {

inline constexpr int about_box_client_width = 369;
inline constexpr int about_image_height = 200;
inline constexpr int about_text_panel_height = 146;

// Natural sizes of the about box's texts and button, measured from the widgets.
struct AboutBoxMeasures {
  QSize application_L, Version_L, Copyright_L, company_L, disclaimer_M, OKButton;
};

// Where everything in the about box goes: images and text_P in client coordinates, the rest
// within text_P.
struct AboutBoxLayout {
  QSize client;
  QRect product_Image, company_Image, text_P;
  QRect application_L, Version_L, Copyright_L, company_L, disclaimer_M, OKButton;
};

// Pure layout arithmetic of the about box: sizes in, rectangles out.
AboutBoxLayout layout_about_box(const AboutBoxMeasures& measures);

// The program's name, version, maker and contact, over a picture of the product.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* owner);

  QLabel* product_Image;
  QLabel* company_Image;
  QFrame* text_P;
  QLabel* application_L;
  QLabel* Version_L;
  QLabel* Copyright_L;
  QLabel* company_L;
  QTextEdit* disclaimer_M;
  QPushButton* OKButton;
};

}  // namespace hxt
