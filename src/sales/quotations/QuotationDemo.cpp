#include "sales/quotations/QuotationDemo.h"

#include "core/AccountOptions.h"
#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationLineRules.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/orders/SalesOrderDemo.h"

#include <stdexcept>

namespace ly {

namespace {

struct DemoLine {
    const char *material;
    int quantity;
    const char *price; // with tax, in the quotation's currency
};

void require(const BillOutcome &o)
{
    if (!o)
        throw std::runtime_error(("quotation demo: " + o.message).toStdString());
}

} // namespace

void addQuotationDemoData(Connection &conn, const QDate &today)
{
    addSalesDemoReferenceData(conn);
    if (conn.scalar(QStringLiteral("SELECT QuotationMainId FROM XS_QuotationMain") + Dialect::limit(1)).isValid())
        return;
    const SalesOrderContext sales = salesDemoContext(conn, today, QStringLiteral("002"), QStringLiteral("张丽"), kSalesDept);
    const SalesDemoLogin &managerLogin = salesDemoLogins().at(1);
    const SalesOrderContext manager = salesDemoContext(conn, today, managerLogin.code, managerLogin.name, kSalesDept);
    const QString sellType = conn.scalar(QStringLiteral("SELECT SellTypeCode FROM Xs_SellType ORDER BY SellTypeCode") +
                                         Dialect::limit(1))
                                 .toString();

    const auto quotation = [&](const char *customer, const char *currency, const char *rate,
                               std::initializer_list<DemoLine> lines) {
        QuotationDraft d;
        QuotationHeader &h = d.header;
        h.setField(QFieldDate, today.toString(u"yyyy-MM-dd"));
        h.setField(QFieldCustomer, QString(), QString::fromLatin1(customer));
        h.setField(QFieldSellType, QString(), sellType);
        h.setField(QFieldSalesperson, sales.operatorName, sales.operatorCode);
        h.setField(QFieldCurrency, QString::fromLatin1(currency), QString::fromLatin1(currency));
        h.setField(QFieldExchangeRate, QString::fromLatin1(rate), QStringLiteral("0"));
        h.setField(QFieldContactType, QStringLiteral("电话"));
        for (const DemoLine &dl : lines) {
            RecordSet m = conn.query(QStringLiteral("SELECT MNumber, MName, model, baozhuang, fengzhuang "
                                                    "FROM gy_material WHERE MNumber = ?"),
                                     {QString::fromLatin1(dl.material)});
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
            recalcQuotationLine(l, u"005", sales.priceDecimals, sales.amountDecimals);
            d.lines.append(l);
        }
        require(QuotationStore(conn, sales).save(d, SaveMode::New, {}));
        return d.id;
    };

    // Entered, waiting for the manager.
    quotation("C001", "USD", "7.1", {{"IC0001", 5000, "0.0700"}, {"IC0004", 200, "1.8500"}});
    QuotationActions actions(conn, manager);
    // Audited: its prices are proposed the next time these parts are quoted to C002.
    require(actions.audit(quotation("C002", "HKD", "0.92", {{"IC0009", 1000, "2.3000"}, {"IC0010", 50, "21.0000"}})));
    // Audited and closed: an order was made from it.
    const long long closed = quotation("C003", "RMB", "1", {{"IC0003", 10000, "0.3500"}, {"IC0006", 3000, "0.7500"}});
    require(actions.audit(closed));
    require(actions.close(closed, [] { return QStringLiteral("转订单"); }));
}

} // namespace ly
