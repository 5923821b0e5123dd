#pragma once
#include "templates/CodeTableWindow.h"

namespace ly {

// A type table of the sales documents (the sell types, the contract types):
// code, name and remark, named by `word` in its caption, messages and field
// captions. The table and columns are the window's own fixed names.
CodeTableDescription salesTypeTableDescription(const QString &windowName, const QString &word,
                                               const QString &rightEdit, const QString &table,
                                               const QString &codeColumn, const QString &nameColumn);

} // namespace ly
