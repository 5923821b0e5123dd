/*
 * Decides which numbering rows may be changed, checks that a prefix and a code length fit the
 * total length, and stores one row's settings. The editing rule works in two steps: one query
 * first collects the lower-case bill types that have documents, then each row is tested against
 * that set without going back to the database. The set is a snapshot, so a caller that keeps it
 * sees documents stored later only after asking again.
 */
#include "basedata/BillNumberRules.h"

#include "basedata/TextValue.h"
#include "db/Connection.h"

namespace ly {

QString billCodeModeText(int mode)
{
    return mode == 0 ? QStringLiteral("0--单据方式") : QStringLiteral("1--单据方式+仓库方式");
}

QString serialKindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("0--长流水号");
    case 1: return QStringLiteral("1--年流水号");
    default: return QStringLiteral("2--月流水号");
    }
}

bool billNumberLengthsFit(const QString &prefix, const QString &codeLength, const QString &totalLength)
{
    // Both sides are compared as decimals and equality passes: prefix "CG" with code length 4 and
    // total length 6 gives 2 + 4 = 6 and fits, while "CGD" gives 7 and does not.
    return Decimal(int(prefix.trimmed().size())) + textValue(codeLength) <= textValue(totalLength);
}

namespace {

// Each bill type of the numbering rows with the header table of its
// documents (the bill types are named after them).
constexpr const char16_t *kBillTypeTables[] = {
    u"Cg_PurPlanMain",   u"Cg_OrderFormMain", u"Cg_AskPriceMain",    u"Cg_PurReciptMain",   u"Cg_InvoiceMain",
    u"Cg_PlanFeedback",  u"Gy_InOutMain",     u"KF_MoveMain",        u"Kf_InventoryMain",   u"Kf_IssueMain",
    u"Kf_BalanceMain",   u"Kf_StartMain",     u"Kf_Xnikucun",        u"XS_OrderBillMain",   u"Xs_ConsignBillMain",
    u"Xs_InvoiceBillMain", u"Xs_ReturnMoney", u"Xs_MoneyWare",       u"XS_QuotationMain",   u"Xs_ContractMain",
    u"Xs_Plan",          u"Xs_Sjgz",          u"Gy_Customer",        u"Tr_roadlading",
};

} // namespace

QSet<QString> billTypesWithDocuments(Connection &conn)
{
    // One row, one column per table of the list in its order: whether it
    // holds a row, which the engine answers from the first it finds.
    QStringList probes;
    // The table names go into the SQL as text because a name cannot be bound as a value; they come
    // from the constant list above. One missing table makes the whole statement fail.
    for (const char16_t *table : kBillTypeTables)
        probes << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1) THEN 1 ELSE 0 END").arg(QString::fromUtf16(table));
    const RecordSet rs = conn.query(QStringLiteral("SELECT ") + probes.join(QStringLiteral(", ")));
    QSet<QString> out;
    int column = 0;
    for (const char16_t *table : kBillTypeTables) {
        // The column advances for empty tables too, which keeps it in step with the list.
        if (rs.toInt64(0, column++) != 0)
            out.insert(QString::fromUtf16(table).toLower());
    }
    return out;
}

bool billNumberRowEditable(const QString &billType, const QSet<QString> &typesWithDocuments)
{
    const QString type = billType.trimmed().toLower();
    for (const char16_t *table : kBillTypeTables)
        if (QString::fromUtf16(table).toLower() == type)
            return !typesWithDocuments.contains(type);
    // An unknown or empty bill type ends here and stays locked.
    return false;
}

bool saveBillNumberSetting(Connection &conn, const BillNumberSetting &s)
{
    Transaction t(conn);
    const long long n = conn.execute(QStringLiteral("UPDATE Gy_BillNumber SET BillCodeMode = ?, Profix = ?, CodeLen = ?, "
                                                    "totallen = ?, Glida = ? WHERE BillCode = ?"),
                                     {s.mode, s.prefix.trimmed(), s.codeLength, s.totalLength, s.serialKind,
                                      s.billCode.trimmed()});
    t.commit();
    // The count is of rows matched by the bill code, so saving unchanged settings still returns
    // true.
    return n > 0;
}

} // namespace ly
