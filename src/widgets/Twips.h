#pragma once

class QWidget;

namespace ly {

// Sizes and positions of windows, controls, columns and rows are given in
// twips (1/1440 inch); the screen counts pixels. Every window converts with
// these: at the logical DPI of the widget's screen (the primary screen's
// without a widget, 96 without any screen), rounded to the nearest pixel.
int logicalDpi(const QWidget *widget = nullptr);
int twipsToPixels(int twips, const QWidget *widget = nullptr);
int pixelsToTwips(int pixels, const QWidget *widget = nullptr);
// The same at a DPI the caller took once (the grid converts every row and
// column it lays out).
int twipsToPixels(int twips, int dpi);
int pixelsToTwips(int pixels, int dpi);

} // namespace ly
