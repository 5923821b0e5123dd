#pragma once
#include "core/QueryCondition.h"
#include "core/ReportDefinition.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <optional>

namespace ly {

class Connection;
class Dialect;

// The statements of the standing sales reports (发货统计表, 订单执行情况表,
// 销售明细表, 销售明细账, 销售执行情况表, 销售总账): each report asks the
// engine one statement over the documents' views, its values bound, its
// sums on the decimal type rounded to the account set's decimals. Detail
// lists are ordered totally, so that their first screen may be read alone;
// the report window sums a totals row from the rows it shows.

// The item a report groups or orders by.
enum class SalesDimension { Department, Customer, Salesperson, Warehouse, Goods, OrderNumber };
enum class SalesReportMode { Summary, Detail };
// An audit or closing state: 全部 / 未审核 (未关闭) / 已审核 (已关闭).
enum class SalesDocState { All, Open, Done };

struct SalesReportConditions {
    QDate dateFrom{}; // invalid: no lower bound
    QDate dateTo{};   // invalid: no upper bound
    // A date text that was no date: the report lists nothing rather than
    // more than was asked for.
    bool unreadableDate = false;
    // A code condition is present when its field holds a text; its value is
    // the code kept with the text. An empty code matches nothing (a line
    // without a code stores none).
    std::optional<QString> department{};
    std::optional<QString> customer{};
    std::optional<QString> salesperson{};
    std::optional<QString> warehouse{};
    std::optional<QString> sellType{};
    QString goodsCode{};    // a whole material code; empty: none
    QString orderPrefix{};  // the beginning of an order number; empty: none
    QString contractCode{}; // a whole contract number; empty: none
    SalesDocState state = SalesDocState::All;
    // The general ledger's accounting year and month range (0: open end).
    int year = 0;
    int monthFrom = 0;
    int monthTo = 0;

    bool operator==(const SalesReportConditions &) const = default;
};

// The account set's decimals that sums and differences are rounded to.
struct SalesReportScales {
    int quantity = 2;
    int amount = 2;

    bool operator==(const SalesReportScales &) const = default;
};

// One run: the statement, the grid columns its fields fill (layout key,
// field), the dimension columns it shows and hides, and whether it orders
// its rows totally (a detail list).
struct SalesReportStatement {
    QueryCondition query{};
    QVector<QPair<QString, QString>> cells{};
    QStringList shownKeys{};
    QStringList hiddenKeys{};
    bool totalOrder = false;
    // A list ordered by a code with the rows without one last: its rows as
    // two statements read in turn, those with a code by the code's index,
    // then those without (see NoneLastReport); empty otherwise.
    QVector<QueryCondition> pieces{};
};

class SalesReportQuery {
public:
    SalesReportQuery(const Dialect &dialect, SalesReportScales scales);

    // 发货统计表: delivery and return lines of Xs_V_ConsignBill in the order
    // of the dimension's code, the material, the number and the line.
    SalesReportStatement consignList(const SalesReportConditions &c, SalesDimension order) const;
    // 订单执行情况表: order lines of Xs_V_OrderBill summed by the dimension
    // (by its name, then code) or listed one by one with what was bought for
    // each line (Cg_V_OrderForm lines that name it); detail rows carry the
    // order's id. The money received (CapReturnMoney) is what was received
    // against the line's deliveries and returns, by cash invoice or by
    // write-off.
    SalesReportStatement orderExecution(const SalesReportConditions &c, SalesReportMode mode,
                                        SalesDimension dimension) const;
    // 销售明细表: invoice lines of Xs_V_InvoiceBill in the order of the
    // dimension's code, the material, the number and the line.
    SalesReportStatement saleList(const SalesReportConditions &c, SalesDimension order) const;
    // 销售明细账: invoice lines by date, number and material with the cost of
    // what each line invoiced (its linked quantity of each source delivery
    // line times that line's ConsultCost) and the money left after it.
    SalesReportStatement saleAccount(const SalesReportConditions &c) const;
    // 销售执行情况表: Xs_V_SaleThing summed by the dimension, or by
    // department, customer, salesperson and goods in the dimension's order,
    // with issued less invoiced and the reverse.
    SalesReportStatement saleThing(const SalesReportConditions &c, SalesReportMode mode,
                                   SalesDimension dimension) const;
    // 销售总账: Xs_V_CountAccount of the year summed into the periods before
    // the month range (Pre…), the range (unprefixed) and the year to the
    // range's end (B…), in one grouped statement.
    SalesReportStatement generalAccount(const SalesReportConditions &c, SalesReportMode mode,
                                        SalesDimension dimension) const;

    // The keys of the dimension columns each grouped report shows and hides.
    static QStringList orderExecutionKeys();
    static QStringList saleThingKeys();
    static QStringList generalAccountKeys();

private:
    // The statement of `def` for the values, with the frame's keys and order.
    SalesReportStatement built(const ReportDefinition &def, const ReportValues &values,
                               const SalesReportStatement &frame = {}) const;
    // A detail list: ordered totally.
    SalesReportStatement listed(const ReportDefinition &def, const SalesReportConditions &c) const;
    // A detail list ordered first by a code whose rows without one come last:
    // ordered totally, and read as pieces.
    SalesReportStatement noneLast(const ReportDefinition &def, const SalesReportConditions &c,
                                  bool walkCode = false) const;
    QString sum(const QString &expr, bool amount) const;
    // Money received against each order line of a run's date range, by
    // order id and line (OrderBillMainId, OrderBillSubId, Received).
    std::shared_ptr<const ReportDefinition> receivedAgainstOrderLines() const;

    const Dialect &dialect_;
    SalesReportScales scales_;
    ReportBuilder builder_;
};

// The values of the sales conditions under the names the sales report
// definitions compare them by.
ReportValues salesReportValues(const SalesReportConditions &c);

// Whether the operator sees only the orders where he is the salesperson: an
// operator who is not management (an operator without a row counts as not)
// and whose staff row's department code, trimmed, is not the text "2" ("02"
// and no staff row are limited too).
bool ordersLimitedToOperator(Connection &conn, const QString &operatorCode);

} // namespace ly
