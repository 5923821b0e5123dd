/*
 * Fills an editable grid with the coding schemes, checks an edited scheme and writes it back. The
 * row's own cells link the steps: loadRows puts the item code and limits there, cellRule reads the
 * limits and writeRow the code, without another query.
 */
#include "basedata/Gy_CodeScheme.h"

#include "core/CodeScheme.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "templates/QueryDialog.h"
#include "db/Connection.h"

namespace ly {

Gy_CodeScheme::Gy_CodeScheme(QWidget *parent)
    : GridEditWindow({.windowName = QStringLiteral("Gy_CodeScheme"),
                      .caption = QStringLiteral("系统分级编码方案设置"),
                      .printTitle = QStringLiteral("系统编码方案设置"),
                      .gridCode = QStringLiteral("Gy_CodeScheme"),
                      .reportCode = QStringLiteral("Gy_CodeScheme")},
                     parent)
{
}

void Gy_CodeScheme::loadRows(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral(
        "SELECT ItemCode, ItemName, MaxLevel, MaxLength, CodeScheme FROM Gy_CodeScheme ORDER BY ItemCode"));
    // A limit of 0 shows as a blank cell: MaxLevel 3 with MaxLength 0 gives "3" and "". cellRule
    // later reads these cells, so it meets the blank, not the 0.
    auto shown = [](int value) { return value == 0 ? QString() : QString::number(value); };
    for (int i = 0; i < rs.recordCount(); ++i) {
        const int r = appendGridRow();
        setCell(r, u"001", rs.text(i, rs.fieldIndex(u"ItemCode")).trimmed());
        setCell(r, u"002", rs.text(i, rs.fieldIndex(u"ItemName")).trimmed());
        setCell(r, u"003", shown(int(rs.toInt64(i, rs.fieldIndex(u"MaxLevel")))));
        setCell(r, u"004", shown(int(rs.toInt64(i, rs.fieldIndex(u"MaxLength")))));
        // Unlike the code and name, the scheme is shown as stored, without trimming.
        setCell(r, u"005", rs.text(i, rs.fieldIndex(u"CodeScheme")));
    }
}

std::optional<QString> Gy_CodeScheme::cellRule(int row, int col)
{
    // Only the scheme column has a rule; for other columns no message is returned.
    if (col != colOf(u"005"))
        return std::nullopt;
    return codeSchemeRuleMessage(WglrGrid->TextMatrix(row, col), leadingNumber(cell(row, u"003").trimmed()),
                                 leadingNumber(cell(row, u"004").trimmed()));
}

void Gy_CodeScheme::writeRow(Connection &conn, int row)
{
    // An item that is gone by now writes nothing and counts as saved.
    conn.execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = ? WHERE ItemCode = ?"),
                 {cell(row, u"005"), cell(row, u"001").trimmed()});
}

} // namespace ly
