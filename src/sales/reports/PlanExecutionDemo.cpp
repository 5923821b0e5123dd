#include "sales/reports/PlanExecutionDemo.h"

#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QChar>
#include <QStringList>

namespace ly {

namespace {

// A plan's key codes as the plan store composes its PlanKey: trimmed,
// upper-cased and joined by U+001F.
QString planKey(const QStringList &codes)
{
    QStringList parts;
    for (const QString &c : codes)
        parts << c.trimmed().toUpper();
    return parts.join(QChar(0x1F));
}

struct Kind {
    int kind;
    const char *keys;  // the invoice columns of the plan's codes: department, salesperson, customer, goods
    const char *group; // the same without the codes the kind leaves empty
    bool quota;        // a department or customer plan: amount and quota
};

} // namespace

void addPlanExecutionDemoData(Connection &conn)
{
    static const Kind kinds[] = {
        {1, "m.deptCode, '', '', ''", "m.deptCode", true},
        {2, "m.deptCode, '', m.cusCode, ''", "m.deptCode, m.cusCode", true},
        {3, "m.deptCode, '', '', s.wareCode", "m.deptCode, s.wareCode", false},
        {4, "COALESCE(p.DeptCode, m.deptCode), m.personCode, '', s.wareCode",
         "COALESCE(p.DeptCode, m.deptCode), m.personCode, s.wareCode", false},
    };
    // Once: an account set that has plans keeps them as they are.
    if (conn.query(QStringLiteral("SELECT PlanID FROM Xs_Plan") + Dialect::limit(1)).recordCount() > 0)
        return;
    Transaction t(conn);
    const int quantityScale = 2, amountScale = 2;
    QVariantList rows;
    int count = 0;
    for (const Kind &k : kinds) {
        // What each key sold in the year, audited and not voided, red lines
        // taking theirs back.
        const QString keys = QString::fromLatin1(k.keys);
        const RecordSet rs = conn.query(
            QStringLiteral("SELECT m.kjyear AS KjYear, %1, %3 AS Money, %4 AS Qty "
                           "FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m "
                           "ON m.InvoiceBillMainID = s.InvoiceBillMainID "
                           "LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode "
                           "WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = '' "
                           "GROUP BY m.kjyear, %2")
                .arg(keys, QString::fromLatin1(k.group),
                     conn.dialect().sum(QStringLiteral("s.capitalWhole"), Dialect::kAmountScale),
                     conn.dialect().sum(QStringLiteral("s.quantity"), Dialect::kQuantityScale)));
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList codes;
            for (int f = 1; f <= 4; ++f)
                codes << rs.text(r, f).trimmed();
            const QString dept = codes.at(0), person = codes.at(1), cus = codes.at(2), ware = codes.at(3);
            if (dept.isEmpty() || (k.kind == 2 && cus.isEmpty()) || (k.kind >= 3 && ware.isEmpty()) ||
                (k.kind == 4 && person.isEmpty()))
                continue;
            const Decimal money = rs.dec(r, rs.fieldIndex(QStringLiteral("Money")));
            const Decimal qty = rs.dec(r, rs.fieldIndex(QStringLiteral("Qty")));
            if (money.sign() <= 0)
                continue;
            // A tenth above what was sold, a month's share each.
            const Decimal monthMoney = (money * Decimal::fromString(QStringLiteral("1.1")) / Decimal(12)).rounded(amountScale);
            const Decimal monthQuota = (monthMoney * Decimal::fromString(QStringLiteral("0.8"))).rounded(amountScale);
            const Decimal monthQty = k.quota ? Decimal()
                                             : (qty * Decimal::fromString(QStringLiteral("1.1")) / Decimal(12))
                                                   .rounded(quantityScale);
            QStringList keyCodes{dept};
            if (k.kind == 2)
                keyCodes << cus;
            if (k.kind == 3)
                keyCodes << ware;
            if (k.kind == 4)
                keyCodes = QStringList{person, ware};
            const QString key = planKey(keyCodes);
            const int year = int(rs.toInt64(r, 0));
            for (int period = 0; period <= 12; ++period) {
                const Decimal times = period == 0 ? 12 : 1;
                rows << k.kind << key << dept << (k.kind == 4 ? QVariant(person) : QVariant())
                     << (k.kind == 2 ? QVariant(cus) : QVariant()) << (k.kind >= 3 ? QVariant(ware) : QVariant())
                     << year << period << (monthMoney * times).toVariant()
                     << (k.quota ? (monthQuota * times).toVariant() : Decimal().toVariant())
                     << (monthQty * times).toVariant();
                ++count;
            }
        }
    }
    if (count == 0) {
        t.commit();
        return;
    }
    // The plan ids' own family when the account set numbers them; the demo
    // is written once into a new account set otherwise.
    const QVariant code =
        conn.scalar(QStringLiteral("SELECT MIN(BillCode) FROM Gy_BillNumber WHERE BillType = 'Xs_Plan'"));
    long long id = code.isValid() && !code.isNull()
                       ? NextBillIds(conn, code.toString(), count)
                       : conn.scalar(QStringLiteral("SELECT COALESCE(MAX(PlanID), 0) + 1 FROM Xs_Plan")).toLongLong();
    QVariantList withIds;
    withIds.reserve(rows.size() + count);
    for (int i = 0; i < count; ++i) {
        withIds << id++;
        for (int c = 0; c < 11; ++c)
            withIds << rows.at(i * 11 + c);
    }
    executeRows(conn,
                QStringLiteral("INSERT INTO Xs_Plan (PlanID, PlanKind, PlanKey, DeptCode, PersonCode, CusCode, WareCode, "
                               "KjYear, Period, PlanMoney, PlanMoneyMin, PlanAmount) VALUES "),
                Dialect::inList(12), 12, withIds);
    t.commit();
}

} // namespace ly
