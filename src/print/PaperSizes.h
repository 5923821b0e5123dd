#pragma once
#include <QPageSize>
#include <QSizeF>
#include <QString>

namespace ly {

constexpr int kCustomPaper = 256;

// The page size of a Windows paper number (1 Letter, 8 A3, 9 A4, 11 A5, ...);
// an unknown number gives A4.
QPageSize pageSizeOfPaperCode(int code);
// A4 portrait size of a paper number in twips (portrait width, height).
QSizeF paperSizeTwips(int code);

// The name of paper numbers 1 to 68 shown in the preview's status bar (48 and
// 49 have none); empty for every other number.
QString paperName(int code);
// The paper as the page setup's paper list shows it: its Chinese name and
// its size in millimetres ("A4  210 x 297 毫米"); empty where paperName is.
QString paperListName(int code);

} // namespace ly
