#pragma once
// A clickable text drawn in a link colour.

#include <QLabel>

namespace vorantis {

/// Property holding the caption without markup.
inline constexpr char kHyperlinkCaption[] = "caption";

/// A label showing `text` as a link in colour 0xRRGGBB.
QLabel* MakeHyperlink(const QString& text, int colour, QWidget* parent);
/// Replaces the text, keeping the colour.
void SetHyperlinkText(QLabel* label, const QString& text, int colour);

}  // namespace vorantis
