#pragma once
#include "core/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

namespace ly {

class Connection;
class Dialect;
class RecordSet;

// How far delivery lines were received, invoiced and paid (发货单执行情况),
// read from the delivery lines: summed by one dimension's code
// (Xs_V_ConsignLine, the range's lines by their own date) and each sum then
// named, or listed line by line in the order of that dimension
// (Xs_V_ConsignBill). What is still owed on a line is its amount less the
// money received, and nothing on a line a cash sale settled.

enum class DeliveryReportMode { Summary, Detail };
enum class DeliveryDimension { Department, Customer, Salesperson, Warehouse, Delivery, Goods };
enum class InvoicingState { All, Complete, Open };  // 全部 / 已开完 / 未开完
enum class PaymentState { All, Paid, Unpaid };       // 全部 / 已回完 / 未回完

struct DeliveryExecutionConditions {
    QDate dateFrom{}; // invalid: no lower bound
    QDate dateTo{};   // invalid: no upper bound
    // A code condition is present when its field holds a text; its value is
    // the code kept with the text, and an empty code matches only lines
    // without one.
    std::optional<QString> department{};
    std::optional<QString> customer{};
    std::optional<QString> salesperson{};
    std::optional<QString> warehouse{};
    std::optional<QString> sellType{};
    std::optional<QString> area{}; // the customer's sales area
    QString deliveryPrefix{};      // the beginning of a delivery number; empty: none
    QString goodsCode{};           // a whole goods code; empty: none
    InvoicingState invoicing = InvoicingState::All;
    PaymentState payment = PaymentState::All;
    // A date text that was no date: the report then lists nothing rather
    // than more than was asked for.
    bool unreadableDate = false;

    bool operator==(const DeliveryExecutionConditions &) const = default;
};

// The account set's decimals that sums and differences are rounded to.
struct DeliveryReportScales {
    int quantity = 2;
    int amount = 2;

    bool operator==(const DeliveryReportScales &) const = default;
};

// One grid column of the report (its layout key) and the field of the
// statement that fills it.
struct DeliveryReportCell {
    QString key{};
    QString field{};
};

// The statement of one run with what it fills and shows.
struct DeliveryReportStatement {
    QString sql{};
    QVariantList args{};
    QVector<DeliveryReportCell> cells{};
    QStringList shownKeys{};  // dimension columns this run shows
    QStringList hiddenKeys{}; // dimension columns this run hides
    // A detail's rows as two statements read in turn, those with a code of
    // the dimension by the code's index, then those without (see
    // NoneLastReport): the rows of `sql` in its order. Empty for a summary.
    QVector<QueryCondition> pieces{};
};

class DeliveryExecutionQuery {
public:
    DeliveryExecutionQuery(const Dialect &dialect, DeliveryReportScales scales);

    // The grid keys of the dimension columns (001 to 008 and 017 to 021).
    static const QStringList &dimensionKeys();

    // The statement for the conditions in the mode and by the dimension:
    // summary rows grouped by the dimension's code, with its name (goods:
    // name, model and unit), in the order of the code; detail rows in the
    // order of the dimension's code, then date, number and line (a total
    // order); lines without a code come last. Measures that are 0 come back
    // as NULL.
    DeliveryReportStatement statement(const DeliveryExecutionConditions &conditions, DeliveryReportMode mode,
                                      DeliveryDimension dimension) const;

    // Runs the statement.
    RecordSet run(Connection &conn, const DeliveryExecutionConditions &conditions, DeliveryReportMode mode,
                  DeliveryDimension dimension) const;

private:
    QVector<ReportCondition> conditions() const;
    ReportColumn measure(int index, bool summary) const;

    const Dialect &dialect_;
    DeliveryReportScales scales_;
    ReportBuilder builder_;
};

} // namespace ly
