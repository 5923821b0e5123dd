#pragma once
// A paged stock ledger without a window: the conditions of a run, the keys it
// pages through (a material, or a material and batch), and the page of one
// key: the opening line, the movement lines in order with their running
// balance, and after each period's lines its month total and the year's
// cumulative total. The ledger window (templates/LedgerWindow.h) shows what
// a LedgerDefinition returns; tests drive the definitions directly.
#include "core/SummaryReport.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The conditions of one ledger run, taken from the dialog at its OK. The
// range lies in the year of `to`; codes are the ones the dialog's field
// checks left behind the fields.
struct LedgerConditions {
    YearPeriod from{};
    YearPeriod to{};
    QString whCode{};
    QString area{};        // one storage area
    QString invSortCode{}; // a material class and its sub-classes
    QString mnumber{};     // one material (narrows the keys only)
    QString mname{};       // the dialog's name of that material, for the headings of an empty run
    QString batch{};       // one batch number, exactly (batch ledger)
};

// The calendar's bounds a page's opening is counted from: the account set's
// starting period and the first period its module has not closed (none
// when it has closed all).
struct LedgerOpeningBounds {
    std::optional<YearPeriod> begin{};
    std::optional<YearPeriod> firstOpen{};
    bool operator==(const LedgerOpeningBounds &) const = default;
};

// One page of a run.
struct LedgerKey {
    QString mnumber{};
    QString mname{};
    QString model{};
    QString unit{};
    QString invSortName{};
    QString batch{};
    // The bounds the run read its keys with. A run reads its keys and all
    // its pages within one snapshot, so they hold for each of its pages,
    // which read no calendar of their own; a key made elsewhere has none,
    // and its page reads them.
    std::optional<LedgerOpeningBounds> bounds{};
    bool operator==(const LedgerKey &) const = default;
};

// The document fields a summary may be made of, in the order of the choice
// list; a ledger's choice is a list of these (its slots, in this order).
const QStringList &ledgerSummaryFields();
// The seven captions that go with them (收发类别 ... 业务单号).
const QStringList &ledgerSummaryCaptions();

// One stock line of a page as read.
struct LedgerMove {
    int period = 0;
    qint64 billId = 0;
    QString billCode{};
    QDate billDate{};
    QString billNum{};
    QString whName{};
    QString areaName{};
    QStringList summaryValues{}; // the chosen fields' values, in slot order
    Decimal receipt{};
    Decimal issue{};
};

enum class LedgerRowKind { Opening, Move, MonthTotal, YearTotal, Blank };

// A row as the grid shows it. Receipts and issues are blank when zero on a
// line (hasReceipt/hasIssue); the balance of every row is its running
// balance (shown blank at zero).
struct LedgerRow {
    LedgerRowKind kind = LedgerRowKind::Move;
    int period = 0;    // a line's period; 0 on the other rows
    qint64 billId = 0; // a line's document; 0 on the other rows
    QString billCode{};
    QString date{};    // yyyy-MM-dd
    QString billNum{};
    QString summary{}; // 期初结存 / 本月合计 / 本年累计 on those rows
    QString whName{};
    QString areaName{};
    Decimal receipt{};
    Decimal issue{};
    Decimal balance{};
};

struct LedgerPage {
    QVector<LedgerRow> rows{};
    Decimal opening{};
    Decimal closing{}; // the balance after the last line
};

// The summary text of a line: each chosen value trimmed and followed by ","
// (a null value gives its "," alone); empty when nothing is chosen.
QString ledgerSummaryText(const QStringList &values);

// What a page is built from, as read: the opening, what the year received
// and issued before the range, and the range's lines ordered by period,
// each with the values of the summary fields it was read with (`fields`).
struct LedgerPageData {
    Decimal opening{};
    Decimal yearReceiptBefore{};
    Decimal yearIssueBefore{};
    QVector<LedgerMove> moves{};
    QStringList fields{};
};

// Builds a page from the opening balance, what the year received and issued
// before the range (from its first period, so that 本年累计 is the year's),
// and the range's lines ordered by period. Only periods with lines get a
// month row; the opening line forms no period. Without an opening and
// without lines the page is one blank row.
LedgerPage buildLedgerPage(const Decimal &opening, const Decimal &yearReceiptBefore, const Decimal &yearIssueBefore,
                           const QVector<LedgerMove> &moves);
// The page of data, its summary made of the chosen fields (in the order of
// ledgerSummaryFields(); a field the data was not read with gives its ","
// alone).
LedgerPage buildLedgerPage(const LedgerPageData &data, const QStringList &summaryFields);

// One ledger: its key set and the page of a key.
class LedgerDefinition {
public:
    virtual ~LedgerDefinition();
    // Every key with a balance or a line in the range, ordered by material
    // code (then batch), each with the run's opening bounds: one statement
    // for the bounds, one for the keys. Nothing for a range that runs
    // backwards.
    virtual QVector<LedgerKey> keys(Connection &conn, const LedgerConditions &c) const = 0;
    // What the page of one key is built from, its lines with the values of
    // `summaryFields` (from ledgerSummaryFields(), in its order): one
    // statement for the opening, the year's movements before the range and
    // the lines (and one for the opening bounds when the key has none).
    virtual LedgerPageData pageData(Connection &conn, const LedgerConditions &c, const LedgerKey &key,
                                    const QStringList &summaryFields) const = 0;
    // The page of one key, read and built.
    LedgerPage page(Connection &conn, const LedgerConditions &c, const LedgerKey &key,
                    const QStringList &summaryFields) const;
    // The bill code of the stored document of a line; empty when it is gone.
    virtual QString billCodeOf(Connection &conn, qint64 billId) const = 0;
    // The bill codes whose documents the drill-down opens.
    virtual QStringList openedBillCodes() const = 0;
    // Whether its statements keep one plan for any conditions from run to
    // run (SnapshotPlans::Once): true only where that plan reads as well as
    // one made for the values of any range.
    virtual bool plansOnce() const { return false; }
};

} // namespace ly
