#include "settlement/AutoSettlement.h"

#include "core/OperatorReads.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "core/QueryCondition.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/Procedures.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <set>

namespace ly {

namespace {

struct Candidate {
    ReceiptLineId id;
    QString whCode;
};

struct InvoiceLine {
    int sub = 0;
    QString material;
    Decimal stockQuantity, money, tax;
};

// The dialog's conditions on one of the two views, whose date column differs.
QueryCondition conditionsOn(const Dialect &d, const AutoSettlementConditions &c, const QString &dateColumn)
{
    QueryCondition q;
    if (c.from.isValid()) {
        q.sql += QStringLiteral(" AND %1 >= ?").arg(dateColumn);
        q.args << c.from;
    }
    if (c.to.isValid()) {
        q.sql += QStringLiteral(" AND %1 <= ?").arg(dateColumn);
        q.args << c.to;
    }
    if (!c.supplierCode.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND SupplierCode = ?");
        q.args << c.supplierCode.trimmed();
    }
    if (!c.materialClass.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND ") + d.likeClause(QStringLiteral("InvSortcode"));
        q.args << Dialect::likePrefix(c.materialClass.trimmed());
    }
    if (!c.materialCode.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND MNumber = ?");
        q.args << c.materialCode.trimmed();
    }
    return q;
}

QVariant dec(const Decimal &d)
{
    return QVariant::fromValue(d);
}

class Run {
public:
    Run(Connection &conn, const SettlementContext &ctx, bool makeCosted, AutoSettlementResult &result)
        : conn_(conn), ctx_(ctx), makeCosted_(makeCosted), result_(result)
    {
    }

    bool readCandidates(const AutoSettlementConditions &c)
    {
        const QueryCondition q = conditionsOn(conn_.dialect(), c, QStringLiteral("BillDate"));
        // The receipts of the operator's warehouses.
        const RecordSet rs = readWithinRange(
            conn_,
            {QStringLiteral("SELECT InOutMainId, InOutSubId, SupplierCode, MNumber, FactReceiptQuan, WhCode "
                            "FROM KF_V_BalanceInOut WHERE 1 = 1") +
                 q.sql + QStringLiteral(" ORDER BY InOutMainId, InOutSubId"),
             q.args},
            ReadRange::of(ctx_.operatorCode));
        const int qty = rs.fieldIndex(u"FactReceiptQuan");
        for (int i = 0; i < rs.recordCount(); ++i) {
            const Decimal quantity = rs.dec(i, qty).rounded(6);
            if (quantity.isZero())
                continue; // nothing to pair a quantity of 0 with
            const QString key = settlementMatchKey(RecordSet::variantText(rs.at(i, u"SupplierCode")),
                                                   RecordSet::variantText(rs.at(i, u"MNumber")), quantity);
            pool_[key].push_back(Candidate{{rs.toInt64(i, rs.fieldIndex(u"InOutMainId")),
                                            int(rs.toInt64(i, rs.fieldIndex(u"InOutSubId")))},
                                           RecordSet::variantText(rs.at(i, u"WhCode")).trimmed()});
        }
        return rs.recordCount() > 0;
    }

    RecordSet readInvoices(const AutoSettlementConditions &c)
    {
        const QueryCondition q = conditionsOn(conn_.dialect(), c, QStringLiteral("InvoiceDate"));
        return conn_.query(QStringLiteral("SELECT InvoiceMainID, InvoiceSubID, SupplierCode, MNumber, Quantity, "
                                          "PurInvCon1, PurInvCon2, LineCount FROM kf_V_BalanceCG WHERE 1 = 1") +
                               q.sql + QStringLiteral(" ORDER BY InvoiceMainID, InvoiceSubID"),
                           q.args);
    }

    // Before any invoice or receipt is locked: the periods of every
    // candidate receipt (and, writing costed receipts, the business date's
    // and the receipts' warehouses), as a warehouse close takes them before
    // it marks the receipts.
    void lockPeriods()
    {
        std::set<long long> receipts;
        for (auto it = pool_.cbegin(); it != pool_.cend(); ++it)
            for (const Candidate &c : it.value())
                receipts.insert(c.id.receipt);
        const ReceiptBookings booked = readReceiptBookings(conn_, receipts);
        lockSettlementPeriods(conn_, ctx_, booked, makeCosted_);
        receiptPeriods_ = booked.periods;
    }

    // Pairs every invoice of `rs` as pairInvoice() will if nothing changed
    // meanwhile, on a copy of the pool, then locks the invoices and receipts
    // that pairing takes and re-reads them, each kind in key order and in a
    // few statements whatever their number. pairInvoice() checks against
    // what was read here; a document it comes to that was not foreseen (a
    // line given back goes to a later invoice) is locked and read then.
    void lockForeseen(const RecordSet &rs)
    {
        Pool pool = pool_;
        std::set<long long> invoices, receipts;
        const int n = rs.recordCount();
        const int idCol = rs.fieldIndex(u"InvoiceMainID");
        for (int from = 0; from < n;) {
            int to = from + 1;
            while (to < n && rs.toInt64(to, idCol) == rs.toInt64(from, idCol))
                ++to;
            QVector<QString> keys;
            QVector<Candidate> taken;
            if (take(pool, rs, from, to, keys, taken)) {
                invoices.insert(rs.toInt64(from, idCol));
                for (const Candidate &c : taken)
                    receipts.insert(c.id.receipt);
            } else {
                giveBack(pool, keys, taken, {});
            }
            from = to;
        }
        lockAndRead(invoices, receipts);
    }

    // Rows [from, to) of `rs` are the lines of one invoice: pairs them with
    // receipt lines, then checks the invoice and those receipts as read
    // under their locks. A settlement that may go is kept for write(); the
    // group's end is kept either way, for the progress.
    void pairInvoice(const RecordSet &rs, int from, int to)
    {
        const long long invoiceId = rs.toInt64(from, rs.fieldIndex(u"InvoiceMainID"));
        Pending p;
        p.invoiceEnd = to;
        QVector<QString> keys;
        if (!take(pool_, rs, from, to, keys, p.taken)) {
            giveBack(pool_, keys, p.taken, {});
            skip(to);
            return;
        }
        std::set<long long> badReceipts;
        if (!lockInvoice(invoiceId, keys, p) || !lockReceipts(keys, p, badReceipts)) {
            giveBack(pool_, keys, p.taken, badReceipts);
            skip(to);
            return;
        }
        p.invoiceId = invoiceId;
        pending_.append(std::move(p));
        ++result_.settledInvoices;
    }

    // Writes the settlements pairInvoice() kept, in invoice order, their ids
    // and numbers taken in one block each: every bill first, then its costed
    // receipts, numbered as one take after another would number them.
    void writeAll(bool makeCosted, int invoiceLines, const AutoSettlementStore::Progress &progress)
    {
        struct Costed {
            long long receipt;
            QString wh;
        };
        QVector<QVector<Costed>> costedOf(pending_.size());
        int bills = 0;
        QStringList costedWarehouses;
        for (qsizetype k = 0; k < pending_.size(); ++k) {
            if (pending_[k].invoiceId == 0)
                continue;
            ++bills;
            if (!makeCosted)
                continue;
            std::set<std::pair<long long, QString>> receipts;
            for (const Candidate &c : pending_[k].taken)
                receipts.insert({c.id.receipt, c.whCode});
            for (const auto &[receipt, wh] : receipts) {
                costedOf[k].append(Costed{receipt, wh});
                costedWarehouses.append(wh);
            }
        }
        if (!costedWarehouses.isEmpty())
            guardCostedReceiptPeriod(conn_, ctx_, costedWarehouses);
        SettlementIdentities taken = SettlementIdentities::take(conn_, ctx_, bills, costedWarehouses);
        // The bills, their lines and their links, each kind in a few statements.
        QVector<long long> billOf(pending_.size(), 0);
        QVector<std::pair<TakenBillIdentity, SettlementHeadSource>> headers;
        headers.reserve(bills);
        QVariantList lineValues, linkValues;
        QVector<WrittenSettlement> written;
        written.reserve(bills);
        for (qsizetype k = 0; k < pending_.size(); ++k) {
            const Pending &p = pending_[k];
            if (p.invoiceId == 0)
                continue;
            const TakenBillIdentity bill = taken.nextBill();
            billOf[k] = bill.id;
            headers.append({bill, p.head});
            addRows(p, billOf[k], lineValues, linkValues, written.emplace_back());
        }
        writeSettlementHeaders(conn_, ctx_, headers);
        executeRows(conn_,
                    QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney, "
                                   "TaxMoney, TotalMoney) VALUES "),
                    {}, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"), 8, lineValues, {}, kSettlementRowsPerStatement);
        executeRows(conn_,
                    QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                   "InOutSubId, OldPrice, OldEMoney) VALUES "),
                    {}, QStringLiteral("(?, ?, ?, ?, ?, ?)"), 6, linkValues, {}, kSettlementRowsPerStatement);
        // Then the bills are completed together, from the receipt lines as
        // read under their locks and the bills' lines as just written; their
        // costed receipts copy the lines as completing repriced them, in a
        // few statements too.
        QVector<CostedReceiptCopy> copies;
        copies.reserve(costedWarehouses.size());
        long long settledLines = 0;
        completeSettlements(conn_, written, ctx_.digits);
        for (qsizetype k = 0; k < pending_.size(); ++k) {
            if (billOf[k] != 0) {
                for (const Costed &c : costedOf[k])
                    copies.append(CostedReceiptCopy{taken.nextCosted(), billOf[k], c.receipt});
                if (!costedOf[k].isEmpty())
                    settledLines += pending_[k].taken.size();
                result_.bills.append(billOf[k]);
            }
            if (progress && k + 1 < pending_.size())
                progress(pending_[k].invoiceEnd, invoiceLines);
        }
        writeCostedReceiptCopies(conn_, ctx_, copies, settledLines);
        if (progress && !pending_.isEmpty())
            progress(pending_.back().invoiceEnd, invoiceLines);
    }

private:
    // One invoice's settlement as pairing and the locks left it.
    struct Pending {
        long long invoiceId = 0; // 0: the invoice stays unsettled
        SettlementHeadSource head;
        QVector<InvoiceLine> lines;
        QVector<Candidate> taken;
        QVector<std::pair<QVariant, QVariant>> kept; // each taken line's price and money before settling
        QVector<LinkedReceiptLine> linked;           // each taken line as read under its lock
        int invoiceEnd = 0;
    };

    void skip(int invoiceEnd)
    {
        ++result_.skippedInvoices;
        Pending skipped;
        skipped.invoiceEnd = invoiceEnd;
        pending_.append(std::move(skipped));
    }

    using Pool = QHash<QString, std::deque<Candidate>>;

    // Takes from `pool` a receipt line for each of rows [from, to) of `rs`,
    // the lines of one invoice, by supplier, material and quantity in stock
    // units. False when a line finds none (or cannot be converted); `keys`
    // and `taken` then hold what was taken before it.
    static bool take(Pool &pool, const RecordSet &rs, int from, int to, QVector<QString> &keys,
                     QVector<Candidate> &taken)
    {
        if ((to - from) != rs.toInt64(from, rs.fieldIndex(u"LineCount")))
            return false;
        for (int r = from; r < to; ++r) {
            const auto qty = toStockUnits(rs.dec(r, rs.fieldIndex(u"Quantity")), rs.dec(r, rs.fieldIndex(u"PurInvCon1")),
                                          rs.dec(r, rs.fieldIndex(u"PurInvCon2")));
            if (!qty || qty->rounded(6).isZero())
                return false;
            const QString key = settlementMatchKey(RecordSet::variantText(rs.at(r, u"SupplierCode")),
                                                   RecordSet::variantText(rs.at(r, u"MNumber")), qty->rounded(6));
            auto it = pool.find(key);
            if (it == pool.end() || it->empty())
                return false;
            keys.append(key);
            taken.append(it->front());
            it->pop_front();
        }
        return true;
    }

    // Receipt lines of an invoice that is not settled go back to their keys
    // for later invoices, unless their receipt turned out to have changed.
    static void giveBack(Pool &pool, const QVector<QString> &keys, const QVector<Candidate> &taken,
                         const std::set<long long> &bad)
    {
        for (qsizetype k = taken.size() - 1; k >= 0; --k)
            if (!bad.count(taken[k].id.receipt))
                pool[keys[k]].push_front(taken[k]);
    }

    // The locks come first, in statements of their own, so that the re-read
    // after them sees what a writer they waited for committed. Nothing the
    // run writes touches what is read here before every invoice is paired,
    // so one read serves every invoice that asks.
    void lockAndRead(const std::set<long long> &invoices, const std::set<long long> &receipts)
    {
        std::set<long long> newInvoices, newReceipts;
        QVariantList invoiceKeys, receiptKeys;
        for (long long id : invoices)
            if (invoicesAsked_.insert(id).second) {
                newInvoices.insert(id);
                invoiceKeys << id;
            }
        for (long long id : receipts)
            if (receiptsAsked_.insert(id).second) {
                newReceipts.insert(id);
                receiptKeys << id;
            }
        if (newInvoices.empty() && newReceipts.empty())
            return;
        lockSettledSources(conn_, newInvoices, newReceipts, &receiptPeriods_);
        constexpr int kChunk = 500; // far below every engine's parameter limit
        if (!invoiceKeys.isEmpty())
            queryInChunks(
                conn_,
                QStringLiteral("SELECT m.InvoiceMainID, m.Checker, m.BanlanceDate, m.SupplierCode, m.DeptCode, "
                               "m.PersonCode, (SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = "
                               "m.InvoiceMainID) AS Links, s.InvoiceSubID, s.Mnumber, s.Quantity, s.MoneyBb, "
                               "s.TaxMoneyBb, g.PurInvCon1, g.PurInvCon2 FROM Cg_InvoiceMain m LEFT JOIN Cg_InvoiceSub s "
                               "ON s.InvoiceMainID = m.InvoiceMainID LEFT JOIN gy_material g ON g.MNumber = s.Mnumber "
                               "WHERE m.InvoiceMainID IN "),
                invoiceKeys, QStringLiteral(" ORDER BY m.InvoiceMainID, s.InvoiceSubID"),
                [&](RecordSet &rs) {
                    invoiceReads_.push_back(rs);
                    const RecordSet &kept = invoiceReads_.back();
                    const int idCol = kept.fieldIndex(u"InvoiceMainID");
                    for (int from = 0, n = kept.recordCount(); from < n;) {
                        int to = from + 1;
                        while (to < n && kept.toInt64(to, idCol) == kept.toInt64(from, idCol))
                            ++to;
                        invoiceRows_.insert(kept.toInt64(from, idCol), InvoiceRows{&kept, from, to});
                        from = to;
                    }
                },
                kChunk);
        if (!receiptKeys.isEmpty())
            queryInChunks(
                conn_,
                QStringLiteral("SELECT m.InOutMainID, m.KFChecker, m.SupplierCode, m.BillCode, s.InOutSubID, s.MNumber, "
                               "s.FactReceiptQuan, s.BalanceDate, s.Price, s.EMoney, (SELECT COUNT(*) FROM "
                               "Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID AND r.InOutSubId = s.InOutSubID) "
                               "AS Links FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                               "WHERE m.InOutMainID IN "),
                receiptKeys, QString(),
                [&](RecordSet &rs) {
                    const int priceCol = rs.fieldIndex(u"Price"), moneyCol = rs.fieldIndex(u"EMoney");
                    for (int i = 0; i < rs.recordCount(); ++i) {
                        receiptsPresent_.insert(rs.toInt64(i, rs.fieldIndex(u"InOutMainID")));
                        const QString code = RecordSet::variantText(rs.at(i, u"BillCode")).trimmed();
                        if (RecordSet::variantText(rs.at(i, u"KFChecker")).trimmed().isEmpty() ||
                            (code != u"1201" && code != u"1211") || !rs.isNull(i, rs.fieldIndex(u"BalanceDate")) ||
                            rs.toInt64(i, rs.fieldIndex(u"Links")) != 0)
                            continue;
                        const QString material = rs.text(i, rs.fieldIndex(u"MNumber"));
                        const Decimal quantity = rs.dec(i, rs.fieldIndex(u"FactReceiptQuan"));
                        openLines_.insert(
                            {rs.toInt64(i, rs.fieldIndex(u"InOutMainID")), int(rs.toInt64(i, rs.fieldIndex(u"InOutSubID")))},
                            OpenLine{settlementMatchKey(RecordSet::variantText(rs.at(i, u"SupplierCode")), material,
                                                        quantity.rounded(6)),
                                     material, quantity,
                                     rs.isNull(i, priceCol) ? QVariant() : dec(rs.dec(i, priceCol)),
                                     rs.isNull(i, moneyCol) ? QVariant() : dec(rs.dec(i, moneyCol))});
                    }
                },
                kChunk);
    }

    // The invoice with its lines, as read under its lock: still audited,
    // still open, and its lines still those that were paired.
    bool lockInvoice(long long invoiceId, const QVector<QString> &keys, Pending &p)
    {
        lockAndRead({invoiceId}, {});
        const auto found = invoiceRows_.constFind(invoiceId);
        if (found == invoiceRows_.cend())
            return false;
        const RecordSet &rs = *found->rows;
        const int from = found->from;
        if (RecordSet::variantText(rs.at(from, u"Checker")).trimmed().isEmpty() ||
            !rs.isNull(from, rs.fieldIndex(u"BanlanceDate")) || rs.toInt64(from, rs.fieldIndex(u"Links")) != 0)
            return false;
        const int subCol = rs.fieldIndex(u"InvoiceSubID");
        const int lineCount = rs.isNull(from, subCol) ? 0 : found->to - from;
        if (lineCount != keys.size())
            return false;
        const QString supplier = RecordSet::variantText(rs.at(from, u"SupplierCode")).trimmed();
        p.head = {supplier, RecordSet::variantText(rs.at(from, u"DeptCode")).trimmed(),
                  RecordSet::variantText(rs.at(from, u"PersonCode")).trimmed()};
        for (int k = 0; k < lineCount; ++k) {
            const int i = from + k;
            const auto qty = toStockUnits(rs.dec(i, rs.fieldIndex(u"Quantity")), rs.dec(i, rs.fieldIndex(u"PurInvCon1")),
                                          rs.dec(i, rs.fieldIndex(u"PurInvCon2")));
            const QString material = RecordSet::variantText(rs.at(i, u"Mnumber")).trimmed();
            if (!qty || settlementMatchKey(supplier, material, qty->rounded(6)) != keys[k])
                return false;
            p.lines.append(InvoiceLine{int(rs.toInt64(i, subCol)), material, qty->rounded(ctx_.digits.quantity),
                                       rs.dec(i, rs.fieldIndex(u"MoneyBb")), rs.dec(i, rs.fieldIndex(u"TaxMoneyBb"))});
        }
        return true;
    }

    // The paired receipts with their lines as read under their locks: still
    // audited purchase receipts, still open, still the same key. A paired
    // receipt that is gone stops the whole run when costed receipts are
    // made, which copy it.
    bool lockReceipts(const QVector<QString> &keys, Pending &p, std::set<long long> &bad)
    {
        std::set<long long> ids;
        for (const Candidate &c : p.taken)
            ids.insert(c.id.receipt);
        lockAndRead({}, ids);
        if (makeCosted_)
            for (long long id : ids)
                if (!receiptsPresent_.count(id))
                    throw SettlementRefused(kSettleSourceChanged);
        for (qsizetype k = 0; k < p.taken.size(); ++k) {
            const ReceiptLineId &id = p.taken[k].id;
            const auto it = openLines_.constFind({id.receipt, id.line});
            if (it == openLines_.cend() || it->key != keys[k]) {
                bad.insert(id.receipt);
                continue;
            }
            p.kept.append({it->price, it->money});
            p.linked.append(LinkedReceiptLine{id.receipt, id.line, it->material, it->quantity, it->price, it->money});
        }
        return bad.empty();
    }

    // A settlement's lines and links as rows of values; the links carry the
    // receipt lines' values as they were read under the locks.
    void addRows(const Pending &p, long long billId, QVariantList &lineValues, QVariantList &linkValues,
                 WrittenSettlement &written) const
    {
        written.billId = billId;
        written.lines = p.linked;
        for (const InvoiceLine &l : p.lines) {
            const Decimal money = l.money.rounded(ctx_.digits.amount);
            const Decimal tax = l.tax.rounded(ctx_.digits.amount);
            lineValues << billId << l.sub << l.material << dec(l.stockQuantity)
                       << dec(settledPrice(money, l.stockQuantity, ctx_.digits.price)) << dec(money) << dec(tax)
                       << dec(money + tax);
            written.settled.append({l.material, money});
        }
        for (qsizetype k = 0; k < p.taken.size(); ++k) {
            const Candidate &c = p.taken[k];
            linkValues << billId << p.invoiceId << c.id.receipt << c.id.line << p.kept[k].first << p.kept[k].second;
        }
    }

    Connection &conn_;
    const SettlementContext &ctx_;
    bool makeCosted_ = false;
    AutoSettlementResult &result_;
    Pool pool_;
    QVector<Pending> pending_;
    // What lockAndRead() locked and read.
    struct InvoiceRows {
        const RecordSet *rows = nullptr;
        int from = 0, to = 0;
    };
    struct OpenLine {
        QString key;
        QString material;
        Decimal quantity;
        QVariant price, money;
    };
    std::set<long long> invoicesAsked_, receiptsAsked_, receiptsPresent_;
    std::set<std::pair<int, int>> receiptPeriods_; // locked by lockPeriods()
    std::deque<RecordSet> invoiceReads_; // stays where it is as it grows
    QHash<long long, InvoiceRows> invoiceRows_;
    QHash<QPair<long long, int>, OpenLine> openLines_;
};

} // namespace

AutoSettlementStore::AutoSettlementStore(Connection &conn, SettlementContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

AutoSettlementResult AutoSettlementStore::run(const AutoSettlementConditions &conditions, const Progress &progress)
{
    AutoSettlementResult result;
    try {
        // An attempt that rolls back to run again leaves nothing it paired.
        result.outcome = againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            result = AutoSettlementResult{};
            Transaction t(conn_);
            lockSettlementActions(conn_);
            const bool makeCosted = ClrkdKfscOptionAny(conn_);
            if (makeCosted && ctx_.businessYear == 0)
                std::tie(ctx_.businessYear, ctx_.businessPeriod) = periodOfDate(conn_, ctx_.businessDate);
            Run run(conn_, ctx_, makeCosted, result);
            if (!run.readCandidates(conditions))
                return BillOutcome::told(kNoOpenReceipts);
            const RecordSet invoices = run.readInvoices(conditions);
            if (invoices.eof())
                return BillOutcome::told(kNoOpenInvoices);
            run.lockPeriods();
            run.lockForeseen(invoices);
            const int n = invoices.recordCount();
            const int idCol = invoices.fieldIndex(u"InvoiceMainID");
            for (int from = 0; from < n;) {
                int to = from + 1;
                while (to < n && invoices.toInt64(to, idCol) == invoices.toInt64(from, idCol))
                    ++to;
                run.pairInvoice(invoices, from, to);
                from = to;
            }
            run.writeAll(makeCosted, n, progress);
            t.commit();
            return BillOutcome::done(kAutoSettleDone);
        });
    } catch (const SettlementRefused &e) {
        result = AutoSettlementResult{};
        result.outcome = BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        result = AutoSettlementResult{};
        result.outcome = BillOutcome::refused(documentFailureMessage(e, kSettleRolledBack));
    }
    return result;
}

} // namespace ly
