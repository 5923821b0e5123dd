/*
 * Fills a grid with the numbering settings and turns edited cells back into one update per row.
 * Mode and serial kind are shown as texts that begin with their number, and writing reads that
 * first character back, so the texts and the parsing must change together. Loading also records
 * which bill types have documents, and the edit check relies on that record.
 */
#include "basedata/BillNumberWindow.h"

#include "basedata/BillNumberRules.h"
#include "basedata/TextValue.h"
#include "widgets/Grid.h"
#include "db/Connection.h"

namespace ly {

Gy_BillNumber::Gy_BillNumber(QWidget *parent)
    : GridEditWindow({.windowName = QStringLiteral("Gy_BillNumber"),
                      .caption = QStringLiteral("单据设置"),
                      .printTitle = QStringLiteral("单 据 设 置"),
                      .gridCode = QStringLiteral("Gy_BillNumber"),
                      .reportCode = QStringLiteral("Gy_BillNumber")},
                     parent)
{
}

void Gy_BillNumber::loadRows(Connection &conn)
{
    // A length of 0 is shown as an empty cell; the counter in column 009 does not go through this
    // and shows its 0.
    auto shown = [](long long value) { return value == 0 ? QString() : QString::number(value); };
    // Read again at each load, so that reloading the grid also renews which rows are locked.
    typesWithDocuments_ = billTypesWithDocuments(conn);
    for (RecordSet rs = conn.query(QStringLiteral("SELECT BillType, BillCode, BillName, BillCodeMode, Profix, CodeLen, "
                                                  "totallen, Glida, IDNow FROM Gy_BillNumber ORDER BY BillType, BillCode"));
         !rs.eof(); rs.moveNext()) {
        const int r = appendGridRow();
        setCell(r, u"001", rs.trimmed(u"BillType"));
        setCell(r, u"002", rs.trimmed(u"BillCode"));
        setCell(r, u"003", rs.text(u"BillName"));
        setCell(r, u"004", billCodeModeText(rs.toInt(u"BillCodeMode")));
        setCell(r, u"005", rs.trimmed(u"Profix"));
        setCell(r, u"006", shown(rs.toInt64(u"CodeLen")));
        setCell(r, u"007", shown(rs.toInt64(u"totallen")));
        setCell(r, u"008", serialKindText(rs.toInt(u"Glida")));
        setCell(r, u"009", QString::number(rs.toInt64(u"IDNow")));
    }
}

std::optional<QString> Gy_BillNumber::cellRule(int row, int col)
{
    // Other columns have no rule here. The three length cells are checked together, since a longer
    // prefix can break the limit as well as a shorter total length.
    if (col != colOf(u"005") && col != colOf(u"006") && col != colOf(u"007"))
        return std::nullopt;
    if (billNumberLengthsFit(cell(row, u"005"), cell(row, u"006"), cell(row, u"007")))
        return std::nullopt;
    return kBillNumberLengthMessage;
}

// The first character carries the stored number: "2--月流水号" is written as 2. A stored mode other
// than 0 is shown as "1--…" and is therefore written back as 1.
void Gy_BillNumber::writeRow(Connection &conn, int row)
{
    // A bill code whose row is gone writes nothing and counts as saved.
    saveBillNumberSetting(conn, {.billCode = cell(row, u"002").trimmed(),
                                 .mode = textIntValue(cell(row, u"004").trimmed().left(1)),
                                 .prefix = cell(row, u"005").trimmed(),
                                 .codeLength = textIntValue(cell(row, u"006")),
                                 .totalLength = textIntValue(cell(row, u"007")),
                                 .serialKind = textIntValue(cell(row, u"008").trimmed().left(1))});
}

bool Gy_BillNumber::canEditRow(int row) const
{
    return billNumberRowEditable(cell(row, u"001"), typesWithDocuments_);
}

} // namespace ly
