/*
 * Splits one purchase plan among suppliers, merges several plans into new ones, and undoes either
 * by deleting the plans made. A split or merge locks its sources, checks and claims them through
 * SplitUniteFlag, takes a batch number, writes headers, lines and source links, and compares
 * quantities before it commits. SplitUniteNum and the rows of Cg_SplitUnite tie a batch together,
 * and restore relies on both. On PostgreSQL the booked months are locked before the plans, so that
 * order has to be kept in each run.
 */
#include "purchasing/plans/PlanSplitMerge.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace ly {

namespace {

// Decimal places used for summing and comparing quantities.
const int kQuantityScale = 6;

// headerRow returns its values in exactly this order; a column added or moved here has to be added
// or moved there too.
const QStringList kHeaderColumns{
    QStringLiteral("PurPlanMainID"), QStringLiteral("PurPlanNum"),     QStringLiteral("PurPlanDate"),
    QStringLiteral("KjYear"),        QStringLiteral("Period"),         QStringLiteral("SupplierCode"),
    QStringLiteral("DeptCode"),      QStringLiteral("PersonCode"),     QStringLiteral("PurPlanType"),
    QStringLiteral("Maker"),         QStringLiteral("Checker"),        QStringLiteral("Remark"),
    QStringLiteral("transmitter"),   QStringLiteral("FinishFlag"),     QStringLiteral("SplitUniteFlag"),
    QStringLiteral("PurPlanStyle"),  QStringLiteral("SplitUniteNum"),  QStringLiteral("ExigenceFlag")};
// The order lineRow follows when it builds a line.
const QStringList kLineColumns{QStringLiteral("PurPlanMainID"), QStringLiteral("PurPlanSubID"),
                               QStringLiteral("MNumber"),       QStringLiteral("Quantity"),
                               QStringLiteral("ProcFactory"),   QStringLiteral("PlanArriveDate"),
                               QStringLiteral("Remark"),        QStringLiteral("Buyer")};
// A link names the batch, then the new plan and line, then the source plan and line. splitRows and
// linkSources both build their links in this order.
const QStringList kLinkColumns{QStringLiteral("SplitUniteNum"), QStringLiteral("NewPurPlanMainID"),
                               QStringLiteral("NewPurPlanSubID"), QStringLiteral("PurPlanMainID"),
                               QStringLiteral("PurPlanSubID")};

// A source plan's header as its lock read it.
struct SourceHeader {
    long long id = 0;
    QString number;
    QDate date;
    int year = 0;
    int period = 0;
    QVariant supplier; // NULL when none
    QVariant dept;
    QVariant person;
    QString remark;
    QString checker;
    // Not empty once the plan has been issued.
    QString transmitter;
    // 0 while the plan is open.
    int finish = 0;
    // 0 while free, 1 after a merge has taken the plan, 2 after a split has.
    int flag = 0;
    int urgency = 0;
};

QVariantList idArgs(const QVector<long long> &ids)
{
    QVariantList a;
    a.reserve(ids.size());
    for (long long id : ids)
        a << id;
    return a;
}

// Treats NULL and blank text alike, so a source with an empty code and one with NULL both give
// NULL in the new plan.
QVariant codeOrNull(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty() ? QVariant() : QVariant(v.toString().trimmed());
}

// Locks the headers `ids` in id order and reads them: one statement.
// The months plans are booked in, read before their rows are locked
// (`where`, fixed text, with `args`) and share-locked in period order, as a
// close takes the calendar before the documents (PostgreSQL; SQLite's
// transaction holds the whole file). lockedInMonths then holds the locked
// rows to them.
std::set<std::pair<int, int>> lockMonthsFirst(Connection &conn, const QString &where, const QVariantList &args)
{
    std::set<std::pair<int, int>> months;
    // The empty set returned here is harmless, because requireLockedMonth tests the months on
    // PostgreSQL only.
    if (!conn.dialect().isPostgres())
        return months;
    // This read takes no row locks, so a plan can still change its month before the caller locks
    // it. The returned set is what lets the caller notice that.
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT DISTINCT KjYear, Period FROM Cg_PurPlanMain WHERE ") + where, args);
    QVector<WantedPeriod> wanted;
    for (int i = 0; i < rs.recordCount(); ++i) {
        months.insert({int(rs.toInt64(i, 0)), int(rs.toInt64(i, 1))});
        wanted.append(WantedPeriod{int(rs.toInt64(i, 0)), int(rs.toInt64(i, 1)), {}});
    }
    lockPeriodsFirst(conn, CloseModule::Purchase, wanted);
    return months;
}

// A plan locked since in a month not locked first was moved meanwhile.
void requireLockedMonth(Connection &conn, const std::set<std::pair<int, int>> &months, int year, int period)
{
    // For example, if only month 5 was locked but the plan, once locked, is booked in month 6, the
    // run may not go on with it. The runs wrap their bodies in againWhenMovedMeanwhile for this
    // case.
    if (conn.dialect().isPostgres() && !months.count({year, period}))
        documentMovedMeanwhile();
}

// Returns the locked headers in id order, with ids that no longer exist simply missing, so callers
// compare sizes or test for empty. It has to be called inside an open transaction, since the row
// locks are meant to last until the commit.
QVector<SourceHeader> lockHeaders(Connection &conn, const QVector<long long> &ids)
{
    QVector<SourceHeader> out;
    if (ids.isEmpty())
        return out;
    const QString where = QStringLiteral("PurPlanMainID IN ") + Dialect::inList(int(ids.size()));
    const std::set<std::pair<int, int>> months = lockMonthsFirst(conn, where, idArgs(ids));
    // A fixed id order means that two runs sharing sources ask for the row locks in the same
    // sequence and do not block each other crosswise.
    RecordSet rs = conn.query(QStringLiteral("SELECT PurPlanMainID, PurPlanNum, PurPlanDate, KjYear, Period, "
                                             "SupplierCode, DeptCode, PersonCode, Remark, Checker, transmitter, "
                                             "FinishFlag, SplitUniteFlag, ExigenceFlag FROM Cg_PurPlanMain "
                                             "WHERE PurPlanMainID IN ") +
                                  Dialect::inList(int(ids.size())) + QStringLiteral(" ORDER BY PurPlanMainID") +
                                  conn.dialect().forUpdate(),
                              idArgs(ids));
    for (; !rs.eof(); rs.moveNext()) {
        SourceHeader h;
        h.id = rs.toInt64(u"PurPlanMainID");
        h.number = rs.trimmed(u"PurPlanNum");
        h.date = rs.date(u"PurPlanDate");
        h.year = rs.toInt(u"KjYear");
        h.period = rs.toInt(u"Period");
        // Tested per row as soon as its month is known, before the caller can act on any of the
        // headers.
        requireLockedMonth(conn, months, h.year, h.period);
        h.supplier = codeOrNull(rs.value(u"SupplierCode"));
        h.dept = codeOrNull(rs.value(u"DeptCode"));
        h.person = codeOrNull(rs.value(u"PersonCode"));
        h.remark = rs.trimmed(u"Remark");
        h.checker = rs.trimmed(u"Checker");
        h.transmitter = rs.trimmed(u"transmitter");
        h.finish = rs.toInt(u"FinishFlag");
        h.flag = rs.toInt(u"SplitUniteFlag");
        h.urgency = rs.toInt(u"ExigenceFlag");
        out << h;
    }
    return out;
}

// Claims the sources for a run: flag set only on plans still audited, not
// issued, open and not taken; the count tells whether all of them were.
bool claimSources(Connection &conn, const QVector<long long> &ids, int flag)
{
    // The flag is bound first because its placeholder stands in the SET clause, ahead of the ids.
    QVariantList args{flag};
    args += idArgs(ids);
    // `ids` must hold no duplicates: {3, 3} would update one row against a size of 2 and look like
    // a lost claim. If only some plans qualify, the others are still flagged, so the caller has to
    // leave without committing when this returns false.
    return conn.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = ? WHERE PurPlanMainID IN ") +
                            Dialect::inList(int(ids.size())) +
                            QStringLiteral(" AND SplitUniteFlag = 0 AND Checker <> '' AND transmitter = '' "
                                           "AND FinishFlag = 0"),
                        args) == ids.size();
}

// The last word before a run commits: per material, the new plans of the
// batch hold exactly what the sources hold.
bool batchKeepsQuantities(Connection &conn, long long batch, const QVector<long long> &sources)
{
    QVariantList args{batch};
    args += idArgs(sources);
    const Dialect &d = conn.dialect();
    // New lines count in NewQ with 0 in OldQ, and source lines the other way round, so one
    // grouping gives both sums. Sources with 60 and 40 of a material and one new line of 100 give
    // 100 and 100.
    RecordSet rs = conn.query(QStringLiteral("SELECT MNumber, %1 AS NewQ, %2 AS OldQ FROM (")
                                      .arg(d.sum(QStringLiteral("NewQ"), kQuantityScale),
                                           d.sum(QStringLiteral("OldQ"), kQuantityScale)) +
                                  QStringLiteral(
                                             "SELECT s.MNumber, s.Quantity AS NewQ, 0 AS OldQ FROM Cg_PurPlanSub s "
                                             "JOIN Cg_PurPlanMain m ON m.PurPlanMainID = s.PurPlanMainID "
                                             "WHERE m.SplitUniteNum = ? UNION ALL "
                                             "SELECT MNumber, 0, Quantity FROM Cg_PurPlanSub WHERE PurPlanMainID IN ") +
                                  Dialect::inList(int(sources.size())) + QStringLiteral(") x GROUP BY MNumber"),
                              args);
    // A material found on one side only has 0 on the other and fails here unless its sum is 0 as
    // well. The new lines must have been written before this check, since it reads the tables.
    for (; !rs.eof(); rs.moveNext())
        if (rs.dec(u"NewQ").rounded(kQuantityScale) != rs.dec(u"OldQ").rounded(kQuantityScale))
            return false;
    return true;
}

// What differs between the new plans of one run; the rest of the header comes from the source, the
// context or fixed values in headerRow.
struct NewHeader {
    QVariant supplier;
    QDate date;
    bool keepsPeople = true; // the source's department and planner (a split's plans)
};

// Takes the numbers and ids of `count` new plans, in creation order.
QVector<NewBill> takeNewPlans(Connection &conn, int count)
{
    QVector<NewBill> out;
    if (count <= 0)
        return out;
    // Numbers and ids are taken as blocks. With count 3 and a first id of 501 the plans get 501,
    // 502 and 503, paired with the numbers in the same order.
    const QVector<BillNumber> numbers = NextBillNumbers(conn, kPurchasePlanBillCode, count);
    const long long first = NextBillIds(conn, kPurchasePlanBillCode, count);
    for (int i = 0; i < count; ++i) {
        // value(i) gives an empty entry if fewer numbers came back than were asked for, so a short
        // list is caught like missing settings.
        if (numbers.value(i).isEmpty())
            throw NumberingError(noBillSettingsMessage(kPurchasePlanBillCode));
        out << NewBill{numbers[i].number, first + i};
    }
    return out;
}

// The operator is entered as both maker and checker, so a new plan starts out audited. With
// transmitter empty and both flags 0 it can itself be a source of a later split or merge.
QVariantList headerRow(const NewBill &bill, const NewHeader &h, const SourceHeader &src, const QString &type,
                       const QString &remark, long long batch, const PlanSplitMergeContext &ctx)
{
    return {bill.id,
            bill.number,
            h.date,
            src.year,
            src.period,
            h.supplier,
            h.keepsPeople ? src.dept : QVariant(),
            h.keepsPeople ? src.person : QVariant(),
            type,
            ctx.operatorName,
            ctx.operatorName,
            remark,
            QStringLiteral(""),
            0,
            0,
            2,
            batch,
            src.urgency};
}

// Remark is stored empty and Buyer as NULL for each new line; an arrival date is set only where
// the caller passes one.
QVariantList lineRow(long long planId, int lineNo, const QString &material, const Decimal &qty,
                     const QString &factory, const QVariant &arrive = {})
{
    return {planId, lineNo, material, qty.toVariant(), factory, arrive, QStringLiteral(""), QVariant()};
}

// The rows a run writes: the new plans, their lines and a link per line.
struct BatchRows {
    QVector<QVariantList> headers, lines, links;
};

void writeBatch(Connection &conn, const BatchRows &rows)
{
    int rowNo = 0;
    // Headers go in before the lines and links that refer to them by id. restore deletes in the
    // opposite order.
    insertValueRows(conn, QStringLiteral("Cg_PurPlanMain"), kHeaderColumns, rows.headers, rowNo);
    insertValueRows(conn, QStringLiteral("Cg_PurPlanSub"), kLineColumns, rows.lines, rowNo);
    insertValueRows(conn, QStringLiteral("Cg_SplitUnite"), kLinkColumns, rows.links, rowNo);
}

// What a committed run hands back to its caller.
void tellBatch(PlanBatch *batch, long long number, const QVector<NewBill> &bills)
{
    // Callers that don't need the batch pass null. The runs call this after the commit, so a
    // failed run leaves the caller's batch as it was.
    if (!batch)
        return;
    batch->number = number;
    batch->planIds.clear();
    for (const NewBill &b : bills)
        batch->planIds << b.id;
}

// The messages a run refuses a source with, one per state that keeps it out.
struct SourceRefusals {
    const QString &unaudited, &issued, &closed, &taken;
};

// A source must still be audited, not issued, open and not taken.
BillOutcome refuseUnavailable(const SourceHeader &h, const SourceRefusals &m)
{
    // The order decides which message is shown when several apply: a plan that is both issued and
    // closed is reported as issued.
    if (h.checker.isEmpty())
        return BillOutcome::refused(m.unaudited);
    if (!h.transmitter.isEmpty())
        return BillOutcome::refused(m.issued);
    if (h.finish != 0)
        return BillOutcome::refused(m.closed);
    if (h.flag != 0)
        return BillOutcome::refused(m.taken);
    return BillOutcome::done();
}

// Called from the catch blocks outside the retry wrapper, when the run's Transaction object is
// already gone.
BillOutcome failed(const std::exception &e, const QString &fallback)
{
    const QString message = documentFailureMessage(e, fallback);
    return message == fallback ? BillOutcome::refused(fallback) : BillOutcome::refused(message);
}

} // namespace

QString splitOverPlanMessage(const QString &material)
{
    return material + QStringLiteral("数量超出计划范围");
}

QString restoreIssuedMessage(const QString &planNumber)
{
    return QStringLiteral("已有同时生成计划（计划单号：") + planNumber + QStringLiteral(" ）被执行，不能恢复!");
}

QString restoreTakenMessage(const QString &planNumber)
{
    return QStringLiteral("已有同时生成计划（计划单号：") + planNumber + QStringLiteral(" ）被合并或拆分，不能恢复!");
}

PlanSplitMergeContext PlanSplitMergeContext::fromSession()
{
    const Session &s = Session::current();
    return PlanSplitMergeContext{s.ctx.Str_OperatorName, s.ctx.Dat_BusinessDate};
}

// NowNumber holds the number to hand out next. If it is 7, the update makes it 8 and `next` is 7;
// if the tables already hold 9, the batch gets 10 and the counter moves on to 11. The caller's
// transaction has to be open, or the hold on the counter row would end with the statement.
long long takeSplitUniteNum(Connection &conn)
{
    // The counter row is held from here to the run's commit, so a second run
    // waits for the first and takes the next number.
    RecordSet rs = conn.query(QStringLiteral("UPDATE Cg_SplitUniteCounter SET NowNumber = NowNumber + 1 "
                                             "WHERE CounterKey = 1 RETURNING NowNumber"));
    const bool counted = !rs.eof();
    // RETURNING gives the value after the increment, hence the minus one. Without a counter row
    // the count starts at 1.
    const long long next = counted ? rs.toInt64(u"NowNumber") - 1 : 1;
    // A plan may carry a number the counter never handed out (imported or
    // upgraded data): a batch sharing it would count that plan's lines too.
    const long long stored = conn.scalar(QStringLiteral("SELECT MAX(n) FROM (SELECT MAX(SplitUniteNum) AS n FROM "
                                                        "Cg_PurPlanMain UNION ALL SELECT MAX(SplitUniteNum) FROM "
                                                        "Cg_SplitUnite) x"))
                                 .toLongLong();
    // Empty tables give NULL, read as 0, so the result is then at least 1. That matters because
    // restore reads a SplitUniteNum of 0 as a plan that was not generated.
    const long long number = std::max(next, stored + 1);
    // Both branches store number + 1, the value for the next run. When the counter's own number is
    // used the first update has already done so and nothing more is written.
    if (!counted)
        conn.execute(QStringLiteral("INSERT INTO Cg_SplitUniteCounter (CounterKey, NowNumber) VALUES (1, ?)"),
                     {number + 1});
    else if (number != next)
        conn.execute(QStringLiteral("UPDATE Cg_SplitUniteCounter SET NowNumber = ? WHERE CounterKey = 1"), {number + 1});
    return number;
}

// ---------------------------------------------------------------------------

PlanSplitGenerator::PlanSplitGenerator(Connection &conn, PlanSplitMergeContext ctx) : conn_(conn), ctx_(std::move(ctx))
{
}

namespace {

// Needs no database, so it runs before the transaction starts. A quantity of 0 passes; grid rows
// are counted from 1.
BillOutcome checkSplitRows(const QVector<SplitRow> &rows)
{
    if (rows.isEmpty())
        return BillOutcome::refused(kSplitNoLinesMessage).atGrid();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].quantity.sign() < 0)
            return BillOutcome::refused(kSplitNegativeMessage).atCell(i + 1, QStringLiteral("006"));
    return BillOutcome::done();
}

// The source's lines: per material the total of those without a
// manufacturer, and the lines with one, copied as they are.
struct SplitTotal {
    // Sum of the source lines of this material that have no manufacturer.
    Decimal total;
    // What the split rows have drawn so far; distributeRows keeps it at or below the total.
    Decimal given;
    // The source line that links name for this material; 0 until one has been seen.
    int firstLine = 0;
};

// Such a line can't be handed to a supplier by a split row and goes to the remainder plan.
struct FactoryLine {
    int lineNo;
    QString material;
    Decimal quantity;
    QString factory;
};

struct SplitSource {
    std::map<QString, SplitTotal> totals; // in material code order
    QVector<FactoryLine> factoryLines;

    // Whether a plan takes what the rows leave: a material's rest, or the
    // lines with a manufacturer.
    bool remainder() const
    {
        // Meaningful only after distributeRows has filled `given`; before that a material with any
        // quantity would count as a rest.
        bool rest = false;
        for (const auto &[m, tot] : totals)
            rest = rest || tot.given != tot.total;
        return rest || !factoryLines.isEmpty();
    }
};

SplitSource readSplitSource(Connection &conn, long long sourceId)
{
    SplitSource source;
    RecordSet rs = conn.query(QStringLiteral("SELECT PurPlanSubID, MNumber, Quantity, ProcFactory "
                                             "FROM Cg_PurPlanSub WHERE PurPlanMainID = ? ORDER BY PurPlanSubID"),
                              {sourceId});
    for (; !rs.eof(); rs.moveNext()) {
        const QString factory = rs.trimmed(u"ProcFactory");
        const QString material = rs.trimmed(u"MNumber");
        if (factory.isEmpty()) {
            SplitTotal &tot = source.totals[material];
            tot.total += rs.dec(u"Quantity");
            if (tot.firstLine == 0)
                tot.firstLine = rs.toInt(u"PurPlanSubID");
        } else {
            source.factoryLines.push_back({rs.toInt(u"PurPlanSubID"), material, rs.dec(u"Quantity"), factory});
        }
    }
    return source;
}

// Each row's quantity given out of its material's total, which no material
// may pass; `suppliers` gets the suppliers the rows name, in their order.
BillOutcome distributeRows(const QVector<SplitRow> &rows, SplitSource &source, QStringList &suppliers)
{
    for (int i = 0; i < rows.size(); ++i) {
        // A material that occurs only on manufacturer lines has no entry in totals, so a row
        // naming it is refused here like an unknown one.
        auto it = source.totals.find(rows[i].material.trimmed());
        if (it == source.totals.end())
            return BillOutcome::refused(kSplitMaterialMessage).atCell(i + 1, QStringLiteral("001"));
        // Added before the comparison, so the row that crosses the limit is the one reported. With
        // a total of 100, rows of 60 and 50 reach 110 and the second row is refused. Giving out
        // less than the total is allowed.
        it->second.given += rows[i].quantity;
        if (it->second.given > it->second.total)
            return BillOutcome::told(splitOverPlanMessage(it->first)).atCell(i + 1, QStringLiteral("006"));
        const QString sup = rows[i].supplierCode.trimmed();
        // Each code is listed once, and a row without a supplier is accepted and adds none.
        if (!sup.isEmpty() && !suppliers.contains(sup))
            suppliers << sup;
    }
    return BillOutcome::done();
}

// Every supplier a row names exists and is in use.
BillOutcome checkSuppliers(Connection &conn, const QVector<SplitRow> &rows, const QStringList &suppliers)
{
    if (suppliers.isEmpty())
        return BillOutcome::done();
    QVariantList args;
    for (const QString &s : suppliers)
        args << s;
    RecordSet sp = conn.query(QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode IN ") +
                                  Dialect::inList(int(suppliers.size())) + QStringLiteral(" AND StopFlag = 0"),
                              args);
    QStringList found;
    // Codes are compared in upper case on both sides, so a difference in case alone does not
    // refuse a row the query has found.
    for (; !sp.eof(); sp.moveNext())
        found << sp.trimmed(u"SupplierCode").toUpper();
    // Goes through the rows again, not the list of suppliers, so that the refusal can point at the
    // first grid row with an unusable code.
    for (int i = 0; i < rows.size(); ++i) {
        const QString sup = rows[i].supplierCode.trimmed();
        if (!sup.isEmpty() && !found.contains(sup.toUpper()))
            return BillOutcome::refused(kSplitSupplierMessage).atCell(i + 1, QStringLiteral("005"));
    }
    return BillOutcome::done();
}

// A plan per row with its one line, then the remainder plan (the last bill)
// when the source keeps anything back; every line linked to its source line.
BatchRows splitRows(const SplitSource &source, const QVector<SplitRow> &rows, const QVector<NewBill> &bills,
                    const SourceHeader &src, long long number, const PlanSplitMergeContext &ctx)
{
    // `bills` must hold one entry per row, plus one when remainder() is true. For example, A with
    // a total of 100 split 25 and 25, B with 40 given whole, and one manufacturer line need four
    // bills; the fourth plan gets A with 50 and the manufacturer line.
    BatchRows out;
    for (int i = 0; i < rows.size(); ++i) {
        const SplitRow &r = rows[i];
        const QString material = r.material.trimmed();
        out.headers << headerRow(bills[i], {codeOrNull(r.supplierCode), ctx.businessDate}, src, kPlanTypeSplit,
                                 src.remark, number, ctx);
        out.lines << lineRow(bills[i].id, 1, material, r.quantity, QStringLiteral(""));
        // The row draws on the material's total and not on a particular source line, so the link
        // names the first line of that material. Several new lines can therefore link to the same
        // source line.
        out.links << QVariantList{number, bills[i].id, 1, src.id, source.totals.at(material).firstLine};
    }
    if (!source.remainder())
        return out;
    const NewBill &bill = bills.back();
    // The remainder plan keeps the source's own supplier, unlike the plans made from rows.
    out.headers << headerRow(bill, {src.supplier, ctx.businessDate}, src, kPlanTypeSplit, src.remark, number, ctx);
    int lineNo = 1;
    for (const auto &[material, tot] : source.totals) {
        // A material given out in full has nothing left and would only add a line of 0.
        if (tot.given == tot.total)
            continue;
        out.lines << lineRow(bill.id, lineNo, material, tot.total - tot.given, QStringLiteral(""));
        out.links << QVariantList{number, bill.id, lineNo, src.id, tot.firstLine};
        ++lineNo;
    }
    // Numbering continues from the rests above, so line numbers stay unique within the plan.
    for (const FactoryLine &f : source.factoryLines) {
        out.lines << lineRow(bill.id, lineNo, f.material, f.quantity, f.factory);
        out.links << QVariantList{number, bill.id, lineNo, src.id, f.lineNo};
        ++lineNo;
    }
    return out;
}

} // namespace

// Runs the split in one transaction and returns an outcome for refusals and exceptions alike.
// Everything it builds is local to the lambda, so a repeated run starts from fresh reads.
BillOutcome PlanSplitGenerator::generate(long long sourceId, const QVector<SplitRow> &rows, PlanBatch *batch)
{
    if (BillOutcome o = checkSplitRows(rows); !o)
        return o;
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const QVector<SourceHeader> locked = lockHeaders(conn_, {sourceId});
            if (locked.isEmpty())
                return BillOutcome::told(kPlanVanishedMessage);
            const SourceHeader &src = locked.front();
            // From here on the source is locked, so the state checked is the state the claim below
            // will find.
            if (BillOutcome o = refuseUnavailable(src, {kSplitUnauditedMessage, kSplitIssuedMessage, kSplitClosedMessage,
                                                        kSplitTakenMessage});
                !o)
                return o;
            // The new plans take the source's month.
            if (BillOutcome o = guardPlanPeriod(conn_, src.year, src.period); !o)
                return o;
            // Sets the flag before the rows are checked against the source. The later refusals
            // return without t.commit(), so the flag must not outlast them; a commit may not be
            // moved further up.
            if (!claimSources(conn_, {sourceId}, 2))
                return BillOutcome::told(kPlanStateChangedMessage);

            SplitSource source = readSplitSource(conn_, sourceId);
            // No totals means that each line has a manufacturer, or that the plan has no lines, so
            // there is nothing a row could draw on.
            if (source.totals.empty())
                return BillOutcome::told(kSplitAllFactoryMessage);
            QStringList suppliers;
            if (BillOutcome o = distributeRows(rows, source, suppliers); !o)
                return o;
            // Comes after distributeRows because that call collects the suppliers.
            if (BillOutcome o = checkSuppliers(conn_, rows, suppliers); !o)
                return o;

            // The batch number and bill numbers are taken once the checks have passed, so the
            // counter row is held for the writing part only.
            const long long number = takeSplitUniteNum(conn_);
            // remainder() is asked here and again in splitRows, with the same source state, so the
            // last bill is the one splitRows uses for the rest.
            const QVector<NewBill> bills = takeNewPlans(conn_, int(rows.size()) + (source.remainder() ? 1 : 0));
            writeBatch(conn_, splitRows(source, rows, bills, src, number, ctx_));
            if (!batchKeepsQuantities(conn_, number, {sourceId}))
                return BillOutcome::refused(kSplitFailedMessage);
            t.commit();
            // Placed after the commit so that the caller sees ids of stored plans only.
            tellBatch(batch, number, bills);
            return BillOutcome::done(kSplitSavedMessage);
        });
    } catch (const std::exception &e) {
        return failed(e, kSplitFailedMessage);
    }
}

// ---------------------------------------------------------------------------

QStringList mergeGroupingCaptions()
{
    return {QStringLiteral("供应商+物料"), QStringLiteral("采购物料分类"), QStringLiteral("库存物料分类"),
            QStringLiteral("计划到货日期"), QStringLiteral("计划日期"),     QStringLiteral("供应商"),
            QStringLiteral("物料编码")};
}

PlanMerger::PlanMerger(Connection &conn, PlanSplitMergeContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

namespace {

// The sources share one month and one urgency, and each is still free.
BillOutcome checkMergeSources(const QVector<SourceHeader> &locked)
{
    // Three separate passes set the priority of the messages: different months are reported first,
    // then different urgency, then the state of single plans. With an empty list the loops do
    // nothing, so front() is not touched.
    for (const SourceHeader &h : locked)
        if (h.year != locked.front().year || h.period != locked.front().period)
            return BillOutcome::told(kMergePeriodMessage);
    for (const SourceHeader &h : locked)
        if (h.urgency != locked.front().urgency)
            return BillOutcome::told(kMergeUrgencyMessage);
    for (const SourceHeader &h : locked)
        if (BillOutcome o = refuseUnavailable(h, {kMergeUnauditedMessage, kMergeIssuedMessage, kMergeClosedMessage,
                                                  kMergeTakenMessage});
            !o)
            return o;
    return BillOutcome::done();
}

// What both reads of the sources' lines share: the grouping key as text,
// NULL read as '' so that a line without a class, supplier or date joins the
// empty group rather than none; the manufacturer likewise; the joined tables.
struct MergeSelect {
    QString key;
    QString factory = QStringLiteral("COALESCE(s.ProcFactory, '')");
    QString from;
    QVariantList ids;
};

// Builds the shared SQL for one grouping. `from` holds one placeholder per source id, so `ids` has
// to be bound with each query that uses it.
MergeSelect mergeSelect(const Dialect &d, MergeGrouping grouping, const QVector<long long> &sourceIds)
{
    MergeSelect sel;
    switch (grouping) {
    // Both groupings use the header's supplier as key; planKey is what tells them apart by adding
    // material and manufacturer.
    case MergeGrouping::SupplierMaterial:
    case MergeGrouping::Supplier: sel.key = QStringLiteral("COALESCE(m.SupplierCode, '')"); break;
    case MergeGrouping::PurchaseClass: sel.key = QStringLiteral("COALESCE(g.pursortcode, '')"); break;
    case MergeGrouping::StockClass: sel.key = QStringLiteral("COALESCE(g.invsortcode, '')"); break;
    case MergeGrouping::ArriveDate:
        sel.key = QStringLiteral("COALESCE(%1, '')").arg(d.dateText(QStringLiteral("s.PlanArriveDate")));
        break;
    case MergeGrouping::PlanDate:
        sel.key = QStringLiteral("COALESCE(%1, '')").arg(d.dateText(QStringLiteral("m.PurPlanDate")));
        break;
    case MergeGrouping::Material: sel.key = QStringLiteral("s.MNumber"); break;
    }
    // The left join keeps lines whose material is missing in gy_material. An inner join would drop
    // them from both reads, and the quantity check would then refuse the merge.
    sel.from = QStringLiteral(" FROM Cg_PurPlanSub s JOIN Cg_PurPlanMain m ON m.PurPlanMainID = "
                              "s.PurPlanMainID LEFT JOIN gy_material g ON g.MNumber = s.MNumber "
                              "WHERE s.PurPlanMainID IN ") +
               Dialect::inList(int(sourceIds.size()));
    sel.ids = idArgs(sourceIds);
    return sel;
}

// Which new plan a line of (key, material, manufacturer) goes to: lines with
// and without a manufacturer apart; by supplier and material a plan per
// manufacturer too, by material a plan per material.
QString planKey(MergeGrouping grouping, const QString &k, const QString &material, const QString &fac)
{
    // Grouped by supplier S1, a line without manufacturer gets the parts "0" and "S1", one with a
    // manufacturer "1" and "S1", so they land in two plans. Under Material, lines of different
    // manufacturers share the "1" plan of that material.
    QStringList parts{fac.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"), k};
    if (grouping == MergeGrouping::SupplierMaterial || grouping == MergeGrouping::Material)
        parts << material;
    if (grouping == MergeGrouping::SupplierMaterial)
        parts << fac;
    // The separator character keeps neighbouring parts from running together: "AB" with "C" must
    // not equal "A" with "BC".
    return parts.join(QChar(0x1f));
}

// Identifies one summed line of the merge. mergedPlans stores under this key and linkSources looks
// it up, so both must pass trimmed values in the same order.
QString lineKey(const QString &k, const QString &material, const QString &fac)
{
    return QStringList{k, material, fac}.join(QChar(0x1f));
}

// One new plan: the grouping key and the lines summed into it.
struct MergeGroup {
    QString key;
    QVector<std::tuple<QString, QString, Decimal>> lines; // material, manufacturer, sum
};

// The new plans in the order they are numbered, each with its summed lines.
QVector<MergeGroup> readGroups(Connection &conn, const MergeSelect &sel, MergeGrouping grouping)
{
    QVector<MergeGroup> groups;
    // Maps a plan key to its index in `groups`, which keeps the order in which groups first
    // appear.
    QHash<QString, int> groupOf;
    // The database sums lines that agree in key, material and manufacturer, so 60 and 40 of one
    // material come back as a single line of 100. Groups without a manufacturer sort first and are
    // numbered first.
    RecordSet rs = conn.query(QStringLiteral("SELECT %1 AS GroupKey, s.MNumber AS MNumber, %2 AS Factory, "
                                             "%3 AS SumQuantity")
                                      .arg(sel.key, sel.factory,
                                           conn.dialect().sum(QStringLiteral("s.Quantity"), kQuantityScale)) +
                                  sel.from +
                                  QStringLiteral(" GROUP BY %1, s.MNumber, %2 ORDER BY CASE WHEN %2 = '' THEN 0 "
                                                 "ELSE 1 END, %1, s.MNumber, %2")
                                      .arg(sel.key, sel.factory),
                              sel.ids);
    for (; !rs.eof(); rs.moveNext()) {
        // Trimmed here and in linkSources alike; a key trimmed in one place only would leave
        // source lines without a match.
        const QString k = rs.text(u"GroupKey").trimmed();
        const QString material = rs.trimmed(u"MNumber");
        const QString fac = rs.trimmed(u"Factory");
        const QString pk = planKey(grouping, k, material, fac);
        auto it = groupOf.find(pk);
        if (it == groupOf.end()) {
            it = groupOf.insert(pk, int(groups.size()));
            groups.push_back({k, {}});
        }
        groups[*it].lines.push_back({material, fac, rs.dec(u"SumQuantity").rounded(kQuantityScale)});
    }
    return groups;
}

using NewLines = QHash<QString, std::pair<long long, int>>; // line key → new plan and line

// A plan per group, the supplier, plan date or arrival date taken from the
// key its grouping names; `newLineOf` tells where each key's line went.
BatchRows mergedPlans(const QVector<MergeGroup> &groups, const QVector<NewBill> &bills, const SourceHeader &first,
                      long long number, MergeGrouping grouping, const PlanSplitMergeContext &ctx, NewLines &newLineOf)
{
    // Groups and bills run in parallel, so `bills` needs an entry for each group.
    BatchRows out;
    for (int g = 0; g < groups.size(); ++g) {
        const MergeGroup &grp = groups[g];
        // The sources may differ in department and planner, so a merged plan carries neither.
        NewHeader h{QVariant(), ctx.businessDate, false};
        if (grouping == MergeGrouping::SupplierMaterial || grouping == MergeGrouping::Supplier)
            h.supplier = codeOrNull(grp.key);
        if (grouping == MergeGrouping::PlanDate)
            h.date = QDate::fromString(grp.key, Qt::ISODate);
        // From `first` only year, period and urgency reach the header, and checkMergeSources has
        // made sure that all the sources agree on these.
        out.headers << headerRow(bills[g], h, first, kPlanTypeMerge, QStringLiteral(""), number, ctx);
        // Only grouping by arrival date gives lines one common date; the empty group and the other
        // groupings store NULL.
        const QVariant arrive = grouping == MergeGrouping::ArriveDate && !grp.key.isEmpty()
                                    ? QVariant(QDate::fromString(grp.key, Qt::ISODate))
                                    : QVariant();
        // Lines are numbered from 1 within each plan, and the same number is recorded in newLineOf
        // for the links.
        for (int i = 0; i < grp.lines.size(); ++i) {
            const auto &[material, fac, qty] = grp.lines[i];
            out.lines << lineRow(bills[g].id, i + 1, material, qty, fac, arrive);
            newLineOf.insert(lineKey(grp.key, material, fac), {bills[g].id, i + 1});
        }
    }
    return out;
}

// A link per source line to the new line that took it; false when a source
// line has none.
bool linkSources(Connection &conn, const MergeSelect &sel, long long number, const NewLines &newLineOf,
                 QVector<QVariantList> &links)
{
    // Reads the source lines one by one with the same key expressions as readGroups, so each
    // should meet its summed line. Several source lines can link to one new line: the 60 and the
    // 40 both point to the line of 100.
    RecordSet src = conn.query(QStringLiteral("SELECT s.PurPlanMainID, s.PurPlanSubID, %1 AS GroupKey, "
                                              "s.MNumber AS MNumber, %2 AS Factory")
                                       .arg(sel.key, sel.factory) +
                                   sel.from + QStringLiteral(" ORDER BY s.PurPlanMainID, s.PurPlanSubID"),
                               sel.ids);
    for (; !src.eof(); src.moveNext()) {
        auto it = newLineOf.find(
            lineKey(src.text(u"GroupKey").trimmed(), src.trimmed(u"MNumber"), src.trimmed(u"Factory")));
        // Refusing here keeps a merge from being stored with a source line that no link accounts
        // for.
        if (it == newLineOf.end())
            return false;
        links << QVariantList{number, it->first, it->second, src.toInt64(u"PurPlanMainID"),
                              src.toInt(u"PurPlanSubID")};
    }
    return true;
}

} // namespace

BillOutcome PlanMerger::merge(QVector<long long> sourceIds, MergeGrouping grouping, PlanBatch *batch)
{
    // Turns {7, 3, 7} into {3, 7}. The size comparison after locking and the count in claimSources
    // both depend on distinct ids, and so does the minimum of two sources.
    std::sort(sourceIds.begin(), sourceIds.end());
    sourceIds.erase(std::unique(sourceIds.begin(), sourceIds.end()), sourceIds.end());
    if (sourceIds.size() < 2)
        return BillOutcome::told(kMergeTooFewMessage);
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            const QVector<SourceHeader> locked = lockHeaders(conn_, sourceIds);
            // Fewer headers than ids means that at least one plan was deleted, and merging the
            // rest would not be what was asked for.
            if (locked.size() != sourceIds.size())
                return BillOutcome::told(kPlanVanishedMessage);
            if (BillOutcome o = checkMergeSources(locked); !o)
                return o;
            // The new plans take the sources' one month.
            if (BillOutcome o = guardPlanPeriod(conn_, locked.front().year, locked.front().period); !o)
                return o;
            // Repeats the state conditions in the update itself and fails unless each source could
            // be flagged.
            if (!claimSources(conn_, sourceIds, 1))
                return BillOutcome::told(kPlanStateChangedMessage);

            const MergeSelect sel = mergeSelect(conn_.dialect(), grouping, sourceIds);
            const QVector<MergeGroup> groups = readGroups(conn_, sel, grouping);
            // Sources without any lines leave nothing to merge.
            if (groups.isEmpty())
                return BillOutcome::refused(kMergeFailedMessage);

            const long long number = takeSplitUniteNum(conn_);
            const QVector<NewBill> bills = takeNewPlans(conn_, int(groups.size()));
            NewLines newLineOf;
            BatchRows rows = mergedPlans(groups, bills, locked.front(), number, grouping, ctx_, newLineOf);
            // Has to follow mergedPlans, which fills newLineOf, and come before writeBatch, which
            // stores the links.
            if (!linkSources(conn_, sel, number, newLineOf, rows.links))
                return BillOutcome::refused(kMergeFailedMessage);
            writeBatch(conn_, rows);
            if (!batchKeepsQuantities(conn_, number, sourceIds))
                return BillOutcome::refused(kMergeFailedMessage);
            t.commit();
            tellBatch(batch, number, bills);
            return BillOutcome::done(kMergeDoneMessage);
        });
    } catch (const std::exception &e) {
        return failed(e, kMergeFailedMessage);
    }
}

// ---------------------------------------------------------------------------

PlanBatchRestorer::PlanBatchRestorer(Connection &conn) : conn_(conn) {}

// Takes the id of any plan generated by the batch and undoes the whole batch, not just that plan.
BillOutcome PlanBatchRestorer::restore(long long planId)
{
    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            RecordSet rs = conn_.query(
                QStringLiteral("SELECT SplitUniteNum FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {planId});
            if (rs.eof())
                return BillOutcome::told(kPlanVanishedMessage);
            // Read without a lock, so the batch may be restored by someone else before the plans
            // are locked below; the `any` test covers that.
            const long long number = rs.toInt64(u"SplitUniteNum");
            if (number == 0)
                return BillOutcome::told(kRestoreNotGeneratedMessage);

            // The months of the batch's plans and its sources first, then the
            // plans, locked together in id order.
            const QString ofBatch = QStringLiteral("SplitUniteNum = ? OR PurPlanMainID IN (SELECT PurPlanMainID FROM "
                                                   "Cg_SplitUnite WHERE SplitUniteNum = ?)");
            // Two placeholders, both the batch number: one finds the generated plans, the other
            // the sources through their links.
            const std::set<std::pair<int, int>> locked = lockMonthsFirst(conn_, ofBatch, {number, number});
            RecordSet plans = conn_.query(QStringLiteral("SELECT PurPlanMainID, PurPlanNum, transmitter, SplitUniteFlag, "
                                                         "SplitUniteNum, KjYear, Period FROM Cg_PurPlanMain "
                                                         "WHERE SplitUniteNum = ? OR "
                                                         "PurPlanMainID IN (SELECT PurPlanMainID FROM Cg_SplitUnite "
                                                         "WHERE SplitUniteNum = ?) ORDER BY PurPlanMainID") +
                                              conn_.dialect().forUpdate(),
                                          {number, number});
            QString issued, taken;
            bool any = false;
            std::set<std::pair<int, int>> months; // of the batch and its sources
            for (; !plans.eof(); plans.moveNext()) {
                // Collected for generated plans and sources alike, since a restore changes both
                // and each month has to pass guardPlanPeriod.
                months.insert({plans.toInt(u"KjYear"), plans.toInt(u"Period")});
                requireLockedMonth(conn_, locked, plans.toInt(u"KjYear"), plans.toInt(u"Period"));
                // Sources come along for their lock and month only. Whether a plan was issued or
                // taken again matters just for the batch's own plans, and a source may carry the
                // number of an earlier batch.
                if (plans.toInt64(u"SplitUniteNum") != number)
                    continue;
                any = true;
                // Keeps the first such plan in id order for the message.
                if (issued.isEmpty() && !plans.trimmed(u"transmitter").isEmpty())
                    issued = plans.trimmed(u"PurPlanNum");
                if (taken.isEmpty() && plans.toInt(u"SplitUniteFlag") != 0)
                    taken = plans.trimmed(u"PurPlanNum");
            }
            // No generated plan is left under this number, so another restore got there first.
            if (!any)
                return BillOutcome::told(kPlanVanishedMessage);
            if (!issued.isEmpty())
                return BillOutcome::told(restoreIssuedMessage(issued));
            if (!taken.isEmpty())
                return BillOutcome::told(restoreTakenMessage(taken));
            for (const auto &[year, period] : months)
                if (BillOutcome o = guardPlanPeriod(conn_, year, period); !o)
                    return o;

            // Frees the sources for a new split or merge. It finds them through Cg_SplitUnite and
            // so has to run before the links are deleted.
            conn_.execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SplitUniteFlag = 0 WHERE PurPlanMainID IN "
                                         "(SELECT PurPlanMainID FROM Cg_SplitUnite WHERE SplitUniteNum = ?)"),
                          {number});
            conn_.execute(QStringLiteral("DELETE FROM Cg_SplitUnite WHERE SplitUniteNum = ?"), {number});
            // The lines are found through the headers' batch number, so the headers must still
            // exist at this point.
            conn_.execute(QStringLiteral("DELETE FROM Cg_PurPlanSub WHERE PurPlanMainID IN "
                                         "(SELECT PurPlanMainID FROM Cg_PurPlanMain WHERE SplitUniteNum = ?)"),
                          {number});
            // A generated plan that another document refers to keeps the database
            // from deleting it: that refusal is what tells the plan is in use.
            conn_.execute(QStringLiteral("DELETE FROM Cg_PurPlanMain WHERE SplitUniteNum = ?"), {number});
            t.commit();
            return BillOutcome::done(kRestoreDoneMessage);
        });
    } catch (const DbError &e) {
        // DbError has to be caught ahead of std::exception, or the in-use case would get the
        // general failure text.
        if (e.kind() == DbError::InUse)
            return BillOutcome::told(kRestoreInUseMessage);
        return failed(e, kRestoreFailedMessage);
    } catch (const std::exception &e) {
        return failed(e, kRestoreFailedMessage);
    }
}

} // namespace ly
