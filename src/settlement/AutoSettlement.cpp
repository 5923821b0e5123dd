#include "settlement/AutoSettlement.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/QueryCondition.h"
#include "db/Connection.h"
#include "db/Procedures.h"

#include <QHash>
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
    Run(Connection &conn, const SettlementContext &ctx, AutoSettlementResult &result)
        : conn_(conn), ctx_(ctx), result_(result)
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

    // Rows [from, to) of `rs` are the lines of one invoice.
    void settleInvoice(const RecordSet &rs, int from, int to, bool makeCosted)
    {
        const long long invoiceId = rs.toInt64(from, rs.fieldIndex(u"InvoiceMainID"));
        QVector<QString> keys;
        QVector<Candidate> taken;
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
            taken.append(it->front());
            it->pop_front();
        }
        if (!paired) {
            giveBack(keys, taken, {});
            ++result_.skippedInvoices;
            return;
        }
        QVector<InvoiceLine> lines;
        std::set<long long> badReceipts;
        if (!lockInvoice(invoiceId, keys, lines) || !lockReceipts(keys, taken, badReceipts)) {
            giveBack(keys, taken, badReceipts);
            ++result_.skippedInvoices;
            return;
        }
        write(invoiceId, lines, taken, makeCosted);
        ++result_.settledInvoices;
    }

private:
    // Receipt lines of an invoice that is not settled go back to their keys
    // for later invoices, unless their receipt turned out to have changed.
    void giveBack(const QVector<QString> &keys, const QVector<Candidate> &taken, const std::set<long long> &bad)
    {
        for (qsizetype k = taken.size() - 1; k >= 0; --k)
            if (!bad.count(taken[k].id.receipt))
                pool_[keys[k]].push_front(taken[k]);
    }

    // Locks the invoice and re-reads it: still audited, still open, and its
    // lines still those that were paired.
    bool lockInvoice(long long invoiceId, const QVector<QString> &keys, QVector<InvoiceLine> &lines)
    {
        const RecordSet head = conn_.query(
            QStringLiteral("SELECT m.Checker, m.BanlanceDate, m.SupplierCode, m.DeptCode, m.PersonCode, (SELECT COUNT(*) FROM Kf_BalanceRelation r "
                           "WHERE r.InvoiceMainID = m.InvoiceMainID) AS Links FROM Cg_InvoiceMain m WHERE m.InvoiceMainID = ?") +
                conn_.dialect().forUpdate(),
            {invoiceId});
        if (head.eof() || head.trimmed(u"Checker").isEmpty() || !head.isNull(u"BanlanceDate") ||
            head.toInt64(u"Links") != 0)
            return false;
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT s.InvoiceSubID, s.Mnumber, s.Quantity, s.MoneyBb, s.TaxMoneyBb, g.PurInvCon1, "
                           "g.PurInvCon2 FROM Cg_InvoiceSub s LEFT JOIN gy_material g ON g.MNumber = s.Mnumber "
                           "WHERE s.InvoiceMainID = ? ORDER BY s.InvoiceSubID"),
            {invoiceId});
        if (rs.recordCount() != keys.size())
            return false;
        const QString supplier = head.trimmed(u"SupplierCode");
        head_ = {supplier, head.trimmed(u"DeptCode"), head.trimmed(u"PersonCode")};
        for (int i = 0; i < rs.recordCount(); ++i) {
            const auto qty = toStockUnits(rs.dec(i, rs.fieldIndex(u"Quantity")), rs.dec(i, rs.fieldIndex(u"PurInvCon1")),
                                          rs.dec(i, rs.fieldIndex(u"PurInvCon2")));
            const QString material = RecordSet::variantText(rs.at(i, u"Mnumber")).trimmed();
            if (!qty || settlementMatchKey(supplier, material, qty->rounded(6)) != keys[i])
                return false;
            lines.append(InvoiceLine{int(rs.toInt64(i, rs.fieldIndex(u"InvoiceSubID"))), material,
                                     qty->rounded(ctx_.digits.quantity), rs.dec(i, rs.fieldIndex(u"MoneyBb")),
                                     rs.dec(i, rs.fieldIndex(u"TaxMoneyBb"))});
        }
        return true;
    }

    // Locks the paired receipts in id order and re-reads the paired lines:
    // still audited purchase receipts, still open, still the same key.
    bool lockReceipts(const QVector<QString> &keys, const QVector<Candidate> &taken, std::set<long long> &bad)
    {
        std::set<long long> ids;
        for (const Candidate &c : taken)
            ids.insert(c.id.receipt);
        QVariantList args;
        for (long long id : ids)
            args << id;
        const RecordSet heads = conn_.query(QStringLiteral("SELECT InOutMainID, KFChecker, SupplierCode, BillCode "
                                                           "FROM Gy_InOutMain WHERE InOutMainID IN %1 ORDER BY InOutMainID")
                                                    .arg(Dialect::inList(int(args.size()))) +
                                                conn_.dialect().forUpdate(),
                                            args);
        QHash<long long, QString> supplierOf;
        for (int i = 0; i < heads.recordCount(); ++i) {
            const QString code = RecordSet::variantText(heads.at(i, u"BillCode")).trimmed();
            if (RecordSet::variantText(heads.at(i, u"KFChecker")).trimmed().isEmpty() ||
                (code != u"1201" && code != u"1211"))
                continue;
            supplierOf.insert(heads.toInt64(i, heads.fieldIndex(u"InOutMainID")),
                              RecordSet::variantText(heads.at(i, u"SupplierCode")));
        }
        // The paired lines of those receipts, read in one go.
        QHash<QPair<long long, int>, QString> keyOf;
        const RecordSet lines = conn_.query(
            QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, s.MNumber, s.FactReceiptQuan, s.BalanceDate, "
                           "(SELECT COUNT(*) FROM Kf_BalanceRelation r WHERE r.InOutMainId = s.InOutMainID "
                           "AND r.InOutSubId = s.InOutSubID) AS Links FROM Gy_InoutSub s WHERE s.InOutMainID IN %1")
                .arg(Dialect::inList(int(args.size()))),
            args);
        for (int i = 0; i < lines.recordCount(); ++i) {
            const long long receipt = lines.toInt64(i, lines.fieldIndex(u"InOutMainID"));
            auto sup = supplierOf.constFind(receipt);
            if (sup == supplierOf.cend() || !lines.isNull(i, lines.fieldIndex(u"BalanceDate")) ||
                lines.toInt64(i, lines.fieldIndex(u"Links")) != 0)
                continue;
            keyOf.insert({receipt, int(lines.toInt64(i, lines.fieldIndex(u"InOutSubID")))},
                         settlementMatchKey(*sup, lines.text(i, lines.fieldIndex(u"MNumber")),
                                            lines.dec(i, lines.fieldIndex(u"FactReceiptQuan")).rounded(6)));
        }
        for (qsizetype k = 0; k < taken.size(); ++k) {
            const ReceiptLineId &id = taken[k].id;
            if (keyOf.value({id.receipt, id.line}) != keys[k])
                bad.insert(id.receipt);
        }
        return bad.empty();
    }

    void write(long long invoiceId, const QVector<InvoiceLine> &lines, const QVector<Candidate> &taken, bool makeCosted)
    {
        const long long billId = writeSettlementHeader(conn_, ctx_, invoiceId, billIds_.take(conn_), &head_);
        // The lines and the links, each in one statement.
        QString rows;
        QVariantList args;
        for (const InvoiceLine &l : lines) {
            const Decimal money = l.money.rounded(ctx_.digits.amount);
            const Decimal tax = l.tax.rounded(ctx_.digits.amount);
            rows += rows.isEmpty() ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?)");
            args << billId << l.sub << l.material << dec(l.stockQuantity)
                 << dec(settledPrice(money, l.stockQuantity, ctx_.digits.price)) << dec(money) << dec(tax)
                 << dec(money + tax);
        }
        conn_.execute(QStringLiteral("INSERT INTO Kf_BalanceSub (BalanceMainId, BalanceSubId, MNumber, Quan, Price, EMoney, "
                                     "TaxMoney, TotalMoney) VALUES ") +
                          rows,
                      args);
        rows.clear();
        args.clear();
        for (const Candidate &c : taken) {
            rows += rows.isEmpty() ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
            args << billId << invoiceId << c.id.receipt << c.id.line;
        }
        conn_.execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                     "InOutSubId) VALUES ") +
                          rows,
                      args);
        conn_.callProc(QStringLiteral("Kf_Sp_BalanceRelation"), {billId, ctx_.digits.amount, ctx_.digits.price});
        if (makeCosted) {
            std::set<std::pair<long long, QString>> receipts;
            for (const Candidate &c : taken)
                receipts.insert({c.id.receipt, c.whCode});
            for (const auto &[receipt, wh] : receipts)
                writeCostedReceipt(conn_, ctx_, billId, wh, receipt, costedIds_.take(conn_));
        }
        result_.bills.append(billId);
    }

    // Record ids taken from their counter a block at a time: a run writes
    // thousands of bills, and each take is a few round trips. Ids left over
    // at the end are skipped, never handed out twice.
    class IdBlock {
    public:
        explicit IdBlock(QString billCode) : billCode_(std::move(billCode)) {}
        long long take(Connection &conn)
        {
            if (left_ == 0) {
                next_ = NextBillIds(conn, billCode_, kIdBlock);
                left_ = kIdBlock;
            }
            --left_;
            return next_++;
        }

    private:
        static constexpr int kIdBlock = 64;
        QString billCode_;
        long long next_ = 0;
        int left_ = 0;
    };

    Connection &conn_;
    const SettlementContext &ctx_;
    AutoSettlementResult &result_;
    QHash<QString, std::deque<Candidate>> pool_;
    SettlementHeadSource head_;
    IdBlock billIds_{QStringLiteral("1210")};
    IdBlock costedIds_{QStringLiteral("1212")};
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
        Run run(conn_, ctx_, result);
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
            run.settleInvoice(invoices, from, to, makeCosted);
            if (progress)
                progress(to, n);
            from = to;
        }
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
