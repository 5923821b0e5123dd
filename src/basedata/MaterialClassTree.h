#pragma once
#include "templates/CodeTreeWindow.h"

namespace ly {

// What the material class trees (the purchase classes of the base data, the
// stock classes of the warehouse) share: a tree of `table` whose root and
// fields say `entityWord`, Enter as Tab up to 11, duplicates told of "分类",
// `usedWord` naming a class in use or not deleted, a new class prefilled with
// the current code, every node shown.
CodeTreeDescription materialClassTree(const QString &windowName, const QString &table, const QString &codeColumn,
                                      const QString &nameColumn, const QString &entityWord, const QString &usedWord);

} // namespace ly
