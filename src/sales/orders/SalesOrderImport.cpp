/*
 * Turns the stored rows of a quotation or contract into the header and lines of an order draft.
 * Both imports take the same path: read the rows by number within the operator's range, refuse if
 * there are none or the source fails usable, then copy the header from the first row and one line
 * from each row. Checks come before the first write to the draft, which is what keeps it unchanged
 * on a refusal.
 */
#include "sales/orders/SalesOrderImport.h"

#include "core/OperatorRange.h"
#include "core/OperatorReads.h"

#include "db/Connection.h"
#include "sales/SalesDocumentRead.h"

namespace ly {

namespace {

QString idText(const RecordSet &rs, QStringView column)
{
    return QString::number(rs.toInt64(column));
}

// Header fields 4 to 9 and 13 to 15, 17 and 18, which both sources give alike.
void copyCommonHeader(const RecordSet &rs, SalesOrderHeader &h)
{
    h.CusName = rs.trimmed(u"CusName");
    h.CusCode = rs.trimmed(u"CusCode");
    h.SellTypeName = rs.trimmed(u"SellTypeName");
    h.SellTypeCode = rs.trimmed(u"SellTypeCode");
    h.DeptName = rs.trimmed(u"DeptName");
    h.DeptCode = rs.trimmed(u"DeptCode");
    h.PersonName = rs.trimmed(u"PersonName");
    h.PersonCode = rs.trimmed(u"PersonCode");
    h.ForeignCurrName = rs.trimmed(u"ForeignCurrName");
    h.ForeignCurrCode = rs.trimmed(u"ForeignCurrCode");
    h.ExchRate = storedNumberText(rs, u"exchrate"); // the conversion flag stays as it was
    h.ConsignAddress = rs.trimmed(u"ConsignAddress");
    h.PayName = rs.trimmed(u"PayName");
    h.PayCode = rs.trimmed(u"PayCode");
    h.TransferWayName = rs.trimmed(u"TransferWayName");
    h.TransferWayCode = rs.trimmed(u"TransferWayCode");
    h.Remark = rs.trimmed(u"Remark");
    h.Maker = rs.trimmed(u"Maker");
    // usable lets through only a source that has a Checker, so the order must drop that name to
    // start unaudited and open.
    h.Checker.clear();
    h.Closer.clear();
}

// Reads the current row only, so the callers move to the first row before asking. Values are
// trimmed, so a Closer made of spaces counts as open and such a Checker as not audited.
bool usable(const RecordSet &rs)
{
    return rs.trimmed(u"Closer").isEmpty() && !rs.trimmed(u"Checker").isEmpty();
}

} // namespace

SalesOrderImport::SalesOrderImport(Connection &conn, std::optional<QString> rangeOf)
    : conn_(conn), rangeOf_(std::move(rangeOf))
{
}

ReadRange SalesOrderImport::sourceRange() const
{
    ReadRange r;
    r.customersOf = rangeOf_;
    return r;
}

BillOutcome SalesOrderImport::importQuotation(const QString &quotationCode, SalesOrderDraft &draft)
{
    // A number that exists outside the operator's range gives zero rows and so the same message as
    // an unknown one. The sort by main and then sub id fixes the order in which lines are
    // appended.
    RecordSet rs = readWithinRange(conn_,
                                   {QStringLiteral("SELECT * FROM Xs_V_Quotation WHERE QuotationCode = ? "
                                                   "ORDER BY QuotationMainId, QuotationSubId"),
                                    {quotationCode.trimmed()}},
                                   sourceRange());
    if (rs.recordCount() == 0)
        return BillOutcome::refused(QStringLiteral("此报价单号不存在!"), IconInformation);
    rs.moveFirst();
    if (!usable(rs))
        return BillOutcome::refused(QStringLiteral("此报价单已经被关闭或未被审核!"), IconInformation);

    SalesOrderHeader &h = draft.header;
    h.QuotationCode = rs.trimmed(u"QuotationCode");
    h.QuotationMainId = idText(rs, u"QuotationMainId");
    h.ContractCode.clear();
    h.ContractMainId.clear();
    copyCommonHeader(rs, h);
    // Only importContract fills these four; clearing them removes what a contract imported earlier
    // into the same draft left behind.
    h.BuyerSigner.clear();
    h.SellerSigner.clear();
    h.SignAddress.clear();
    h.Ernest.clear();
    h.Changqi = rs.toBool(u"changqi");
    h.Haiwai = rs.toBool(u"haiwai");
    h.Jiliao = rs.toBool(u"jiliao");
    h.Cdown = rs.toBool(u"cdown");

    // Without the clear, a second import would append its lines to those of the first.
    draft.lines.clear();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        SalesOrderLine l = readSalesOrderLineBase(rs, u"QuotationMoney");
        // These six come on top of the shared line reader; importContract takes what that reader
        // gives and no more.
        l.Pinpai = rs.trimmed(u"pinpai");
        l.Fengzhuang = rs.trimmed(u"fengzhuang");
        l.Batch = rs.trimmed(u"batch");
        l.Baozhuang = rs.trimmed(u"baozhuang");
        l.CusPN = rs.trimmed(u"CusPN");
        l.Miaoshu = rs.trimmed(u"MiaoShu");
        draft.lines.append(l);
    }
    return BillOutcome::done();
}

BillOutcome SalesOrderImport::importContract(const QString &contractCode, SalesOrderDraft &draft)
{
    RecordSet rs = readWithinRange(conn_,
                                   {QStringLiteral("SELECT * FROM Xs_V_Contract WHERE ContractCode = ? "
                                                   "ORDER BY ContractMainId, ContractSubId"),
                                    {contractCode.trimmed()}},
                                   sourceRange());
    if (rs.recordCount() == 0)
        return BillOutcome::refused(QStringLiteral("此合同号不存在!"), IconInformation);
    rs.moveFirst();
    if (!usable(rs))
        return BillOutcome::refused(QStringLiteral("此合同已经被关闭或未被审核!"), IconInformation);

    // The four flags Changqi, Haiwai, Jiliao and Cdown are not assigned here, so they keep the
    // values the draft had.
    SalesOrderHeader &h = draft.header;
    h.QuotationCode.clear();
    h.QuotationMainId.clear();
    h.ContractCode = rs.trimmed(u"ContractCode");
    h.ContractMainId = idText(rs, u"ContractMainId");
    copyCommonHeader(rs, h);
    h.BuyerSigner = rs.trimmed(u"BuyerSigner");
    h.SellerSigner = rs.trimmed(u"SellerSigner");
    h.SignAddress = rs.trimmed(u"SignAddress");
    h.Ernest = storedNumberText(rs, u"Ernest");

    draft.lines.clear();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        draft.lines.append(readSalesOrderLineBase(rs, u"ContractMoney"));
    return BillOutcome::done();
}

} // namespace ly
