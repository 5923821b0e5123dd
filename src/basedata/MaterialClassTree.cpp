/*
 * Builds the shared tree description by taking the general one for a table and then setting what
 * material classes do differently.
 */
#include "basedata/MaterialClassTree.h"

namespace ly {

CodeTreeDescription materialClassTree(const QString &windowName, const QString &table, const QString &codeColumn,
                                      const QString &nameColumn, const QString &entityWord, const QString &usedWord)
{
    CodeTreeDescription d;
    // This replaces the whole table part, so it must precede the settings below.
    d.table = CodeTreeDescription::forTable(windowName, table, codeColumn, nameColumn, entityWord);
    d.table.enterTabLimit = 11;
    // The messages are matched by position, so their order matters.
    d.table.messages = {QStringLiteral("分类编码重复!"), QStringLiteral("分类名称重复!"),
                        QStringLiteral("该") + usedWord + QStringLiteral("已经被使用,不能删除!"),
                        QStringLiteral("出现未知情况,该") + usedWord + QStringLiteral("不能被删除!")};
    d.rootText = entityWord;
    d.messages.invalidCode = QStringLiteral("非法编码方式!");
    d.messages.noParent = QStringLiteral("没有上级编码!");
    d.prefillCodeOnAdd = true;
    d.openFullyExpanded = true;
    return d;
}

} // namespace ly
