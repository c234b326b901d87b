#include "hyperlink.h"

#include <QColor>

namespace vorantis {

void SetHyperlinkText(QLabel* label, const QString& text, int colour) {
  label->setProperty(kHyperlinkCaption, text);
  QString name = QColor::fromRgb(static_cast<QRgb>(colour)).name();
  // The text is the program's own caption, but it may hold markup characters.
  label->setText(
      QStringLiteral("<a href=\"#\" style=\"color:%1\">%2</a>").arg(name, text.toHtmlEscaped()));
}

QLabel* MakeHyperlink(const QString& text, int colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setCursor(Qt::PointingHandCursor);
  SetHyperlinkText(label, text, colour);
  return label;
}

}  // namespace vorantis
