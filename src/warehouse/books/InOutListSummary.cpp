/*
 * Sums stock lines into quantity and money per material, optionally split by partner or
 * department, with a single grouped statement. section() reads the grouping from the conditions,
 * builds the WHERE text and its values side by side, runs the query and fills the table that
 * columns() lays out. The direction set at construction picks the line flag, the partner fields
 * and the summed fields. Values are bound by position, so a new condition must append its text and
 * its value at the same step.
 */
#include "warehouse/books/InOutListSummary.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

namespace ly {

// Both group columns exist in every grouping, with an unused one marked Never, so a layout key
// keeps its meaning whichever grouping is chosen.
SummaryColumns InOutListSummary::columns(int grouping) const
{
    const bool receipts = direction_ == Direction::Receipts;
    SummaryColumns cols;
    const auto text = [&](const char *key, const QString &heading, bool shown) {
        SummaryColumn col{.key = QString::fromLatin1(key), .heading = heading};
        col.layoutKey = col.key;
        col.view = shown ? SummaryView::Always : SummaryView::Never;
        cols.add(col);
    };
    text("001", receipts ? QStringLiteral("供应商") : QStringLiteral("客户"), grouping == ByPartner);
    text("002", QStringLiteral("部门"), grouping == ByDepartment);
    text("003", QStringLiteral("物料编码"), true);
    text("004", QStringLiteral("物料名称"), true);
    text("005", QStringLiteral("规格型号"), true);
    text("006", QStringLiteral("单位"), true);
    for (const auto &[key, heading] :
         {std::pair{"007", receipts ? QStringLiteral("入库数量") : QStringLiteral("出库数量")},
          std::pair{"008", receipts ? QStringLiteral("入库金额") : QStringLiteral("出库金额")}}) {
        SummaryColumn col{.key = QString::fromLatin1(key), .heading = heading, .quantity = true};
        col.money = col.key == u"008";
        col.layoutKey = col.key;
        cols.add(col);
    }
    return cols;
}

QString InOutListSummary::totalCaptionKey(int grouping)
{
    return grouping == ByPartner ? QStringLiteral("001")
           : grouping == ByDepartment ? QStringLiteral("002")
                                      : QStringLiteral("003");
}

SummaryTable InOutListSummary::section(Connection &conn, const SummaryConditions &c, const SummaryKey &) const
{
    const bool receipts = direction_ == Direction::Receipts;
    // A missing value converts to 0 and so groups by material. Numbers outside the enum are pulled
    // to its ends, so 7 groups by department.
    const int grouping = std::clamp(c.own.value(kGrouping).toInt(), 0, 2);
    const QString partner = receipts ? QStringLiteral("SupplierCode") : QStringLiteral("CusCode");
    const QString partnerName = receipts ? QStringLiteral("SupplierName") : QStringLiteral("CusName");

    // The group's own code and name columns (none when grouping by material).
    QString groupCode, groupName;
    if (grouping == ByPartner) {
        groupCode = partner;
        groupName = partnerName;
    } else if (grouping == ByDepartment) {
        groupCode = QStringLiteral("DeptCode");
        groupName = QStringLiteral("DeptName");
    }

    QString where = QStringLiteral(" WHERE InOutFlag = ?");
    QVariantList args{receipts ? 1 : 0};
    // GROUP BY puts NULL codes together, so without this term the lines with no partner or
    // department code would form rows of their own.
    if (!groupCode.isEmpty())
        where += QStringLiteral(" AND %1 IS NOT NULL").arg(groupCode);
    // Without a ticked warehouse nothing is found, never every warehouse.
    if (c.whCodes.isEmpty() && c.whCode.isEmpty())
        where += QStringLiteral(" AND 1 = 0");
    // The single-material term is switched off here; the material code range below narrows the
    // materials instead.
    const QueryCondition common = summaryFilter(conn.dialect(), c, {}, SummaryTerms{.material = false});
    where += common.sql;
    args += common.args;
    // Adds a term when its value is present: an unset name, blank text or an invalid date adds
    // nothing. Dates are bound as dates, other values as trimmed text. Term and value go in
    // together, which keeps the question marks and args in step.
    const auto own = [&](const QString &name, const QString &term) {
        const QVariant v = c.own.value(name);
        const bool empty = v.typeId() == QMetaType::QDate ? !v.toDate().isValid() : v.toString().trimmed().isEmpty();
        if (empty)
            return;
        where += QStringLiteral(" AND ") + term;
        args << (v.typeId() == QMetaType::QDate ? v : QVariant(v.toString().trimmed()));
    };
    own(kMaterialFrom, QStringLiteral("MNumber >= ?"));
    own(kMaterialTo, QStringLiteral("MNumber <= ?"));
    own(kPartner, partner + QStringLiteral(" = ?"));
    own(kDepartment, QStringLiteral("DeptCode = ?"));
    own(kDateFrom, QStringLiteral("BillDate >= ?"));
    own(kDateTo, QStringLiteral("BillDate <= ?"));

    // The blank literal keeps GroupName in the result for every grouping, so the field lookup
    // below needs no special case.
    const QString groupSelect =
        groupCode.isEmpty() ? QStringLiteral("'' AS GroupName, ")
                            : QStringLiteral("MAX(%1) AS GroupName, ").arg(groupName);
    // Grouping goes by code, so two suppliers with the same name keep separate rows even though
    // the table shows just the name.
    const QString groupBy = groupCode.isEmpty() ? QStringLiteral("MNumber") : groupCode + QStringLiteral(", MNumber");
    // %5 serves both GROUP BY and ORDER BY, so rows come by partner or department code first, then
    // by material. The five markers are replaced in one call, so a percent sign inside an inserted
    // text is left alone.
    const QString sql =
        QStringLiteral("SELECT %1MNumber, MAX(MName) AS MName, MAX(Model) AS Model, "
                       "MAX(PrimaryUnitName) AS PrimaryUnitName, %2 AS Quan, %3 AS Money "
                       "FROM KF_V_InOutList%4 GROUP BY %5 ORDER BY %5")
            .arg(groupSelect,
                 conn.dialect().sum(receipts ? QStringLiteral("FactReceiptQuan") : QStringLiteral("FactIssueQuan"),
                                    Dialect::kQuantityScale),
                 conn.dialect().sum(receipts ? QStringLiteral("EMoney") : QStringLiteral("IssueMoney"),
                                    Dialect::kAmountScale),
                 where, groupBy);
    const RecordSet rs = conn.query(sql, args);

    SummaryTable t(columns(grouping));
    const int fGroup = rs.fieldIndex(u"GroupName"), fMnumber = rs.fieldIndex(u"MNumber"),
              fMName = rs.fieldIndex(u"MName"), fModel = rs.fieldIndex(u"Model"),
              fUnit = rs.fieldIndex(u"PrimaryUnitName"), fQuan = rs.fieldIndex(u"Quan"),
              fMoney = rs.fieldIndex(u"Money");
    for (int r = 0; r < rs.recordCount(); ++r) {
        const int row = t.addRow();
        // When grouping by material, 001 and 002 stay unset, and columns() hides them.
        if (grouping == ByPartner)
            t.setText(row, u"001", rs.text(r, fGroup).trimmed());
        else if (grouping == ByDepartment)
            t.setText(row, u"002", rs.text(r, fGroup).trimmed());
        t.setText(row, u"003", rs.text(r, fMnumber).trimmed());
        t.setText(row, u"004", rs.text(r, fMName).trimmed());
        t.setText(row, u"005", rs.text(r, fModel).trimmed());
        t.setText(row, u"006", rs.text(r, fUnit).trimmed());
        t.setValue(row, u"007", rs.dec(r, fQuan).rounded(6));
        t.setValue(row, u"008", rs.dec(r, fMoney).rounded(6));
    }
    t.addTotal(totalCaptionKey(grouping));
    return t;
}

} // namespace ly
