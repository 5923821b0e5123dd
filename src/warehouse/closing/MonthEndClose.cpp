#include "warehouse/closing/MonthEndClose.h"

#include "core/OperatorReads.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/posting/StockBillCodes.h"

namespace ly {

namespace {

// The two ledgers a close writes. Both tables and their key columns are
// fixed here: nothing of them comes from data.
struct LedgerSide {
    QString table;
    QStringList lineKeys; // the line's key columns below the warehouse and period
    QStringList receipts;
    QStringList issues;
};

const LedgerSide &stockSide()
{
    static const LedgerSide side{QStringLiteral("KF_Ledger"),
                                 {QStringLiteral("MNumber"), QStringLiteral("MArea"), QStringLiteral("BatchNum")},
                                 stockReceiptBillCodes(), stockIssueBillCodes()};
    return side;
}

const LedgerSide &materialSide()
{
    static const LedgerSide side{QStringLiteral("KF_MateLedger"), {QStringLiteral("MNumber"), QStringLiteral("MArea")},
                                 materialReceiptBillCodes(), stockIssueBillCodes()};
    return side;
}

struct CloseArgs {
    QString operatorName;
    StockPeriod period;
    QString warehouse;
};

[[noreturn]] void refuse(const QString &why) { throw DbError(DbError::Other, why); }

CloseArgs closeArgs(const char *procedure, const QVariantList &args)
{
    if (args.size() != 4)
        refuse(QStringLiteral("%1 takes the operator, the year, the period and the warehouse")
                   .arg(QLatin1String(procedure)));
    bool yearOk = false, periodOk = false;
    CloseArgs a{args.at(0).toString().trimmed(), {args.at(1).toInt(&yearOk), args.at(2).toInt(&periodOk)},
                args.at(3).toString().trimmed()};
    if (!yearOk || !periodOk || a.warehouse.isEmpty())
        refuse(QStringLiteral("%1: no such period or warehouse").arg(QLatin1String(procedure)));
    return a;
}

QVariantList codesArgs(const QStringList &codes)
{
    QVariantList out;
    for (const QString &c : codes)
        out << c;
    return out;
}

// The calendar row of `p`, locked: every close and undo queues on it, and
// the document saves of the period share-lock it.
RecordSet lockCalendarRow(Connection &conn, const StockPeriod &p)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT kfjzbz, ChhsJzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?") +
                                        conn.dialect().forUpdate(),
                                    {p.year, p.period});
    if (rs.eof())
        refuse(QStringLiteral("会计期间%1不存在!").arg(p.text()));
    return rs;
}

bool isFirstOpenPeriod(Connection &conn, const StockPeriod &p)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE kfjzbz = 0 AND "
                                      "(KjYear < ? OR (KjYear = ? AND Period < ?))"),
                       {p.year, p.year, p.period})
               .toLongLong() == 0;
}

bool closedPeriodFollows(Connection &conn, const StockPeriod &p)
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE kfjzbz <> 0 AND "
                                      "(KjYear > ? OR (KjYear = ? AND Period > ?))"),
                       {p.year, p.year, p.period})
               .toLongLong() != 0;
}

long long warehousesFlagged(Connection &conn, int flag)
{
    return conn.scalar(flag == 0 ? QStringLiteral("SELECT COUNT(*) FROM gy_warehouse WHERE EndDealFlagWh = 0")
                                 : QStringLiteral("SELECT COUNT(*) FROM gy_warehouse WHERE EndDealFlagWh <> 0"))
        .toLongLong();
}

int warehouseFlag(Connection &conn, const QString &warehouse)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT EndDealFlagWh FROM gy_warehouse WHERE WhCode = ?") +
                                        conn.dialect().forUpdate(),
                                    {warehouse});
    if (rs.eof())
        refuse(QStringLiteral("仓库%1不存在!").arg(warehouse));
    return rs.toInt(u"EndDealFlagWh");
}

// After the calendar row, every warehouse row in code order, as the
// document saves take them: a run changes its warehouses' marks and, when
// it closes or reopens the period as a whole, every other's, and must never
// hold one that a save holds while waiting for another.
void lockAllWarehouses(Connection &conn)
{
    if (conn.dialect().isPostgres())
        conn.query(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode FOR UPDATE"));
}

// The periods before the account set's first one hold no ledger rows: their
// close moves only the flags, and carries nothing into the first period,
// whose start rows the opening completion wrote.
bool keepsLedger(Connection &conn, const StockPeriod &p)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                   "ORDER BY KjYear, Period") +
                                    Dialect::limit(1));
    return rs.eof() || !(p < StockPeriod{rs.toInt(u"KjYear"), rs.toInt(u"Period")});
}

QString keyList(const LedgerSide &side) { return side.lineKeys.join(QStringLiteral(", ")); }

// The warehouse's movements of the period, grouped by key, as the period's
// receipts and issues (a key new in the period gets its row with no start).
void writeMovements(Connection &conn, const LedgerSide &side, const QString &warehouse, const StockPeriod &p)
{
    const Dialect &d = conn.dialect();
    QStringList picked, grouped;
    for (const QString &k : side.lineKeys) {
        picked << (k == u"MArea" ? QStringLiteral("COALESCE(s.MArea, '')") : QStringLiteral("s.") + k);
        grouped << QStringLiteral("s.") + k;
    }
    // A line without batch holds NULL there, which the ledger keys as ''
    // (grouped by the column itself, so that a batch groups as a code).
    if (const qsizetype b = side.lineKeys.indexOf(QStringLiteral("BatchNum")); b >= 0)
        picked[b] = QStringLiteral("COALESCE(s.BatchNum, '')");
    const QString isReceipt = QStringLiteral("m.BillCode IN ") + Dialect::inList(int(side.receipts.size()));
    QVariantList args{warehouse, p.year, p.period};
    args += codesArgs(side.receipts);
    args += codesArgs(side.receipts);
    args << warehouse << p.year << p.period;
    args += codesArgs(side.receipts + side.issues);
    conn.execute(
        QStringLiteral("INSERT INTO %1 (WhCode, KjYear, Period, %2, StartQuan, ReceiptQuan, IssueQuan) "
                       "SELECT ?, ?, ?, %3, 0, %4, %5 "
                       "FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                       "WHERE m.WhCode = ? AND m.kjYear = ? AND m.Period = ? AND m.BillCode IN %6 "
                       "GROUP BY %7 "
                       "ON CONFLICT (WhCode, KjYear, Period, %2) DO UPDATE SET "
                       "ReceiptQuan = excluded.ReceiptQuan, IssueQuan = excluded.IssueQuan")
            .arg(side.table, keyList(side), picked.join(QStringLiteral(", ")),
                 d.roundedSum(QStringLiteral("CASE WHEN %1 THEN s.FactReceiptQuan ELSE 0 END").arg(isReceipt),
                              Dialect::kQuantityScale),
                 d.roundedSum(QStringLiteral("CASE WHEN %1 THEN 0 ELSE s.FactIssueQuan END").arg(isReceipt),
                              Dialect::kQuantityScale),
                 Dialect::inList(int(side.receipts.size() + side.issues.size())), grouped.join(QStringLiteral(", "))),
        args);
}

void dropStartRows(Connection &conn, const LedgerSide &side, const QString &warehouse, const StockPeriod &p)
{
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE WhCode = ? AND KjYear = ? AND Period = ?").arg(side.table),
                 {warehouse, p.year, p.period});
}

// The next period starts from this one's closing, key by key (period 12
// carries into period 1 of the next year); a key that ends at nothing
// (as a decimal: 0.1 + 0.2 - 0.3 is nothing) starts no row.
void carryForward(Connection &conn, const LedgerSide &side, const QString &warehouse, const StockPeriod &p)
{
    const StockPeriod next = p.next();
    const QString closing = QStringLiteral("StartQuan + ReceiptQuan - IssueQuan");
    dropStartRows(conn, side, warehouse, next);
    conn.execute(QStringLiteral("INSERT INTO %1 (WhCode, KjYear, Period, %2, StartQuan, ReceiptQuan, IssueQuan) "
                                "SELECT WhCode, ?, ?, %2, %3, 0, 0 FROM %1 "
                                "WHERE WhCode = ? AND KjYear = ? AND Period = ? AND %4")
                     .arg(side.table, keyList(side), conn.dialect().round(closing, Dialect::kQuantityScale),
                          conn.dialect().compare(closing, u"<>", QStringLiteral("0"), Dialect::kQuantityScale)),
                 {next.year, next.period, warehouse, p.year, p.period});
}

// The undo of writeMovements and carryForward: the period keeps its start
// rows only.
void takeBackMovements(Connection &conn, const LedgerSide &side, const QString &warehouse, const StockPeriod &p)
{
    dropStartRows(conn, side, warehouse, p.next());
    conn.execute(QStringLiteral("UPDATE %1 SET ReceiptQuan = 0, IssueQuan = 0 "
                                "WHERE WhCode = ? AND KjYear = ? AND Period = ?")
                     .arg(side.table),
                 {warehouse, p.year, p.period});
    conn.execute(QStringLiteral("DELETE FROM %1 WHERE WhCode = ? AND KjYear = ? AND Period = ? AND StartQuan = 0")
                     .arg(side.table),
                 {warehouse, p.year, p.period});
}

// The warehouse's documents of the period closed (or open again) with it:
// one statement; a document carrying the mark is neither edited nor deleted.
void markDocuments(Connection &conn, const QString &warehouse, const StockPeriod &p, bool closed)
{
    conn.execute(closed ? QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1, RowVer = RowVer + 1 "
                                         "WHERE WhCode = ? AND kjYear = ? AND Period = ? AND CheckFlag = 0")
                        : QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 0, RowVer = RowVer + 1 "
                                         "WHERE WhCode = ? AND kjYear = ? AND Period = ? AND CheckFlag <> 0"),
                 {warehouse, p.year, p.period});
}

// The state every close step checks under the calendar row's lock.
void checkOpenForClose(Connection &conn, const CloseArgs &a, const RecordSet &calendar)
{
    if (calendar.toInt(u"kfjzbz") != 0)
        refuse(QStringLiteral("会计期间%1已经结帐!").arg(a.period.text()));
    if (!isFirstOpenPeriod(conn, a.period))
        refuse(QStringLiteral("会计期间%1之前还有未结帐的会计期间!").arg(a.period.text()));
}

} // namespace

bool warehousesPartlyClosed(Connection &conn)
{
    return warehousesFlagged(conn, 1) != 0;
}

StockPeriod monthClosePeriod(Connection &conn, bool closeTab)
{
    const bool firstOpen = closeTab || warehousesPartlyClosed(conn);
    const RecordSet rs =
        conn.query((firstOpen ? QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE kfjzbz = 0 ORDER BY KjYear, Period")
                              : QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE kfjzbz = 1 "
                                               "ORDER BY KjYear DESC, Period DESC")) +
                   Dialect::limit(1));
    if (rs.eof())
        return {};
    return {rs.toInt(u"KjYear"), rs.toInt(u"Period")};
}

QVector<MonthCloseWarehouse> monthCloseWarehouses(Connection &conn, const QString &operatorCode,
                                                  const StockPeriod &p, bool closeTab)
{
    if (closeTab && !p.found())
        return {};
    const QVariant closed =
        conn.scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?"), {p.year, p.period});
    const bool periodClosed = closed.isValid() && closed.toInt() != 0;
    if (closeTab && periodClosed)
        return {};
    // The close offers the open ones; the undo those closed in the period
    // (all, when it is closed as a whole and the marks are back at 0).
    const int flag = closeTab || periodClosed ? 0 : 1;
    // Of the operator's own warehouses.
    const RecordSet rs = readWithinRange(
        conn, {QStringLiteral("SELECT WhCode, WhName FROM Gy_V_Warehouse WHERE EndDealFlagWh = ? ORDER BY WhCode"), {flag}},
        ReadRange::of(operatorCode));
    QVector<MonthCloseWarehouse> out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out.push_back({rs.text(r, rs.fieldIndex(u"WhCode")).trimmed(), rs.text(r, rs.fieldIndex(u"WhName")).trimmed()});
    return out;
}

bool periodClosedByCosting(Connection &conn, const StockPeriod &p)
{
    const QVariant v =
        conn.scalar(QStringLiteral("SELECT ChhsJzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?"), {p.year, p.period});
    return v.isValid() && !v.isNull() && v.toInt() != 0;
}

void closeWarehouseMonth(Connection &conn, const QString &operatorName, const StockPeriod &p, const QString &warehouse)
{
    const QVariantList args{operatorName.trimmed(), p.year, p.period, warehouse.trimmed()};
    conn.callProc(QStringLiteral("KF_SP_Check"), args);
    conn.callProc(QStringLiteral("KF_SP_MateCheck"), args);
}

void undoWarehouseMonth(Connection &conn, const QString &operatorName, const StockPeriod &p, const QString &warehouse)
{
    const QVariantList args{operatorName.trimmed(), p.year, p.period, warehouse.trimmed()};
    conn.callProc(QStringLiteral("KF_SP_UnCheck"), args);
    conn.callProc(QStringLiteral("KF_SP_UnMateCheck"), args);
}

void writeOpeningLedger(Connection &conn, const StockPeriod &p)
{
    const Dialect &d = conn.dialect();
    for (const LedgerSide *side : {&stockSide(), &materialSide()}) {
        QStringList picked, grouped;
        for (const QString &k : side->lineKeys) {
            picked << (k == u"MArea" ? QStringLiteral("COALESCE(s.MArea, '')") : QStringLiteral("s.") + k);
            grouped << QStringLiteral("s.") + k;
        }
        conn.execute(QStringLiteral("DELETE FROM %1 WHERE KjYear = ? AND Period = ?").arg(side->table),
                     {p.year, p.period});
        conn.execute(QStringLiteral("INSERT INTO %1 (WhCode, KjYear, Period, %2, StartQuan, ReceiptQuan, IssueQuan) "
                                    "SELECT m.WhCode, ?, ?, %3, %4, 0, 0 "
                                    "FROM Kf_StartMain m JOIN Kf_StartSub s ON s.StartMainId = m.StartMainId "
                                    "WHERE m.WhCode IS NOT NULL GROUP BY m.WhCode, %5 HAVING %6")
                         .arg(side->table, keyList(*side), picked.join(QStringLiteral(", ")),
                              d.roundedSum(QStringLiteral("s.Quan"), Dialect::kQuantityScale),
                              grouped.join(QStringLiteral(", ")),
                              d.compare(d.sum(QStringLiteral("s.Quan"), Dialect::kQuantityScale), u"<>",
                                        QStringLiteral("0"), Dialect::kQuantityScale)),
                     {p.year, p.period});
    }
}

RecordSet KF_SP_Check(Connection &conn, const QVariantList &args)
{
    const CloseArgs a = closeArgs("KF_SP_Check", args);
    const RecordSet calendar = lockCalendarRow(conn, a.period);
    lockAllWarehouses(conn);
    checkOpenForClose(conn, a, calendar);
    if (!IsStockInitDone(conn))
        refuse(kMonthCloseNeedsInit);
    // The conditional update is the guard: a warehouse another run closed
    // meanwhile refuses this one.
    if (conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = ? AND EndDealFlagWh = 0"),
                     {a.warehouse}) != 1) {
        warehouseFlag(conn, a.warehouse); // refuses a missing one by name
        refuse(QStringLiteral("仓库%1在会计期间%2已经结帐!").arg(a.warehouse, a.period.text()));
    }
    // The documents first: marking them waits for any edit or delete that
    // holds one, and refuses those that come after, so the movements read
    // next are the period's final ones.
    markDocuments(conn, a.warehouse, a.period, true);
    if (keepsLedger(conn, a.period)) {
        writeMovements(conn, stockSide(), a.warehouse, a.period);
        carryForward(conn, stockSide(), a.warehouse, a.period);
    }
    return RecordSet();
}

RecordSet KF_SP_MateCheck(Connection &conn, const QVariantList &args)
{
    const CloseArgs a = closeArgs("KF_SP_MateCheck", args);
    const RecordSet calendar = lockCalendarRow(conn, a.period);
    checkOpenForClose(conn, a, calendar);
    if (warehouseFlag(conn, a.warehouse) == 0)
        refuse(QStringLiteral("仓库%1在会计期间%2尚未结帐!").arg(a.warehouse, a.period.text()));
    if (keepsLedger(conn, a.period)) {
        writeMovements(conn, materialSide(), a.warehouse, a.period);
        carryForward(conn, materialSide(), a.warehouse, a.period);
    }
    // The last warehouse closes the period as a whole; the marks then stand
    // for the next period, which no warehouse has closed yet.
    if (warehousesFlagged(conn, 0) == 0) {
        conn.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = ? AND Period = ? AND kfjzbz = 0"),
                     {a.period.year, a.period.period});
        conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE EndDealFlagWh <> 0"));
    }
    return RecordSet();
}

RecordSet KF_SP_UnCheck(Connection &conn, const QVariantList &args)
{
    const CloseArgs a = closeArgs("KF_SP_UnCheck", args);
    const RecordSet calendar = lockCalendarRow(conn, a.period);
    lockAllWarehouses(conn);
    // Read again under the lock: a costing close that committed since the
    // window looked refuses the undo here.
    if (!calendar.isNull(u"ChhsJzbz") && calendar.toInt(u"ChhsJzbz") != 0)
        refuse(kPeriodClosedByCosting);
    if (closedPeriodFollows(conn, a.period))
        refuse(QStringLiteral("会计期间%1之后已有结帐的会计期间!").arg(a.period.text()));
    if (calendar.toInt(u"kfjzbz") != 0) {
        // Closed as a whole: the marks of its warehouses stand for the next
        // period, where none may be closed yet.
        if (warehousesFlagged(conn, 1) != 0)
            refuse(QStringLiteral("会计期间%1之后已有结帐的仓库!").arg(a.period.text()));
        warehouseFlag(conn, a.warehouse); // locks it; refuses a missing one
        if (conn.execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = ? AND Period = ? AND kfjzbz <> 0"),
                         {a.period.year, a.period.period}) != 1)
            refuse(QStringLiteral("会计期间%1未结帐!").arg(a.period.text()));
        // Every other warehouse stays closed in the reopened period, also
        // those the operator may not use.
        conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode <> ?"), {a.warehouse});
    } else {
        if (!isFirstOpenPeriod(conn, a.period))
            refuse(QStringLiteral("会计期间%1之前还有未结帐的会计期间!").arg(a.period.text()));
        if (conn.execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE WhCode = ? AND EndDealFlagWh <> 0"),
                         {a.warehouse}) != 1) {
            warehouseFlag(conn, a.warehouse);
            refuse(QStringLiteral("仓库%1在会计期间%2尚未结帐!").arg(a.warehouse, a.period.text()));
        }
    }
    if (keepsLedger(conn, a.period))
        takeBackMovements(conn, stockSide(), a.warehouse, a.period);
    markDocuments(conn, a.warehouse, a.period, false);
    return RecordSet();
}

RecordSet KF_SP_UnMateCheck(Connection &conn, const QVariantList &args)
{
    const CloseArgs a = closeArgs("KF_SP_UnMateCheck", args);
    const RecordSet calendar = lockCalendarRow(conn, a.period);
    if (calendar.toInt(u"kfjzbz") != 0 || !isFirstOpenPeriod(conn, a.period) || warehouseFlag(conn, a.warehouse) != 0)
        refuse(QStringLiteral("仓库%1在会计期间%2尚未恢复结帐!").arg(a.warehouse, a.period.text()));
    if (keepsLedger(conn, a.period))
        takeBackMovements(conn, materialSide(), a.warehouse, a.period);
    return RecordSet();
}

void registerMonthEndCloseProcedures()
{
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("KF_SP_Check"), &KF_SP_Check);
    r.add(QStringLiteral("KF_SP_MateCheck"), &KF_SP_MateCheck);
    r.add(QStringLiteral("KF_SP_UnCheck"), &KF_SP_UnCheck);
    r.add(QStringLiteral("KF_SP_UnMateCheck"), &KF_SP_UnMateCheck);
}

} // namespace ly
