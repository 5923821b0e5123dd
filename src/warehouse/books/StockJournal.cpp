/*
 * Turns one set of journal conditions into a parameterised SELECT over the journal view.
 * journalStatements() gets the WHERE text and values from journalCondition(), puts the column list
 * before them and a fixed order after them. journalColumns() ties grid keys to the field names and
 * aliases of that SELECT, so a name changed in one must be changed in the other. The lists of bill
 * types and columns are built once and shared by reference.
 */
#include "warehouse/books/StockJournal.h"

#include "core/OperatorRange.h"

#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

namespace ly {

const QStringList &journalBillCodes()
{
    static const QStringList codes{QStringLiteral("1201"), QStringLiteral("1204"), QStringLiteral("1202"),
                                   QStringLiteral("1205"), QStringLiteral("1203"), QStringLiteral("1206")};
    return codes;
}

QueryCondition journalCondition(const Dialect &dialect, const StockJournalConditions &c)
{
    // The constant condition lets each term start with AND, whether or not another came before it.
    QueryCondition q{QStringLiteral(" WHERE 1=1"), {}};
    const auto term = [&q](const QString &sql, const QVariantList &args = {}) {
        q.sql += QStringLiteral(" AND ") + sql;
        q.args += args;
    };
    // Presence decides here, not content: a code that is present but empty still adds its term,
    // while typed() below skips a blank text.
    const auto coded = [&term](const char *column, const std::optional<QString> &code) {
        if (code)
            term(QStringLiteral("a.%1 = ?").arg(QLatin1String(column)), {code->trimmed()});
    };
    const auto typed = [&term](const char *column, const QString &text) {
        if (!text.trimmed().isEmpty())
            term(QStringLiteral("a.%1 = ?").arg(QLatin1String(column)), {text.trimmed()});
    };

    // Left empty, the journal reads his warehouses (ListWindow::readRange).
    if (c.whCode)
        term(QStringLiteral("a.WhCode = ?"), {c.whCode->trimmed()});
    if (c.dateFrom.isValid())
        term(QStringLiteral("a.BillDate >= ?"), {c.dateFrom});
    if (c.dateTo.isValid())
        term(QStringLiteral("a.BillDate <= ?"), {c.dateTo});
    // As text, "10" sorts before "9", so a range from 9 to 10 selects nothing; numbers of equal
    // length sort in their numeric order.
    if (!c.billNumFrom.trimmed().isEmpty())
        term(QStringLiteral("a.BillNum >= ?"), {c.billNumFrom.trimmed()});
    if (!c.billNumTo.trimmed().isEmpty())
        term(QStringLiteral("a.BillNum <= ?"), {c.billNumTo.trimmed()});
    // The prefix match is what brings in the sub-classes: class 01 also selects 0101.
    if (c.invSortCode)
        term(dialect.likeClause(QStringLiteral("a.InvSortCode")), {Dialect::likePrefix(c.invSortCode->trimmed())});
    typed("MNumber", c.mnumber);
    coded("InOutClassCode", c.inOutClassCode);
    coded("CusCode", c.cusCode);
    coded("SupplierCode", c.supplierCode);
    coded("DeptCode", c.deptCode);
    coded("PersonCode", c.personCode);
    typed("BatchNum", c.batchNum);
    coded("MArea", c.marea);
    coded("CostObjectCode", c.costObjectCode);
    coded("ProjectCode", c.projectCode);
    if (c.audit == StockJournalConditions::Audit::Unaudited)
        term(QStringLiteral("a.KFChecker = ''"));
    else if (c.audit == StockJournalConditions::Audit::Audited)
        term(QStringLiteral("a.KFChecker <> ''"));
    typed("Maker", c.maker);

    // Codes outside the six known types are dropped, so 1201 together with a stray 9999 binds just
    // 1201.
    QVariantList codes;
    for (const QString &code : c.billCodes)
        if (journalBillCodes().contains(code.trimmed()))
            codes << code.trimmed();
    // A list left empty by that filter must select nothing. The false term gives that result
    // without an IN over an empty list, which many databases reject.
    if (codes.isEmpty())
        term(QStringLiteral("1=2"));
    else
        term(QStringLiteral("a.BillCode IN %1").arg(Dialect::inList(int(codes.size()))), codes);
    return q;
}

const QVector<JournalColumn> &journalColumns()
{
    static const QVector<JournalColumn> columns{
        {"001", "BillDate", true},   {"002", "WhName"},          {"003", "BillNum"},
        {"004", "DeptName"},         {"005", "OperBillNum"},     {"006", "MNumber"},
        {"007", "MName"},            {"008", "Model"},           {"009", "BatchNum"},
        {"010", "MAreaName"},        {"011", "ReceiptQuan"},     {"012", "ReceiptPrice"},
        {"013", "ReceiptMoney"},     {"014", "Maker"},           {"015", "KFChecker"},
        {"016", "ChalkitupMan"},     {"017", "IssueQuan"},       {"018", "IssuePrice"},
        {"019", "IssueMoney"},       {"020", "InOutClassName"},  {"021", "CusName"},
        {"022", "ProjectName"},      {"023", "CostObjectName"},  {"024", "SupplierName"},
    };
    return columns;
}

namespace {

// A line moves a receipt (or an issue) quantity when it is not zero; NULL
// counts as zero. Its price and amount on that side show only then.
const QString kReceipt = QStringLiteral("COALESCE(a.FactReceiptQuan, 0) <> 0");
const QString kIssue = QStringLiteral("COALESCE(a.FactIssueQuan, 0) <> 0");

// A CASE without ELSE yields NULL, and NULLIF turns a zero amount into NULL as well, so both cases
// reach the grid as no value.
QString receiptMoney() { return QStringLiteral("CASE WHEN %1 THEN NULLIF(a.EMoney, 0) END").arg(kReceipt); }
QString issueMoney() { return QStringLiteral("CASE WHEN %1 THEN NULLIF(a.IssueMoney, 0) END").arg(kIssue); }

} // namespace

StockJournalStatements journalStatements(const Dialect &dialect, const StockJournalConditions &c)
{
    const QueryCondition where = journalCondition(dialect, c);
    StockJournalStatements s;
    // A line with receipt quantity 5, price 2, amount 0 and issue quantity NULL gives 5, 2 and
    // NULL on the receipt side and three NULLs on the issue side. The markers are filled before
    // the WHERE text is joined on, so nothing in the conditions can be taken for a marker.
    // InOutMainID has no grid column; the window names it as its id field.
    s.rows.sql =
        QStringLiteral(
            "SELECT a.InOutMainID, a.BillDate, a.WhName, a.BillNum, a.DeptName, a.OperBillNum, a.MNumber, a.MName, "
            "a.Model, a.BatchNum, a.MAreaName, "
            "CASE WHEN %1 THEN a.FactReceiptQuan END AS ReceiptQuan, "
            "CASE WHEN %1 THEN NULLIF(a.Price, 0) END AS ReceiptPrice, %3 AS ReceiptMoney, "
            "a.Maker, a.KFChecker, a.ChalkitupMan, "
            "CASE WHEN %2 THEN a.FactIssueQuan END AS IssueQuan, "
            "CASE WHEN %2 THEN NULLIF(a.Price, 0) END AS IssuePrice, %4 AS IssueMoney, "
            "a.InOutClassName, a.CusName, a.ProjectName, a.CostObjectName, a.SupplierName "
            "FROM KF_V_InOutJournal a")
            .arg(kReceipt, kIssue, receiptMoney(), issueMoney()) +
        where.sql + QStringLiteral(" ORDER BY a.InOutMainID, a.InOutSubID");
    s.rows.args = where.args;
    return s;
}

} // namespace ly
