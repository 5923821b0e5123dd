#include "sales/plans/SalesPlanStore.h"

#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"

#include <QSet>

#include <optional>

namespace ly {

namespace {

QVariant codeOrNull(const QString &code)
{
    const QString t = code.trimmed();
    return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t);
}

// The codes a kind stores; the others stay NULL.
PlanCodes storedCodes(PlanKind::Id kind, const PlanCodes &c)
{
    switch (kind) {
    case PlanKind::Department:
        return {c.dept, {}, {}, {}};
    case PlanKind::Customer:
        return {c.dept, {}, c.cus, {}};
    case PlanKind::Goods:
        return {c.dept, {}, {}, c.ware};
    case PlanKind::Salesperson:
        return {c.dept, c.person, {}, c.ware};
    }
    return c;
}

struct StoredRows {
    QSet<int> periods;     // of the plan's key
    long long yearId = 0;  // its year row
    bool loadedKeyHeld = false; // rows of the key the row was loaded under
    // The stored plan the row was loaded from names a customer within the
    // operator's range (operatorCustomerFlag), or names none.
    bool loadedInRange = true;
};

// Row locks on the plan's rows and on those of the key the row came from,
// in key order (a fixed order, so two saves never wait on each other in a
// circle); SQLite's immediate transaction holds the whole file already.
StoredRows lockPlans(Connection &conn, const PlanToSave &plan, const QString &key)
{
    QString first = key, second = plan.loadedKey.isEmpty() ? key : plan.loadedKey;
    if (second < first)
        std::swap(first, second);
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), plan.rangeOf);
    const RecordSet rs = conn.query(QStringLiteral("SELECT PlanKey, Period, PlanID, %1 AS InRange FROM Xs_Plan "
                                                   "WHERE PlanKind = ? AND KjYear = ? AND PlanKey IN (?, ?) "
                                                   "ORDER BY PlanKey, Period")
                                            .arg(range.sql) +
                                        conn.dialect().forUpdate(),
                                    range.args + QVariantList{int(plan.kind), plan.year, first, second});
    StoredRows stored;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString rowKey = rs.text(r, 0);
        if (!plan.loadedKey.isEmpty() && rowKey.compare(plan.loadedKey, Qt::CaseInsensitive) == 0 &&
            rs.toInt64(r, 3) == 0)
            stored.loadedInRange = false;
        // The key column compares without regard to case; the keys are upper case.
        if (rowKey.compare(key, Qt::CaseInsensitive) == 0) {
            const int period = int(rs.toInt64(r, 1));
            stored.periods.insert(period);
            if (period == 0)
                stored.yearId = rs.toInt64(r, 2);
        } else {
            stored.loadedKeyHeld = true;
        }
    }
    return stored;
}

void removeMovedPlan(Connection &conn, const PlanToSave &plan)
{
    conn.execute(QStringLiteral("DELETE FROM Xs_Plan WHERE PlanKind = ? AND PlanKey = ? AND KjYear = ?"),
                 {int(plan.kind), plan.loadedKey, plan.year});
}

void updateStoredPeriods(Connection &conn, const PlanKind &kind, const PlanToSave &plan, const QString &key)
{
    const PlanCodes codes = storedCodes(plan.kind, plan.codes);
    const QString value = conn.dialect().castDecimal(QStringLiteral("?"));
    auto caseOf = [&](const QString &column) {
        QString s = column + QStringLiteral(" = CASE Period");
        for (int p = 0; p <= 12; ++p)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(p).arg(value);
        return s + QStringLiteral(" END");
    };
    QVariantList args{codeOrNull(codes.dept), codeOrNull(codes.person)};
    for (int p = 0; p <= 12; ++p)
        args << plan.figures.a[p].toVariant();
    for (int p = 0; p <= 12; ++p)
        args << plan.figures.b[p].toVariant();
    args << int(plan.kind) << key << plan.year;
    // The codes are the key's (only their case may differ), but for the
    // salesperson's department, which travels with the person.
    conn.execute(QStringLiteral("UPDATE Xs_Plan SET DeptCode = ?, PersonCode = ?, %1, %2 "
                                "WHERE PlanKind = ? AND PlanKey = ? AND KjYear = ? AND Period BETWEEN 0 AND 12")
                     .arg(caseOf(kind.valueA), caseOf(kind.valueB)),
                 args);
}

long long addMissingPeriods(Connection &conn, const PlanKind &kind, const PlanToSave &plan, const QString &key,
                            const QSet<int> &stored)
{
    QList<int> missing;
    for (int p = 0; p <= 12; ++p)
        if (!stored.contains(p))
            missing << p;
    if (missing.isEmpty())
        return 0;
    const PlanCodes codes = storedCodes(plan.kind, plan.codes);
    const long long firstId = NextBillIds(conn, SalesPlanStore::idBillCode(), int(missing.size()));
    QVariantList values;
    long long yearId = 0;
    for (int i = 0; i < missing.size(); ++i) {
        const int p = missing.at(i);
        if (p == 0)
            yearId = firstId + i;
        values << firstId + i << int(plan.kind) << key << codeOrNull(codes.dept) << codeOrNull(codes.person)
               << codeOrNull(codes.cus) << codeOrNull(codes.ware) << plan.year << p << plan.figures.a[p].toVariant()
               << plan.figures.b[p].toVariant();
    }
    executeRows(conn,
                QStringLiteral("INSERT INTO Xs_Plan (PlanID, PlanKind, PlanKey, DeptCode, PersonCode, CusCode, "
                               "WareCode, KjYear, Period, %1, %2) VALUES ")
                    .arg(kind.valueA, kind.valueB),
                QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), 11, values);
    return yearId;
}

PlanSaved refused(PlanSaved::Status status, const QString &message)
{
    PlanSaved s;
    s.status = status;
    s.message = message;
    return s;
}

} // namespace

QString SalesPlanStore::vanishedMessage()
{
    return QStringLiteral("该记录已经被其他人删除,请刷新当前数据!");
}

QString SalesPlanStore::idBillCode()
{
    return QStringLiteral("1412");
}

PlanSaved SalesPlanStore::save(Connection &conn, const PlanToSave &plan)
{
    const PlanKind &kind = PlanKind::of(plan.kind);
    const QString key = planKeyOf(plan.kind, plan.codes);
    if (key.isEmpty())
        return refused(PlanSaved::NoKey, QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!"));
    if (const std::optional<int> which = PlanRowRules::yearMismatch(plan.figures))
        return refused(*which == 0 ? PlanSaved::YearA : PlanSaved::YearB,
                       *which == 0 ? kind.yearMessageA : kind.yearMessageB);
    // A refused save leaves nothing behind: its own transaction rolls back
    // here, the caller's by the caller.
    const bool own = !conn.inTransaction();
    std::optional<Transaction> t;
    if (own)
        t.emplace(conn);
    const PlanSaved result = [&] {
        const bool moved = !plan.loadedKey.isEmpty() && plan.loadedKey.compare(key, Qt::CaseInsensitive) != 0;
        const StoredRows stored = lockPlans(conn, plan, key);
        if (!stored.loadedInRange) {
            PlanSaved s = refused(PlanSaved::OutOfRange, kCustomerOutOfRangeMessage);
            s.column = kind.secondKeyCol;
            return s;
        }
        if (const BillOutcome o = confirmKeptRows(conn, plan.kept); !o) {
            PlanSaved s = refused(PlanSaved::Unkept, o.message);
            s.column = o.column;
            return s;
        }
        // A new row, or one moved onto a key another plan holds.
        if ((plan.loadedKey.isEmpty() || moved) && !stored.periods.isEmpty())
            return refused(PlanSaved::Duplicate, kind.duplicateMessage);
        if (moved && stored.loadedKeyHeld)
            removeMovedPlan(conn, plan);
        PlanSaved saved;
        saved.key = key;
        try {
            if (!stored.periods.isEmpty())
                updateStoredPeriods(conn, kind, plan, key);
            const long long newYearId = addMissingPeriods(conn, kind, plan, key, stored.periods);
            saved.yearId = stored.periods.contains(0) ? stored.yearId : newYearId;
        } catch (const DbError &e) {
            // Another workstation added the same plan since the lock.
            if (e.kind() == DbError::Duplicate)
                return refused(PlanSaved::Duplicate, kind.duplicateMessage);
            // A department row's department deleted since the load: its
            // plan would name no department.
            if (e.kind() == DbError::InUse && plan.kind == PlanKind::Department) {
                PlanSaved s = refused(PlanSaved::Unkept, PlanRowRules::kDepartmentMissing);
                s.column = kind.firstKeyCol;
                return s;
            }
            throw;
        }
        return saved;
    }();
    if (own) {
        if (result.status == PlanSaved::Saved)
            t->commit();
        else
            t->rollback();
    }
    return result;
}

PlanDeleted SalesPlanStore::remove(Connection &conn, PlanKind::Id kind, const QString &key, int year,
                                   const std::optional<QString> &rangeOf)
{
    if (key.trimmed().isEmpty())
        return PlanDeleted::NoKey;
    return inTransaction(conn, [&] {
        // The operator's range in the delete's own condition: a plan of a
        // customer outside it is left whole, and only then is it told apart
        // from one deleted meanwhile.
        const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), rangeOf);
        const QVariantList keyArgs{int(kind), key, year};
        const long long n = conn.execute(QStringLiteral("DELETE FROM Xs_Plan WHERE PlanKind = ? AND PlanKey = ? "
                                                        "AND KjYear = ? AND %1 = 1")
                                             .arg(range.sql),
                                         keyArgs + range.args);
        if (n > 0)
            return PlanDeleted::Deleted;
        const bool there = conn.scalar(QStringLiteral("SELECT 1 FROM Xs_Plan WHERE PlanKind = ? AND PlanKey = ? "
                                                      "AND KjYear = ?") +
                                           Dialect::limit(1),
                                       keyArgs)
                               .isValid();
        return there ? PlanDeleted::OutOfRange : PlanDeleted::Vanished;
    });
}

} // namespace ly
