#include "settlement/AutoSettlement.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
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
        QVariantList args{ctx_.operatorCode};
        args += q.args;
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT InOutMainId, InOutSubId, SupplierCode, MNumber, FactReceiptQuan, WhCode "
                           "FROM KF_V_BalanceInOut WHERE WhCode IN (SELECT WhCode FROM KF_V_WhLimit WHERE czybm = ?)") +
                q.sql + QStringLiteral(" ORDER BY InOutMainId, InOutSubId"),
            args);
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

    // Rows [from, to) of `rs` are the lines of one invoice: pairs them with
    // receipt lines, then locks and re-reads the invoice and those receipts.
    // A settlement that may go is kept for write(); the group's end is kept
    // either way, for the progress.
    void pairInvoice(const RecordSet &rs, int from, int to)
    {
        const long long invoiceId = rs.toInt64(from, rs.fieldIndex(u"InvoiceMainID"));
        Pending p;
        p.invoiceEnd = to;
        QVector<QString> keys;
        bool paired = (to - from) == rs.toInt64(from, rs.fieldIndex(u"LineCount"));
        for (int r = from; paired && r < to; ++r) {
            const auto qty = toStockUnits(rs.dec(r, rs.fieldIndex(u"Quantity")), rs.dec(r, rs.fieldIndex(u"PurInvCon1")),
                                          rs.dec(r, rs.fieldIndex(u"PurInvCon2")));
            if (!qty || qty->rounded(6).isZero()) {
                paired = false;
                break;
            }
            const QString key = settlementMatchKey(RecordSet::variantText(rs.at(r, u"SupplierCode")),
                                                   RecordSet::variantText(rs.at(r, u"MNumber")), qty->rounded(6));
            auto it = pool_.find(key);
            if (it == pool_.end() || it->empty()) {
                paired = false;
                break;
            }
            keys.append(key);
            p.taken.append(it->front());
            it->pop_front();
        }
        if (!paired) {
            giveBack(keys, p.taken, {});
            skip(to);
            return;
        }
        std::set<long long> badReceipts;
        if (!lockInvoice(invoiceId, keys, p) || !lockReceipts(keys, p, badReceipts)) {
            giveBack(keys, p.taken, badReceipts);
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
        long long billId = bills ? NextBillIds(conn_, QStringLiteral("1210"), bills) : 0;
        const QVector<BillNumber> billNumbers =
            NextBillNumbers(conn_, QStringLiteral("1210"), bills, {}, ctx_.businessDate);
        long long costedId =
            costedWarehouses.isEmpty() ? 0 : NextBillIds(conn_, QStringLiteral("1212"), int(costedWarehouses.size()));
        const QVector<BillNumber> costedNumbers =
            NextBillNumbers(conn_, QStringLiteral("1212"), costedWarehouses, ctx_.businessDate);
        // The bills, their lines and their links, each kind in a few statements.
        QVector<long long> billOf(pending_.size(), 0);
        QVector<std::pair<TakenBillIdentity, SettlementHeadSource>> headers;
        headers.reserve(bills);
        QVariantList lineValues, linkValues;
        for (qsizetype k = 0, next = 0; k < pending_.size(); ++k) {
            const Pending &p = pending_[k];
            if (p.invoiceId == 0)
                continue;
            billOf[k] = billId++;
            headers.append({TakenBillIdentity{billOf[k], billNumbers[next++].number}, p.head});
            addRows(p, billOf[k], lineValues, linkValues);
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
        // Then the bills are completed together; their costed receipts copy
        // the lines as completing repriced them, in a few statements too.
        QVector<CostedReceiptCopy> copies;
        copies.reserve(costedWarehouses.size());
        long long settledLines = 0;
        QVector<long long> written;
        written.reserve(bills);
        for (long long id : billOf)
            if (id != 0)
                written.append(id);
        completeSettlements(conn_, written, ctx_.digits);
        for (qsizetype k = 0; k < pending_.size(); ++k) {
            if (billOf[k] != 0) {
                for (const Costed &c : costedOf[k]) {
                    const QString number = costedNumbers[copies.size()].number;
                    copies.append(CostedReceiptCopy{TakenBillIdentity{costedId++, number}, billOf[k], c.receipt});
                }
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
        int invoiceEnd = 0;
    };

    void skip(int invoiceEnd)
    {
        ++result_.skippedInvoices;
        Pending skipped;
        skipped.invoiceEnd = invoiceEnd;
        pending_.append(std::move(skipped));
    }

    // Receipt lines of an invoice that is not settled go back to their keys
    // for later invoices, unless their receipt turned out to have changed.
    void giveBack(const QVector<QString> &keys, const QVector<Candidate> &taken, const std::set<long long> &bad)
    {
        for (qsizetype k = taken.size() - 1; k >= 0; --k)
            if (!bad.count(taken[k].id.receipt))
                pool_[keys[k]].push_front(taken[k]);
    }

    // The locks come first, in statements of their own, so that the re-read
    // after them sees what a writer they waited for committed.

    // Locks the invoice with its lines and re-reads it: still audited, still
    // open, and its lines still those that were paired.
    bool lockInvoice(long long invoiceId, const QVector<QString> &keys, Pending &p)
    {
        lockSettledSources(conn_, {invoiceId}, {});
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT m.Checker, m.BanlanceDate, m.SupplierCode, m.DeptCode, m.PersonCode, "
                           "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InvoiceMainID = m.InvoiceMainID) AS Links, "
                           "s.InvoiceSubID, s.Mnumber, s.Quantity, s.MoneyBb, s.TaxMoneyBb, g.PurInvCon1, g.PurInvCon2 "
                           "FROM Cg_InvoiceMain m LEFT JOIN Cg_InvoiceSub s ON s.InvoiceMainID = m.InvoiceMainID "
                           "LEFT JOIN gy_material g ON g.MNumber = s.Mnumber WHERE m.InvoiceMainID = ? "
                           "ORDER BY s.InvoiceSubID"),
            {invoiceId});
        if (rs.eof() || rs.trimmed(u"Checker").isEmpty() || !rs.isNull(u"BanlanceDate") || rs.toInt64(u"Links") != 0)
            return false;
        const int subCol = rs.fieldIndex(u"InvoiceSubID");
        const int lineCount = rs.isNull(0, subCol) ? 0 : rs.recordCount();
        if (lineCount != keys.size())
            return false;
        const QString supplier = rs.trimmed(u"SupplierCode");
        p.head = {supplier, rs.trimmed(u"DeptCode"), rs.trimmed(u"PersonCode")};
        for (int i = 0; i < lineCount; ++i) {
            const auto qty = toStockUnits(rs.dec(i, rs.fieldIndex(u"Quantity")), rs.dec(i, rs.fieldIndex(u"PurInvCon1")),
                                          rs.dec(i, rs.fieldIndex(u"PurInvCon2")));
            const QString material = RecordSet::variantText(rs.at(i, u"Mnumber")).trimmed();
            if (!qty || settlementMatchKey(supplier, material, qty->rounded(6)) != keys[i])
                return false;
            p.lines.append(InvoiceLine{int(rs.toInt64(i, subCol)), material, qty->rounded(ctx_.digits.quantity),
                                       rs.dec(i, rs.fieldIndex(u"MoneyBb")), rs.dec(i, rs.fieldIndex(u"TaxMoneyBb"))});
        }
        return true;
    }

    // Locks the paired receipts with their lines in key order and re-reads
    // the paired lines: still audited purchase receipts, still open, still
    // the same key. A paired receipt that is gone stops the whole run when
    // costed receipts are made, which copy it.
    bool lockReceipts(const QVector<QString> &keys, Pending &p, std::set<long long> &bad)
    {
        std::set<long long> ids;
        for (const Candidate &c : p.taken)
            ids.insert(c.id.receipt);
        QVariantList args;
        for (long long id : ids)
            args << id;
        const QString in = Dialect::inList(int(args.size()));
        lockSettledSources(conn_, {}, ids);
        // The receipts with their lines, read in one go.
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT m.InOutMainID, m.KFChecker, m.SupplierCode, m.BillCode, s.InOutSubID, s.MNumber, "
                           "s.FactReceiptQuan, s.BalanceDate, s.Price, s.EMoney, (SELECT COUNT(*) FROM "
                           "Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID AND r.InOutSubId = s.InOutSubID) "
                           "AS Links FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                           "WHERE m.InOutMainID IN %1")
                .arg(in),
            args);
        struct Line {
            QString key;
            QVariant price, money;
        };
        QHash<QPair<long long, int>, Line> found;
        std::set<long long> present;
        const int priceCol = rs.fieldIndex(u"Price"), moneyCol = rs.fieldIndex(u"EMoney");
        for (int i = 0; i < rs.recordCount(); ++i) {
            present.insert(rs.toInt64(i, rs.fieldIndex(u"InOutMainID")));
            const QString code = RecordSet::variantText(rs.at(i, u"BillCode")).trimmed();
            if (RecordSet::variantText(rs.at(i, u"KFChecker")).trimmed().isEmpty() ||
                (code != u"1201" && code != u"1211") || !rs.isNull(i, rs.fieldIndex(u"BalanceDate")) ||
                rs.toInt64(i, rs.fieldIndex(u"Links")) != 0)
                continue;
            found.insert({rs.toInt64(i, rs.fieldIndex(u"InOutMainID")), int(rs.toInt64(i, rs.fieldIndex(u"InOutSubID")))},
                         Line{settlementMatchKey(RecordSet::variantText(rs.at(i, u"SupplierCode")),
                                                 rs.text(i, rs.fieldIndex(u"MNumber")),
                                                 rs.dec(i, rs.fieldIndex(u"FactReceiptQuan")).rounded(6)),
                              rs.isNull(i, priceCol) ? QVariant() : dec(rs.dec(i, priceCol)),
                              rs.isNull(i, moneyCol) ? QVariant() : dec(rs.dec(i, moneyCol))});
        }
        if (makeCosted_ && present.size() != ids.size())
            throw SettlementRefused(kSettleSourceChanged);
        for (qsizetype k = 0; k < p.taken.size(); ++k) {
            const ReceiptLineId &id = p.taken[k].id;
            const auto it = found.constFind({id.receipt, id.line});
            if (it == found.cend() || it->key != keys[k]) {
                bad.insert(id.receipt);
                continue;
            }
            p.kept.append({it->price, it->money});
        }
        return bad.empty();
    }

    // A settlement's lines and links as rows of values; the links carry the
    // receipt lines' values as they were read under the locks.
    void addRows(const Pending &p, long long billId, QVariantList &lineValues, QVariantList &linkValues) const
    {
        for (const InvoiceLine &l : p.lines) {
            const Decimal money = l.money.rounded(ctx_.digits.amount);
            const Decimal tax = l.tax.rounded(ctx_.digits.amount);
            lineValues << billId << l.sub << l.material << dec(l.stockQuantity)
                       << dec(settledPrice(money, l.stockQuantity, ctx_.digits.price)) << dec(money) << dec(tax)
                       << dec(money + tax);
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
    QHash<QString, std::deque<Candidate>> pool_;
    QVector<Pending> pending_;
};

} // namespace

AutoSettlementStore::AutoSettlementStore(Connection &conn, SettlementContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

AutoSettlementResult AutoSettlementStore::run(const AutoSettlementConditions &conditions, const Progress &progress)
{
    AutoSettlementResult result;
    try {
        Transaction t(conn_);
        lockSettlementActions(conn_);
        const bool makeCosted = ClrkdKfscOptionAny(conn_);
        if (makeCosted && ctx_.businessYear == 0)
            std::tie(ctx_.businessYear, ctx_.businessPeriod) = periodOfDate(conn_, ctx_.businessDate);
        Run run(conn_, ctx_, makeCosted, result);
        if (!run.readCandidates(conditions)) {
            result.outcome = BillOutcome::told(kNoOpenReceipts);
            return result;
        }
        const RecordSet invoices = run.readInvoices(conditions);
        if (invoices.eof()) {
            result.outcome = BillOutcome::told(kNoOpenInvoices);
            return result;
        }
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
        result.outcome = BillOutcome::done(kAutoSettleDone);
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
