/*
 * Builds the fixed-size About dialog. The constructor creates two picture labels, a sunken text
 * panel holding four labels, a read-only two-line contact memo and an OK button that accepts the
 * dialog. It then measures the labels and passes the sizes to layout_about_box, a pure function
 * that turns measured sizes into rectangles. Texts and fonts must therefore be set before the size
 * hints are taken. Panel children are placed relative to text_P. Only the product picture is
 * shown; the company image shares its rectangle and starts hidden.
 */
#include "app/about_box.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "app/app_resources.h"
#include "app/product.h"

namespace hxt {
namespace {

constexpr const char* application_name = product::name;
constexpr char copyright_notice[] = "Copyright \u00a9 2025 Norvane";
constexpr char contact_question[] = "If you have any questions or comments please contact us at";
constexpr char contact_address[] = "support@norvane.example";

// One margin separates the dialog edge, the image and the panel, so the client height counts three
// of them.
constexpr int image_margin = 2;
constexpr int text_inset = 10;

// Designed places within text_P; the layout takes their tops and derives the lefts.
constexpr int first_row_top = 10;
constexpr int second_row_top = 30;
constexpr int disclaimer_top = 52;
constexpr QSize disclaimer_size{361, 56};
constexpr int ok_top = 113;
constexpr int memo_margin = 1;
constexpr int layout_slack = 4;  // the text layout keeps room for the caret and rounding
constexpr qreal min_memo_point_size = 7;
constexpr QSize ok_size{75, 25};

// Rectangle from a top-left corner and a size, so each child keeps its measured or designed size.
QRect at(int left, int top, QSize size) {
  return QRect(QPoint(left, top), size);
}

}  // namespace

// The left-column labels sit text_inset from the panel's left edge. The right-column labels end
// text_inset from its right edge. The memo and the button are centred by integer halving, so an
// odd leftover pixel falls to the right. For example, a 365-wide panel and a 75-wide button give a
// left of (365 - 75) / 2 = 145.
AboutBoxLayout layout_about_box(const AboutBoxMeasures& m) {
  AboutBoxLayout out;
  const int inner_width = about_box_client_width - 2 * image_margin;
  out.product_Image = QRect(image_margin, image_margin, inner_width, about_image_height);
  out.company_Image = out.product_Image;
  // QRect::bottom() is top + height - 1, so the +1 starts the panel just below the image before
  // the margin is added.
  out.text_P = QRect(image_margin, out.company_Image.bottom() + 1 + image_margin, inner_width,
                     about_text_panel_height);
  // The height stacks the image, the panel, and the margins above, between and below them.
  out.client = QSize(about_box_client_width,
                     out.company_Image.height() + out.text_P.height() + 3 * image_margin);

  const int panel_width = out.text_P.width();
  out.application_L = at(text_inset, first_row_top, m.application_L);
  out.Version_L = at(text_inset, second_row_top, m.Version_L);
  out.Copyright_L =
      at(panel_width - text_inset - m.Copyright_L.width(), first_row_top, m.Copyright_L);
  out.company_L = at(panel_width - text_inset - m.company_L.width(), second_row_top, m.company_L);
  out.disclaimer_M = at((panel_width - m.disclaimer_M.width()) / 2, disclaimer_top, m.disclaimer_M);
  out.OKButton = at((panel_width - m.OKButton.width()) / 2, ok_top, m.OKButton);
  return out;
}

TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  init_app_resources();
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setWindowIcon(QIcon(QString::fromLatin1(app_icon_path)));
  // Takes only the owner's window colour, so the dialog matches it while keeping its own other
  // palette roles.
  if (owner) {
    QPalette own = palette();
    own.setColor(QPalette::Window, owner->palette().color(QPalette::Window));
    setPalette(own);
  }

  product_Image = new QLabel(this);
  product_Image->setObjectName(QStringLiteral("product_Image"));
  company_Image = new QLabel(this);
  company_Image->setObjectName(QStringLiteral("company_Image"));
  for (QLabel* image : {product_Image, company_Image}) image->setAlignment(Qt::AlignCenter);
  product_Image->setAccessibleName(QStringLiteral("Product picture"));
  company_Image->setAccessibleName(QStringLiteral("Company logo"));

  text_P = new QFrame(this);
  text_P->setObjectName(QStringLiteral("text_P"));
  text_P->setFrameShape(QFrame::Panel);
  text_P->setFrameShadow(QFrame::Sunken);

  QFont bold = font();
  bold.setBold(true);
  application_L = new QLabel(text_P);
  application_L->setObjectName(QStringLiteral("application_L"));
  application_L->setFont(bold);
  Version_L = new QLabel(text_P);
  Version_L->setObjectName(QStringLiteral("Version_L"));
  Version_L->setFont(bold);
  Copyright_L = new QLabel(QString::fromUtf8(copyright_notice), text_P);
  Copyright_L->setObjectName(QStringLiteral("Copyright_L"));
  company_L = new QLabel(text_P);
  company_L->setObjectName(QStringLiteral("company_L"));

  disclaimer_M = new QTextEdit(text_P);
  disclaimer_M->setObjectName(QStringLiteral("disclaimer_M"));
  disclaimer_M->setReadOnly(true);
  disclaimer_M->setFrameShape(QFrame::NoFrame);
  disclaimer_M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  disclaimer_M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  disclaimer_M->document()->setDocumentMargin(memo_margin);
  QPalette memo_palette = disclaimer_M->palette();
  // Paints the memo's base in the dialog's window colour so the read-only text blends into the
  // panel.
  memo_palette.setColor(QPalette::Base, palette().color(QPalette::Window));
  disclaimer_M->setPalette(memo_palette);

  OKButton = new QPushButton(QStringLiteral("OK"), text_P);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  Version_L->setText(QStringLiteral("Version ") + QString::fromLatin1(product::version));
  company_L->setText(QString::fromLatin1(product::maker));
  application_L->setText(QString::fromLatin1(application_name));

  // Each append adds its text as a separate paragraph, so the question and the contact stay on
  // separate lines.
  disclaimer_M->clear();
  disclaimer_M->append(QString::fromLatin1(contact_question));
  disclaimer_M->append(QString::fromLatin1(contact_address));
  // The two lines are meant to stay two lines; a wide desktop font is stepped down until the
  // longer one fits.
  QFont memo_font = disclaimer_M->font();
  // With the designed 361-pixel width this leaves 361 - 2 - 4 = 355 pixels for the longer line.
  const int line_room = disclaimer_size.width() - 2 * memo_margin - layout_slack;
  // Steps down half a point at a time and stops at min_memo_point_size, even if the line is still
  // too wide there.
  while (memo_font.pointSizeF() > min_memo_point_size &&
         QFontMetrics(memo_font).horizontalAdvance(QString::fromLatin1(contact_question)) >
             line_room) {
    memo_font.setPointSizeF(memo_font.pointSizeF() - 0.5);
  }
  disclaimer_M->setFont(memo_font);
  // Selects the whole document so the centred alignment is merged into both paragraphs.
  QTextCursor all(disclaimer_M->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  all.mergeBlockFormat(centred);

  // Size hints are read only now, after the texts and bold fonts are set, so they reflect the
  // final text widths.
  AboutBoxMeasures m;
  m.application_L = application_L->sizeHint();
  m.Version_L = Version_L->sizeHint();
  m.Copyright_L = Copyright_L->sizeHint();
  m.company_L = company_L->sizeHint();
  // The memo and the button take designed sizes rather than hints, so their places do not depend
  // on the font.
  m.disclaimer_M = disclaimer_size;
  m.OKButton = ok_size;
  const AboutBoxLayout layout = layout_about_box(m);

  product_Image->setGeometry(layout.product_Image);
  company_Image->setGeometry(layout.company_Image);
  // Scales each picture into its label while keeping the aspect ratio, so it is letterboxed, not
  // stretched.
  const auto fit = [](const char* path, QSize size) {
    return QPixmap(QString::fromLatin1(path))
        .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  };
  product_Image->setPixmap(fit(product_picture_path, layout.product_Image.size()));
  company_Image->setPixmap(fit(company_logo_path, layout.company_Image.size()));
  text_P->setGeometry(layout.text_P);
  application_L->setGeometry(layout.application_L);
  Version_L->setGeometry(layout.Version_L);
  Copyright_L->setGeometry(layout.Copyright_L);
  company_L->setGeometry(layout.company_L);
  disclaimer_M->setGeometry(layout.disclaimer_M);
  OKButton->setGeometry(layout.OKButton);
  setFixedSize(layout.client);

  company_Image->hide();
  product_Image->show();
}

}  // namespace hxt
