#pragma once
#include "db/RecordSet.h"
#include "settlement/SettlementMath.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <set>
#include <stdexcept>
#include <utility>

namespace ly {

class Connection;

// Messages of the settlement actions.
inline const QString kSettleRolledBack = QStringLiteral("结算过程中出现未知错误,程序自动恢复结算前状态!");
inline const QString kAutoSettleDone = QStringLiteral("自动结算完成!");
inline const QString kHandSettleDone = QStringLiteral("结算完成!");
inline const QString kSettleChanged = QStringLiteral("发票或入库单有变化，结算失败!");
inline const QString kSettleNotSameSupplier = QStringLiteral("所选发票和入库单不属于同一供应商,不能结算!");
inline const QString kNoOpenReceipts = QStringLiteral("没有可以结算的入库单数据!");
inline const QString kNoOpenInvoices = QStringLiteral("没有可以结算的发票数据!");
inline const QString kNoPeriodOfDate = QStringLiteral("所选年度不正确!");
// An automatic settlement whose costed receipts lost a source on the way.
inline const QString kSettleSourceChanged = QStringLiteral("结算过程中某单据发生变化,结算失败!");

// Settlement rows are narrow: as many go to a statement as the bound values
// allow, so that a long settlement writes each kind of row in a statement or two.
inline constexpr int kSettlementRowsPerStatement = 2000;

// Who settles, on which business date, with the account set's digits.
struct SettlementContext {
    QString operatorCode;
    QString operatorName;
    QDate businessDate;
    int accYear = 0;   // the login's year and period, stamped on the bill header
    int accPeriod = 0;
    SettlementDigits digits;
    // The year and period of the business date, which costed receipts take;
    // looked up once by an action that writes them (0: not yet).
    int businessYear = 0;
    int businessPeriod = 0;
};

// A settlement that must stop with a message for the operator; the action
// rolls back everything it wrote and shows message().
class SettlementRefused : public std::runtime_error {
public:
    explicit SettlementRefused(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One receipt line: (InOutMainId, InOutSubId).
struct ReceiptLineId {
    long long receipt = 0;
    int line = 0;
    friend bool operator==(const ReceiptLineId &, const ReceiptLineId &) = default;
    friend auto operator<=>(const ReceiptLineId &, const ReceiptLineId &) = default;
};

// The account set's digits for amounts, quantities and prices.
SettlementDigits settlementDigits(Connection &conn);

// Every settlement action and every deletion of a settlement bill first
// takes the settlements' own lock, so that two of them never interleave:
// each then sees the other's links once it may go on.
void lockSettlementActions(Connection &conn);

// Where the engine locks rows (PostgreSQL), locks the documents a
// settlement reads, each kind in key order and one statement per table (a
// few for very many ids): the invoice headers, their lines, the receipt
// headers, their lines. Under READ COMMITTED a check on another table inside
// the statement that waited would see what stood before the lock was
// granted, so callers re-read everything they check in statements of their
// own afterwards. Where the transaction holds the whole database already
// (SQLite), nothing is sent.
// The receipts' headers are locked only in periods of `receiptPeriods`
// (lockSettlementPeriods), else a receipt was moved meanwhile and the action
// rolls back as busy; null: not asked (receipts a bill already settles,
// which stay where they are while it names them).
void lockSettledSources(Connection &conn, const std::set<long long> &invoices, const std::set<long long> &receipts,
                        const std::set<std::pair<int, int>> *receiptPeriods);

// What the receipts of a settlement action are booked in, read without a
// lock: their stock periods and warehouses. PostgreSQL only, as the locks
// they are read for: empty on SQLite.
struct ReceiptBookings {
    std::set<std::pair<int, int>> periods;
    QStringList warehouses;
};
ReceiptBookings readReceiptBookings(Connection &conn, const std::set<long long> &receipts);

// Before a settlement action locks any invoice or receipt (after
// lockSettlementActions, which only settlements take, always first): the
// stock periods of the receipts it settles or gives back share-locked in
// period order, together with the stock period of the business date when it
// writes costed receipts (`costed`), and then the warehouses `warehouses`
// (and, writing costed receipts, the receipts' own), as a warehouse close
// takes the calendar and then the warehouses before it marks the receipts.
// PostgreSQL only. lockSettledSources then holds the receipts to
// `receipts.periods`.
void lockSettlementPeriods(Connection &conn, const SettlementContext &ctx, const ReceiptBookings &receipts,
                           bool costed, const QStringList &warehouses = {});

// The accounting year and period that hold `date`; SettlementRefused when
// the calendar has none.
std::pair<int, int> periodOfDate(Connection &conn, const QDate &date);

// Inside a settlement's transaction, before it writes the costed receipts
// of `warehouses`: the stock period they are written into (the business
// date's, ctx.businessYear/Period when looked up) still open for stock and
// for each of the warehouses, its calendar row and the warehouse rows
// share-locked, so that a warehouse close waits for the settlement under way
// or the settlement for the close. SettlementRefused with the warehouse
// documents' message otherwise.
void guardCostedReceiptPeriod(Connection &conn, const SettlementContext &ctx, const QStringList &warehouses);

// The invoice fields a settlement bill header copies.
struct SettlementHeadSource {
    QString supplierCode, deptCode, personCode;
};

// The record id and document number of a bill, taken by a caller that
// writes many bills with their ids and numbers taken in blocks.
struct TakenBillIdentity {
    long long id = 0;
    QString number;
};

// The ids and numbers of the settlement bills and the costed receipts one
// settlement action writes, taken together where the lock order puts the
// counters: once the action holds its locks and has done its checks, the
// bills' numbers, then the costed receipts' (one per warehouse asked, in
// that order), then their ids. Each is handed out once, in order; a number
// the settings do not make is empty, as a take of its own would give it.
class SettlementIdentities {
public:
    SettlementIdentities() = default;
    static SettlementIdentities take(Connection &conn, const SettlementContext &ctx, int bills,
                                     const QStringList &costedWarehouses);
    TakenBillIdentity nextBill();
    TakenBillIdentity nextCosted();

private:
    QVector<TakenBillIdentity> bills_, costed_;
    qsizetype billsTaken_ = 0, costedTaken_ = 0;
};

// A settlement bill header ("1210") from the invoice's supplier, department
// and buyer, with the id and number the caller took for it (`taken`).
// Returns its id. A caller that has read the invoice's fields under lock
// passes them (`head`).
long long writeSettlementHeader(Connection &conn, const SettlementContext &ctx, long long invoiceId,
                                const TakenBillIdentity &taken, const SettlementHeadSource *head = nullptr);
// The headers of many automatic settlements at once, ids and numbers taken.
void writeSettlementHeaders(Connection &conn, const SettlementContext &ctx,
                            const QVector<std::pair<TakenBillIdentity, SettlementHeadSource>> &bills);

// The settlement lines of a goods settlement made by hand, from its links
// (written first): one per material of the linked invoices' goods lines, in
// material order, with the received quantity of the linked receipt lines of
// that material, the money Σ MoneyBb + DistributeCharge −
// NotinreasonWasteMoney, the tax Σ TaxMoneyBb and the price money over
// quantity.
void createSettlementLines(Connection &conn, long long billId, const SettlementDigits &digits);
// The same for a caller that holds what those reads give, read under its
// locks: the linked invoices' goods lines in key order with their values as
// stored now, and each linked receipt line's material and received quantity.
struct SettledInvoiceLine {
    QString material;
    Decimal money, distributeCharge, wasteMoney, tax; // MoneyBb, DistributeCharge, NotinreasonWasteMoney, TaxMoneyBb
};
void createSettlementLines(Connection &conn, long long billId, const SettlementDigits &digits,
                           const QVector<SettledInvoiceLine> &goods,
                           const QVector<std::pair<QString, Decimal>> &received);

// A costed receipt ("1212") for the settlement's receipt lines in warehouse
// `whCode`, its header copied from the first of those receipts with
// `supplierCode`, one line per material: summed quantity, money, evaluation
// and plan money, prices as money over quantity. Born audited; moves no
// stock. `taken`: the id and number the caller took for it.
long long writeCostedReceipt(Connection &conn, const SettlementContext &ctx, long long billId,
                             const QString &whCode, const TakenBillIdentity &taken);

// The costed receipts of automatic settlements, each a copy of one source
// receipt restricted to its lines settled by `billId`: the header copied
// with the source's own supplier, the lines under their own numbers and with
// their values as they stand (so after the bill is completed). Ids and
// numbers taken by the caller; ctx.businessYear/Period set. Written in a few
// statements whatever their number; `settledLines` is the number of receipt
// lines the bills link, all of which must be copied.
struct CostedReceiptCopy {
    TakenBillIdentity identity;
    long long billId = 0;
    long long sourceReceipt = 0;
};
void writeCostedReceiptCopies(Connection &conn, const SettlementContext &ctx, const QVector<CostedReceiptCopy> &copies,
                              long long settledLines);

// Kf_Sp_BalanceRelation (bill id [, amount decimals, price decimals]):
// completes a settlement; without the decimals it reads the account set's. Locks the
// settlement's receipt lines in key order, refuses (SettlementRefused) one
// that is gone or already settled by a date or by another bill, keeps each
// line's price and money on its link, reprices the lines of each material so
// that their money adds up to the material's settled money (spread by
// received quantity, rounded, the remainder on the last line; the price
// follows), and dates them and the settled invoices not yet dated with the
// bill date.
RecordSet Kf_Sp_BalanceRelation(Connection &conn, const QVariantList &args);
// What Kf_Sp_BalanceRelation does, for many bills at once in a few
// statements whatever their number: a run that settles many invoices
// completes all its bills together. Refuses (SettlementRefused) when any of
// them cannot be completed.
void completeSettlements(Connection &conn, const QVector<long long> &bills, const SettlementDigits &digits);

// A receipt line a run linked to one of its bills, as the run read it under
// its lock: its price and money (none: NULL) are what its link keeps.
struct LinkedReceiptLine {
    long long receipt = 0;
    int line = 0;
    QString material;
    Decimal quantity;
    QVariant price, money;
};
// A bill the run has just written in its transaction: the receipt lines it
// links and the money each of its lines settled, by material code.
struct WrittenSettlement {
    long long billId = 0;
    QVector<LinkedReceiptLine> lines;
    QVector<std::pair<QString, Decimal>> settled;
};
// completeSettlements for a run that locked and read the receipt lines and
// wrote the bills' lines and links itself in this transaction: it need not
// read them back, and so checks and reprices from what it hands over. Each
// bill is still checked as stored (there, linking those lines and no line
// another bill links).
void completeSettlements(Connection &conn, const QVector<WrittenSettlement> &bills, const SettlementDigits &digits);

// Kf_Sp_WasteBalanceRelation (bill id, warehouse, material, invoice line):
// the one line of a charge settled by itself: the material, quantity 0, the
// charge line's cost and tax. Reprices nothing; dates the invoice as
// Kf_Sp_BalanceRelation does.
RecordSet Kf_Sp_WasteBalanceRelation(Connection &conn, const QVariantList &args);

// Kf_Sp_WasteRkd (bill id, costed receipt id, warehouse, costed receipt
// number): the audited costed receipt of a charge settled by itself, one
// line: the bill's material, quantity 0, the charge's cost.
RecordSet Kf_Sp_WasteRkd(Connection &conn, const QVariantList &args);

// Kf_Sp_BalanceDelete (bill id): one row with one column, 1 when the bill
// was deleted and its settlement undone, 0 (nothing changed) while it is
// audited, an invoice of it is taken over by payables, or a costed receipt
// of it is audited or posted. No row when the bill is gone. Undoing takes
// back exactly what the settlement wrote: it removes the costed receipts,
// copies each receipt line's price and money back from its link (a link the
// completing procedure never reached leaves its line as it is) and clears
// their dates, and, for a goods settlement made by hand (the only writer of
// wastes and allocated charges), puts the goods lines' wastes and charges
// back to 0, which every invoice line holds until it is settled so; an
// automatic settlement wrote nothing on its invoices and leaves them alone.
// The invoices lose their settlement date with the last bill that links
// them. Then it deletes the bill.
RecordSet Kf_Sp_BalanceDelete(Connection &conn, const QVariantList &args);

void registerSettlementProcedures();

} // namespace ly
