#pragma once

namespace ly {

// Every length of the page document is in twips (1/1440 inch), measured from
// the sheet's top-left corner, so a laid-out document is the same on screen,
// on a printer and in a PDF file.
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;

} // namespace ly
