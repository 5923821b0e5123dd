#pragma once
#include "print/SafeFile.h"

#include <QString>

namespace ly {

class PrintGrid;

// The file kinds the print options dialog offers. The word-processor kind is
// written as HTML, which word processors open with the table intact.
enum class ExportKind { Spreadsheet, WordProcessor, Text, Html };

// The kind a file name's extension asks for (.xlsx/.xls, .doc, .txt,
// .htm/.html); `fallback` for any other.
ExportKind exportKindOfFile(const QString &path, ExportKind fallback);
// The extension written for a kind ("xlsx", "doc", "txt", "htm").
QString exportExtension(ExportKind kind);
// The name an export is written under: the kind's extension added when the
// name has none, and ".xls" made ".xlsx" (the spreadsheet written is an
// .xlsx workbook, which a spreadsheet program refuses under the old name).
QString exportFileName(const QString &path, ExportKind kind);

// Writes the print grid to the file, header rows included:
//   Spreadsheet  .xlsx, merged header cells merged, column widths kept, number
//                cells of number columns as numbers in the column's format;
//   Html / WordProcessor  UTF-8 HTML, merged header cells as row and column spans;
//   Text         UTF-8, one line per row, cells separated by tabs.
// The file is written through a temporary file that replaces it only when
// complete, and a spreadsheet is read back whole before it counts as
// written. Returns false with the reason in the program's words in `error`
// (naming the file) and its kind in `failure`.
bool exportPrintGrid(const PrintGrid &grid, const QString &path, ExportKind kind, QString *error = nullptr,
                     WriteFailure *failure = nullptr);

} // namespace ly
