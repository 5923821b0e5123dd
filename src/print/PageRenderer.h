#pragma once
#include "print/PageDocument.h"

class QPainter;

namespace ly {

// Draws one page of a laid-out document. The painter's transform must map
// twips to the device (see twipsTransformScale); preview, printers and PDF all
// draw through here.
void renderPage(QPainter &painter, const Page &page);

// The scale from twips to device pixels of a device with this resolution.
inline double twipsTransformScale(double deviceDpi) { return deviceDpi / kTwipsPerInch; }

// Cell padding of tables, twips.
constexpr double kTableCellPadding = 45;

} // namespace ly
