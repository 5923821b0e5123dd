// A new other issue of 10 and of 300 batch-managed lines out of warehouse
// 01, each line's batch taken from the purchase receipt that brought it in,
// saved through the store (and the one of 300 audited) on a PostgreSQL that
// keeps its commits, against the fewest set-based statements that leave the
// same rows, in one transaction: the calendar row and the warehouse
// share-locked with the flags their guards judge, the month's number and
// the issue's id taken, the stock places and the batches' source lines read
// under lock, one relative update per running total (the places, kept from
// going below zero, the materials' NowStorage, the source lines' issued
// quantities) by the change of each row sent as a derived table, the header
// and the lines in a multi-row insert; the audit: the right checked and its
// use logged, the guard's locks, the header's conditional update. Beside
// each line, the log flushes of a few untimed actions of each side.
//
// Runs on the durable server only (LANYUE_BENCH_DURABLE_PG_SERVER;
// scripts/bench.sh starts one).
#include "StockBenchSupport.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockProcedures.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kLines = 300;
constexpr long long kPurchase = 800000000; // beyond the ids the documents take
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
const QString kBatch = QStringLiteral("P1");
const QString kOperator = QStringLiteral("张仓管");
const QString kOperType = QStringLiteral("其它出库");

QString material(int n) { return bench::stockMaterial(n); }

// 300 batch-managed materials, 100,000 of batch P1 each received into
// warehouse 01 by one purchase receipt.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = kOperator;
    s.ctx.Dat_BusinessDate = kDate;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), kPurchase},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("R1")},
                                                 {QStringLiteral("BillDate"), kDate},
                                                 {QStringLiteral("InOutFlag"), 1},
                                                 {QStringLiteral("WhCode"), kWarehouse}});
    QVector<ly::StockLine> posted;
    for (int n = 1; n <= kLines; ++n) {
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                                                    {QStringLiteral("ispcgl"), 1}});
        c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), kPurchase},
                                                    {QStringLiteral("InOutSubID"), n},
                                                    {QStringLiteral("MNumber"), material(n)},
                                                    {QStringLiteral("BatchNum"), kBatch},
                                                    {QStringLiteral("FactReceiptQuan"), 100000}});
        posted.append(ly::StockLine{n, material(n), QString(), kBatch, ly::Decimal(100000), 0});
    }
    ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(kPurchase, kWarehouse, 0, posted);
    t.commit();
    c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &issueSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("otherissuebench"), "other issue", fill);
    return sets;
}

bench::DurableFigures &issueDurable()
{
    static bench::DurableFigures figures;
    return figures;
}

void printIssueRatios()
{
    bench::printDurable(issueDurable());
    std::fflush(stdout);
    issueSets().close();
}

void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

ly::NoSourceStore storeOf(ly::Connection &c)
{
    ly::NoSourceStore s(c, bench::stockOperator(), ly::otherOutKind());
    s.setBusinessDate(kDate);
    return s;
}

// A new other issue of materials 1 to `lines`, 2 of batch P1 each at 3.
ly::NoSourceDraft newDraft(int lines)
{
    ly::NoSourceDraft d;
    d.warehouse = kWarehouse;
    d.date = kDate;
    d.operType = kOperType;
    for (int n = 1; n <= lines; ++n) {
        ly::NoSourceLine l;
        l.material = material(n);
        l.batch = kBatch;
        l.quantity = ly::Decimal(2);
        l.price = ly::Decimal(3);
        l.money = l.price * l.quantity;
        d.lines.append(l);
    }
    return d;
}

// The bare side of each action, by the fewest set-based statements.
class BareIssue {
public:
    explicit BareIssue(ly::Connection &c) : c_(c), db_(c.rawDatabase()), prepared_(db_) {}

    // A new issue of the first `lines` materials, 2 each at 3; its id.
    long long save(int lines)
    {
        long long id = 0;
        transaction([&] {
            guard();
            id = bench::bareTakeCounters(prepared_, c_, {{ly::kOtherOutBillCode, 1}}, kDate.year(), kDate.month())
                     .front();
            QVariantList codes;
            for (int n = 1; n <= lines; ++n)
                codes << material(n);
            const QString list = ly::Dialect::inList(lines);
            prepared_.rows(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' AND MArea = '' AND "
                                          "BatchNum = 'P1' AND MNumber IN ") +
                               list + QStringLiteral(" ORDER BY MNumber") + c_.dialect().forUpdate(),
                           codes);
            prepared_.rows(QStringLiteral("SELECT r.InOutMainID, r.InOutSubID, r.FactReceiptQuan, r.AddupIssueQuan "
                                          "FROM KF_Batch b JOIN Gy_InoutSub r ON r.InOutMainID = b.FatherTableNum "
                                          "AND r.InOutSubID = b.SubTableNum WHERE b.isqc <> 0 AND b.WhCode = '01' "
                                          "AND b.BatchNum = 'P1' AND b.MNumber IN ") +
                               list + QStringLiteral(" ORDER BY r.InOutMainID, r.InOutSubID") + forUpdateOf(u"r"),
                           codes);
            issue(lines);
            prepared_.run(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, BillDate, kjYear, "
                                         "Period, OperType, InOutFlag, RedBlueFlag, WhCode, Remark, Maker, KFChecker) "
                                         "VALUES (?, ?, ?, ?, 2026, 12, ?, 0, 0, '01', '', ?, '')"),
                          {id, ly::kOtherOutBillCode, QStringLiteral("QTB%1").arg(id), kDate, kOperType, kOperator});
            QVariantList subs;
            const QString empty = QStringLiteral(""); // not NULL
            for (int n = 1; n <= lines; ++n)
                subs << id << n << material(n) << QVariant() << kBatch << 3 << 6 << 2 << 0 << QVariant()
                     << QVariant() << QVariant() << empty << empty << empty;
            prepared_.writeRows(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, "
                                               "BatchNum, Price, IssueMoney, FactIssueQuan, QuanIssue, PlanPrice, "
                                               "PlanMoney, InvalidDate, pinpai, fengzhuang, baozhuang) VALUES "),
                                ly::Dialect::inList(15), 15, subs);
        });
        return id;
    }

    // Issue `id` audited: the right and its log row, the period guard and
    // the warehouse's marks, then the header's conditional update.
    void audit(long long id)
    {
        transaction([&] {
            if (!bench::bareRightAndLog(prepared_, c_, ly::otherOutKind().rightCheck, QStringLiteral("001")))
                throw std::runtime_error("the bare side was refused the right");
            guard();
            if (prepared_.run(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = ?, RowVer = RowVer + 1 WHERE "
                                             "InOutMainID = ? AND BillCode = ? AND KFChecker = ''"),
                              {kOperator, id, ly::kOtherOutBillCode})
                    .numRowsAffected() != 1)
                throw std::runtime_error("the bare audit changed no issue");
        });
    }

private:
    template <class Fn>
    void transaction(Fn fn)
    {
        if (!db_.transaction())
            throw std::runtime_error("no transaction");
        try {
            fn();
        } catch (...) {
            db_.rollback();
            throw;
        }
        if (!db_.commit())
            throw std::runtime_error(db_.lastError().text().toStdString());
    }

    // The period guard and the warehouse's marks: the calendar row, then the
    // warehouse, share-locked in one statement, with the flags the guards
    // judge (the stock close, the warehouse's close and count).
    void guard()
    {
        prepared_.rows(QStringLiteral("SELECT k.kfjzbz, w.EndDealFlagWh, w.freezeflag FROM gy_kjrlb k "
                                      "JOIN gy_warehouse w ON w.WhCode = '01' WHERE k.KjYear = 2026 AND k.Period = 12") +
                           c_.dialect().forShare(),
                       {});
    }

    QString forUpdateOf(QStringView alias) const
    {
        return c_.dialect().isPostgres() ? QStringLiteral(" FOR UPDATE OF ") + alias.toString() : QString();
    }

    // The first `lines` materials' 2 out of 01 (kept from going below zero),
    // off their totals and onto their source lines, each table by one
    // statement.
    void issue(int lines)
    {
        const QString code = c_.dialect().isPostgres() ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
        const QString number = c_.dialect().castDecimal(QStringLiteral("?"));
        QStringList rows, sourceRows;
        QVariantList values, sources;
        for (int n = 1; n <= lines; ++n) {
            rows << u'(' + code + QStringLiteral(", ") + number + u')';
            values << material(n) << 2;
            sourceRows << QStringLiteral("(CAST(? AS INTEGER), ") + number + u')';
            sources << n << 2;
        }
        const QString derived = QStringLiteral("WITH v(m, q) AS (VALUES ") + rows.join(QStringLiteral(", ")) +
                                QStringLiteral(") ");
        if (prepared_.run(derived + QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = Kf_NowQuan.EndQuan - v.q FROM v "
                                                   "WHERE Kf_NowQuan.WhCode = '01' AND Kf_NowQuan.MArea = '' AND "
                                                   "Kf_NowQuan.MNumber = v.m AND Kf_NowQuan.BatchNum = 'P1' AND "
                                                   "Kf_NowQuan.EndQuan - v.q >= 0"),
                          values)
                .numRowsAffected() != lines)
            throw std::runtime_error("the stock no longer covers the issue");
        prepared_.run(derived + QStringLiteral("UPDATE gy_material SET NowStorage = gy_material.NowStorage - v.q "
                                               "FROM v WHERE gy_material.MNumber = v.m"),
                      values);
        prepared_.run(QStringLiteral("WITH v(s, q) AS (VALUES ") + sourceRows.join(QStringLiteral(", ")) +
                          QStringLiteral(") UPDATE Gy_InoutSub SET AddupIssueQuan = Gy_InoutSub.AddupIssueQuan + v.q "
                                         "FROM v WHERE Gy_InoutSub.InOutMainID = ? AND Gy_InoutSub.InOutSubID = v.s"),
                      sources + QVariantList{kPurchase});
    }

    ly::Connection &c_;
    QSqlDatabase db_;
    bench::PreparedSet prepared_;
};

// What the last issue left: its lines and the running totals it moved, to
// see that both sides write the same.
QString issuedRows(ly::Connection &c)
{
    const ly::RecordSet rs = c.query(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = (SELECT MAX(InOutMainID) FROM Gy_InOutMain "
        "WHERE BillCode = '1206')) AS n, (SELECT SUM(EndQuan) FROM Kf_NowQuan) AS q, "
        "(SELECT SUM(NowStorage) FROM gy_material) AS t, "
        "(SELECT SUM(AddupIssueQuan) FROM Gy_InoutSub WHERE InOutMainID = ?) AS a"),
        {kPurchase});
    return rs.text(0, 0) + u'/' + rs.dec(u"q").toString() + u'/' + rs.dec(u"t").toString() + u'/' +
           rs.dec(u"a").toString();
}

// A new issue of 10 lines saved, and one of 300 saved and audited, each
// step against its bare side; every issue then unaudited and deleted by the
// store, untimed. Then the log flushes of a few untimed ones of each.
void BM_IssueDurable(benchmark::State &state)
{
    ly::Session *s = issueSets().durableSession();
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    const ly::SessionScope scope(*s);
    ly::NoSourceStore store = storeOf(c);
    BareIssue bare(c);
    try {
        for (auto _ : state) {
            for (const int lines : {10, kLines}) {
                const bool audited = lines == kLines;
                long long id = 0;
                QString storeRows, bareRows;
                const auto storeSave = [&] {
                    ly::NoSourceDraft d = newDraft(lines);
                    require(store.save(d), "save");
                    id = d.id;
                };
                const auto storeAudit = [&] { require(store.audit(id), "audit"); };
                const auto bareSave = [&] { id = bare.save(lines); };
                const auto bareAudit = [&] { bare.audit(id); };
                // The issue a step left, untimed.
                const auto takeBack = [&](bool wasAudited) {
                    if (wasAudited)
                        require(store.unaudit(id), "unaudit");
                    require(store.remove(id), "delete");
                };
                const auto round = [&](const std::function<void()> &save, const std::function<void()> &audit,
                                       QString &rows) {
                    bench::StepSeconds steps{bench::timed(save)};
                    rows = issuedRows(c);
                    if (audited)
                        steps.push_back(bench::timed(audit));
                    takeBack(audited);
                    return steps;
                };
                const std::vector<bench::Pairs> steps =
                    bench::takeStepPairs([&] { return round(storeSave, storeAudit, storeRows); },
                                         [&] { return round(bareSave, bareAudit, bareRows); });
                if (storeRows != bareRows)
                    throw std::runtime_error(("the saves left different rows: " + storeRows + " against " + bareRows)
                                                 .toStdString());
                bench::keepTakenBackLine(c, issueDurable(), "other-issue", lines, audited, steps,
                                         {storeSave, bareSave, storeAudit, bareAudit, takeBack, &id});
            }
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

struct IssueRegistrar {
    IssueRegistrar()
    {
        qAddPostRoutine(printIssueRatios);
        bench::registerDurable("other-issue", BM_IssueDurable);
    }
};

const IssueRegistrar issueRegistrar;

} // namespace
