/*
 * Turns the filled fields of the customer and supplier searches into SQL conditions with their
 * arguments. Both search functions trim a field, skip it when it sets no limit and otherwise add a
 * term to a Terms object, which joins the terms with AND. Placeholders are matched by position, so
 * a term and its arguments have to be added in one call and in the same order. The two other
 * customer functions build their condition directly.
 */
#include "basedata/CustomerSearch.h"

#include "core/OperatorRange.h"

#include "db/Dialect.h"

#include <QStringList>

namespace ly {

namespace {

class Terms {
public:
    void add(const QString &sql, const QVariantList &args = {})
    {
        terms_.append(sql);
        args_ += args;
    }
    QueryCondition condition() const
    {
        if (terms_.isEmpty())
            return {};
        return {terms_.join(QStringLiteral(" AND ")), args_};
    }

private:
    QStringList terms_;
    QVariantList args_;
};

QString contactTerm(const Dialect &d, const char *column)
{
    // CusCode is unqualified and must resolve to the customer row of the outer query, which holds
    // only while Gy_linkman has no column of that name. The column becomes part of the SQL text,
    // so pass fixed names here, never typed text.
    return QStringLiteral("EXISTS (SELECT 1 FROM Gy_linkman lk WHERE lk.mokuai = 1 AND lk.linkmanCode = CusCode AND ") +
           d.likeClause(QStringLiteral("lk.") + QLatin1String(column)) + QStringLiteral(")");
}

} // namespace

QueryCondition customerSearchCondition(const CustomerSearch &s, const Dialect &d)
{
    Terms t;
    const QString name = s.nameText.trimmed();
    // The brackets keep the ORs together once other terms follow with AND. The three arguments
    // stand in the order of the three clauses, the prefix pattern first for CusCode.
    if (!name.isEmpty())
        t.add(QStringLiteral("(") + d.likeClause(QStringLiteral("CusCode")) + QStringLiteral(" OR ") +
                  d.likeClause(QStringLiteral("CusName")) + QStringLiteral(" OR ") +
                  d.likeClause(QStringLiteral("VendorCode")) + QStringLiteral(")"),
              {Dialect::likePrefix(name), Dialect::likeContains(name), Dialect::likeContains(name)});
    const struct {
        const QString &text;
        const char *column;
    } contacts[] = {{s.email, "E_mail"}, {s.tel, "tel"}, {s.fax, "Model"}};
    // Each field gets an EXISTS of its own, so an email and a tel may be met by two different
    // contacts of the same customer.
    for (const auto &c : contacts) {
        const QString text = c.text.trimmed();
        if (!text.isEmpty())
            t.add(contactTerm(d, c.column), {Dialect::likeContains(text)});
    }
    // The shown text decides whether the term applies, the code is what is compared: a code left
    // behind a blank text adds nothing.
    if (!s.salespersonText.trimmed().isEmpty())
        t.add(QStringLiteral("PersonCode = ?"), {s.salespersonCode.trimmed()});
    return t.condition();
}

QueryCondition ownCustomersCondition(const QString &operatorCode)
{
    // His customers as every door keeps them, the stopped ones his to see.
    const QueryCondition own = operatorCustomers(operatorCode, ReadPurpose::See);
    return {QStringLiteral("CusCode IN (%1)").arg(own.sql), own.args};
}

QueryCondition publicCustomersCondition()
{
    return {QStringLiteral("PersonCode IS NULL"), {}};
}

QueryCondition supplierSearchCondition(const SupplierSearch &s, const Dialect &d)
{
    Terms t;
    const QString name = s.nameText.trimmed();
    if (!name.isEmpty())
        t.add(d.likeClause(QStringLiteral("SupplierName")), {Dialect::likeContains(name)});
    if (s.sortCode)
        t.add(QStringLiteral("suppliersort = ?"), {s.sortCode->trimmed()});
    if (s.areaCode)
        t.add(QStringLiteral("areacode = ?"), {s.areaCode->trimmed()});
    if (s.tradeCode)
        t.add(QStringLiteral("tradecode = ?"), {s.tradeCode->trimmed()});
    if (s.paymentFrom)
        t.add(QStringLiteral("payment >= ") + d.castDecimal(QStringLiteral("?")), {s.paymentFrom->toVariant()});
    if (s.paymentTo)
        t.add(QStringLiteral("payment <= ") + d.castDecimal(QStringLiteral("?")), {s.paymentTo->toVariant()});
    // Values other than 1 and 2 add no term, so 0 finds suppliers with either flag.
    if (s.certified == 1 || s.certified == 2)
        t.add(s.certified == 1 ? QStringLiteral("isrz = 1") : QStringLiteral("isrz = 0"));
    if (s.evaluated == 1 || s.evaluated == 2)
        t.add(s.evaluated == 1 ? QStringLiteral("evalflag = 1") : QStringLiteral("evalflag = 0"));
    return t.condition();
}

} // namespace ly
