/*
 * Seeds an account set that has no quotation with three sample ones, going through QuotationStore
 * and QuotationActions rather than inserting rows itself. One lambda builds the header and lines,
 * saves the draft and returns its id, which the audit and close calls then take. The salesperson's
 * context saves and the manager's audits, so both must come from salesDemoStaff before the first
 * save.
 */
#include "sales/quotations/QuotationDemo.h"

#include "core/AccountOptions.h"
#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationLineRules.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/orders/SalesOrderDemo.h"

namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("quotation demo", o); }

} // namespace

void addQuotationDemoData(Connection &conn, const QDate &today)
{
    addSalesDemoReferenceData(conn);
    // One stored quotation of whatever kind is enough to skip the step, so a second run adds
    // nothing; the reference data above has been requested by then in either case.
    if (conn.scalar(QStringLiteral("SELECT QuotationMainId FROM XS_QuotationMain") + Dialect::limit(1)).isValid())
        return;
    const SalesDemoStaff staff = salesDemoStaff(conn, today);
    const SalesOrderContext &sales = staff.sales;

    const auto quotation = [&](const char *customer, const char *currency, const char *rate,
                               std::initializer_list<SalesDemoLine> lines) {
        QuotationDraft d;
        QuotationHeader &h = d.header;
        setDemoParty(h, {QFieldDate, QFieldCustomer, QFieldSellType, QFieldSalesperson, QFieldCurrency, QFieldExchangeRate},
                     staff, today, customer, currency, rate);
        h.setField(QFieldContactType, QStringLiteral("电话"));
        for (const SalesDemoLine &dl : lines) {
            RecordSet m = conn.query(QStringLiteral("SELECT MNumber, MName, model, baozhuang, fengzhuang "
                                                    "FROM gy_material WHERE MNumber = ?"),
                                     {QString::fromLatin1(dl.material)});
            // A part number that gy_material lacks is passed over, so the quotation is saved with
            // fewer lines instead of stopping the step.
            if (m.recordCount() == 0)
                continue;
            QuotationLine l;
            l.setCell(u"001", m.trimmed(u"MNumber"));
            l.setCell(u"015", m.trimmed(u"baozhuang"));
            l.setCell(u"020", m.trimmed(u"fengzhuang"));
            l.setCell(u"005", QString::number(dl.quantity));
            l.setCell(u"006", QString::fromLatin1(dl.price));
            l.setCell(u"008", QStringLiteral("0.13"));
            l.setCell(u"012", today.addDays(10).toString(u"yyyy-MM-dd"));
            // Quantity, price and tax rate must stand in the line before this call, since the
            // amounts follow from them: 5000 at 0.0700 gives 350 with tax.
            recalcQuotationLine(l, u"005", sales.priceDecimals, sales.amountDecimals);
            d.lines.append(l);
        }
        require(QuotationStore(conn, sales).save(d, SaveMode::New, {}));
        // The draft's id is read after the save, because the audit and close below address the
        // quotation by it.
        return d.id;
    };

    // Entered, waiting for the manager.
    quotation("C001", "USD", "7.1", {{"IC0001", 5000, "0.0700"}, {"IC0004", 200, "1.8500"}});
    QuotationActions actions(conn, staff.manager);
    // Audited: its prices are proposed the next time these parts are quoted to C002.
    require(actions.audit(quotation("C002", "HKD", "0.92", {{"IC0009", 1000, "2.3000"}, {"IC0010", 50, "21.0000"}})));
    // Audited and closed: an order was made from it.
    const long long closed = quotation("C003", "RMB", "1", {{"IC0003", 10000, "0.3500"}, {"IC0006", 3000, "0.7500"}});
    require(actions.audit(closed));
    // Closing takes only an audited quotation, hence the audit before it. The callback answers
    // with a fixed cause where the window would ask the operator; an empty answer would leave the
    // quotation open.
    require(actions.close(closed, [] { return QStringLiteral("转订单"); }));
}

} // namespace ly
