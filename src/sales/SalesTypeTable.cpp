/*
 * Fills the description of a code, name and remark table from the caller's names, building its
 * captions and messages around one word.
 */
#include "sales/SalesTypeTable.h"

namespace ly {

CodeTableDescription salesTypeTableDescription(const QString &windowName, const QString &word,
                                               const QString &rightEdit, const QString &table,
                                               const QString &codeColumn, const QString &nameColumn)
{
    CodeTableDescription d;
    d.windowName = windowName;
    // With the word 销售类型 both caption and report title read 销售类型设置.
    d.caption = d.reportTitle = word + QStringLiteral("设置");
    d.rightEdit = rightEdit;
    d.table = table;
    d.codeColumn = codeColumn;
    d.nameColumn = nameColumn;
    d.entityWord = word;
    // Filled by position: duplicate code, duplicate name, code in use, unknown failure.
    d.messages = {word + QStringLiteral("编码重复!"), word + QStringLiteral("名称重复!"),
                  QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    // Codes and names use the caller's columns, but the third is fixed, so the table must have a
    // Remark column.
    d.fields = {CodeTableField{0, word + QStringLiteral("编码:"), codeColumn},
                CodeTableField{1, word + QStringLiteral("名称:"), nameColumn},
                CodeTableField{2, QStringLiteral("备注:"), QStringLiteral("Remark")}};
    d.columns = {{QStringLiteral("001"), codeColumn},
                 {QStringLiteral("002"), nameColumn},
                 {QStringLiteral("003"), QStringLiteral("Remark")}};
    return d;
}

} // namespace ly
