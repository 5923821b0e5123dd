#pragma once
#include <QString>
#include <functional>

namespace ly {

// Opens a workbook the program has written with the desktop's spreadsheet
// program. Returns whether one took it.
using SpreadsheetOpener = std::function<bool(const QString &file)>;

// The opener in use: the desktop's handler of the file type unless one was
// installed (tests install their own; an empty function restores the desktop's).
void installSpreadsheetOpener(SpreadsheetOpener opener);

// Opens the file; when no program takes it, tells the operator where it is
// ("文件已保存到: " and the path). Returns whether it was opened.
bool openWorkbookOrShowPath(const QString &file);

} // namespace ly
