/*
 * Checks one edited cell of a requisition line and brings the rest of the line into agreement with
 * it. checkCell picks the rule by the column code, looks codes and names up in the database, and
 * calls recalc for the cells that bear on the amounts. The line is changed in place, and refusals
 * return before anything in it is written. The numbers of decimals come from the context given at
 * construction.
 */
#include "warehouse/requisition/RequisitionLineRules.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"

namespace ly {

RequisitionLineRules::RequisitionLineRules(Connection &conn, RequisitionContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

BillOutcome RequisitionLineRules::checkCell(RequisitionLine &line, QStringView code)
{
    const QString text = line.cell(code).trimmed();
    if (code == u"001") {
        // An emptied material takes its descriptions with it, while quantity, price and money stay
        // on the line.
        if (text.isEmpty()) {
            line.MName.clear();
            line.Model.clear();
            line.PrimaryUnitName.clear();
            return BillOutcome::done();
        }
        // The text is bound three times: as code, as name and for the ordering. If "A1" is the
        // code of one material and the name of another, the CASE puts the code match first and the
        // limit keeps that one.
        RecordSet rs = conn_.query(QStringLiteral("SELECT MNumber, MName, model, primaryunitname FROM gy_material "
                                                  "WHERE stopflag = 0 AND (MNumber = ? OR MName = ?) "
                                                  "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber") +
                                       Dialect::limit(1),
                                   {text, text, text});
        if (rs.recordCount() == 0)
            return BillOutcome::refused(QStringLiteral("此物料编码不存在!"));
        rs.moveFirst();
        line.MNumber = rs.trimmed(u"MNumber");
        line.MName = rs.trimmed(u"MName");
        line.Model = rs.trimmed(u"model");
        line.PrimaryUnitName = rs.trimmed(u"primaryunitname");
        // The price is derived first because the money is then computed from it. With two
        // decimals, quantity 3 and money 10 give price 3.33, and then money 9.99.
        recalc(line, u"005");
        recalc(line, u"006");
        return BillOutcome::done();
    }
    if (code == u"005") {
        const Decimal m = leadingDecimal(line.IssueMoney), q = leadingDecimal(text);
        // Only two nonzero values of opposite sign are refused, so a quantity can be entered
        // before its money and either may be zero.
        if (m < Decimal(0) && q > Decimal(0))
            return BillOutcome::refused(QStringLiteral("金额为负值,数量不允许为正值!"));
        if (m > Decimal(0) && q < Decimal(0))
            return BillOutcome::refused(QStringLiteral("金额为正值,数量不允许为负值!"));
        recalc(line, code);
        return BillOutcome::done();
    }
    if (code == u"006") {
        recalc(line, code);
        return BillOutcome::done();
    }
    if (code == u"007") {
        const Decimal q = leadingDecimal(line.IssueQuan), m = leadingDecimal(text);
        if (q < Decimal(0) && m > Decimal(0))
            return BillOutcome::refused(QStringLiteral("数量为负值,金额不允许为正值!"));
        if (q > Decimal(0) && m < Decimal(0))
            return BillOutcome::refused(QStringLiteral("数量为正值,金额不允许为负值!"));
        recalc(line, code);
        return BillOutcome::done();
    }
    const bool costObject = code == u"008";
    if (costObject || code == u"009") {
        // An emptied name takes its code with it, so the save never keeps a
        // cost object or project the line no longer shows.
        QString &codeCell = costObject ? line.CostObjectCode : line.ProjectCode;
        if (text.isEmpty()) {
            codeCell.clear();
            return BillOutcome::done();
        }
        const QString sql = costObject
            ? QStringLiteral("SELECT CostObjectCode AS Code, CostObjectName AS Name FROM KF_CostObject "
                             "WHERE CostObjectCode = ? OR CostObjectName = ? "
                             "ORDER BY CASE WHEN CostObjectCode = ? THEN 0 ELSE 1 END, CostObjectCode")
            : QStringLiteral("SELECT ProjectCode AS Code, ProjectName AS Name FROM KF_Project "
                             "WHERE ProjectCode = ? OR ProjectName = ? "
                             "ORDER BY CASE WHEN ProjectCode = ? THEN 0 ELSE 1 END, ProjectCode");
        RecordSet rs = conn_.query(sql + Dialect::limit(1), {text, text, text});
        if (rs.recordCount() == 0)
            return BillOutcome::refused(costObject ? QStringLiteral("此成本对象不存在!") : QStringLiteral("此工程不存在!"));
        rs.moveFirst();
        (costObject ? line.CostObjectName : line.ProjectName) = rs.trimmed(u"Name");
        // The code is taken from the record found, so a typed name also ends up stored with its
        // code.
        codeCell = rs.trimmed(u"Code");
    }
    // Column codes without a rule of their own pass here unchanged.
    return BillOutcome::done();
}

void RequisitionLineRules::recalc(RequisitionLine &line, QStringView code) const
{
    const Decimal q = leadingDecimal(line.IssueQuan);
    const Decimal p = leadingDecimal(line.Price);
    const Decimal m = leadingDecimal(line.IssueMoney);
    if (code == u"006") {
        const Decimal money = (q * p).rounded(ctx_.amountDecimals);
        // Zero money is kept as empty text, so the cell shows blank instead of 0.00.
        line.IssueMoney = money.isZero() ? QString() : money.toString(ctx_.amountDecimals);
    } else if (code == u"005" || code == u"007") {
        // Without a quantity there is nothing to divide by, and the price stays as it was.
        if (q.isZero())
            return;
        const Decimal price = (m / q).rounded(ctx_.priceDecimals);
        // A price that rounds to zero is never written. With quantity 5 and price 2, emptying the
        // money (007) gives 0 / 5 = 0 and the price 2 stays, whereas an edited quantity (005) with
        // no money clears it.
        if (!price.isZero())
            line.Price = price.toString(ctx_.priceDecimals);
        else if (code == u"005")
            line.Price.clear();
    }
}

} // namespace ly
