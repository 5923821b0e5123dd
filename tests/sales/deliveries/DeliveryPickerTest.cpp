/*
 * Drives DeliveryPicker against the database, from audited deliveries to the invoice made of them.
 * load() reads the lines still open for a customer, setQuantity(), toggle(), selectAll() and
 * clearAll() change what is picked, and accept() checks the pick and fills a PickResult.
 * ly::fillInvoiceFromPick turns that into a draft, and once the invoice is saved and audited a new
 * load() no longer offers its lines.
 */
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/invoices/InvoiceFixture.h"

using ly::BillOutcome;
using ly::DeliveryPicker;
using ly::PickResult;
using ly::QueryCondition;
using ly::ReadPurpose;
using ly::ReadRange;
using ly::withinRange;

class DbDeliveryPicker : public InvoiceDbTest {
protected:
    // Rows as "code material received invoiced quantity".
    static QStringList shown(const DeliveryPicker &p)
    {
        QStringList out;
        for (const ly::PickerRow &r : p.rows()) {
            // A row that is not picked has no quantity at all and prints "-", which keeps it apart
            // from a number.
            const QString q = r.quantity ? r.quantity->toString() : QStringLiteral("-");
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r.consignCode, r.wareCode, r.received.toString(), r.invoiced.toString(), q);
        }
        return out;
    }
};

TEST_F(DbDeliveryPicker, LinesComeInRunsOfAMaterialWithBoundedQuantities)
{
    const long long a = auditedDelivery({QStringLiteral("M002"), QStringLiteral("M001")});
    const long long b = auditedDelivery({QStringLiteral("M001")});
    const QString ca = value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {a}).toString();
    const QString cb = value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {b}).toString();
    // A part of a's M001 line is invoiced already.
    ly::InvoiceDraft earlier = picked({{a, 2, "4"}});
    ASSERT_TRUE(posting().audit(saveInvoice(earlier)));

    DeliveryPicker p(ly::ordinaryInvoice());
    p.load(conn(), QStringLiteral("C001"), {}, true);
    EXPECT_EQ(shown(p), (QStringList{ca + " M001 10 4 -", cb + " M001 10 0 -", ca + " M002 10 0 -"}));

    // Bounds, signs and the refusals of a typed quantity.
    const struct {
        // The entries run in order on one picker, and a null refusal means the text is accepted.
        // Row 0 has 10 - 4 = 6 left, so 7 is refused, while -6 is taken as 6 without its sign. Row
        // 2 takes 3 and then 0, which removes the pick and leaves "-". The two spaces that end the
        // first message are part of the expected text.
        int row;
        const char *text, *refusal;
    } typed[] = {
        {0, "7", "开票数量不能大于 6  "}, {0, "1,5", "数据格式有误!"}, {0, "-6", nullptr}, {1, "2.5", nullptr},
        {2, "3", nullptr},                {2, "0", nullptr},
    };
    for (const auto &t : typed) {
        SCOPED_TRACE(t.text);
        const BillOutcome o = p.setQuantity(t.row, QString::fromLatin1(t.text));
        EXPECT_EQ(o.message, t.refusal ? QString::fromUtf8(t.refusal) : QString());
    }
    EXPECT_EQ(shown(p), (QStringList{ca + " M001 10 4 6", cb + " M001 10 0 2.5", ca + " M002 10 0 -"}));
    // Toggling a picked row drops its quantity, so the row is no longer selected.
    p.toggle(0);
    EXPECT_FALSE(p.rows().at(0).selected());

    p.clearAll();
    PickResult r;
    EXPECT_EQ(p.accept(false, r).message, QStringLiteral("请选定一个货物！"));
    // Selecting all takes what is left of each line, not what was received: 6 on the partly
    // invoiced one and 10 on the others.
    p.selectAll();
    EXPECT_EQ(shown(p), (QStringList{ca + " M001 10 4 6", cb + " M001 10 0 10", ca + " M002 10 0 10"}));

    // Merged: one line per material priced by its amount, a link per delivery line.
    ASSERT_TRUE(p.accept(true, r));
    EXPECT_FALSE(r.lines.isEmpty());
    ly::InvoiceDraft d;
    d.header.date = QDate(2024, 4, 15);
    ASSERT_TRUE(ly::fillInvoiceFromPick(conn(), r, deliveryContext(), d));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.header.customerCode, QStringLiteral("C001"));
    EXPECT_EQ(d.header.currencyCode, QStringLiteral("USD"));
    EXPECT_FALSE(d.header.credit);
    // M001 merges 6 + 10 = 16, worth 16 * 11.70 = 187.2. Its two sources and the single one of
    // M002 make the three link rows counted after saving.
    EXPECT_EQ(d.lines[0].quantity.toString(), QStringLiteral("16"));
    EXPECT_EQ(d.lines[0].wholeMoney.toString(), QStringLiteral("187.2"));
    EXPECT_EQ(d.lines[0].taxRate.toString(), QStringLiteral("0.17"));
    EXPECT_EQ(d.lines[0].sources.size(), 2);
    const long long id = saveInvoice(d);
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("InvoiceBillMainID = ?"), {id}), 3);
    EXPECT_TRUE(posting().audit(id));

    // Nothing left: the picker offers nothing, nor to credit or red pickers.
    p.load(conn(), QStringLiteral("C001"), {}, true);
    EXPECT_TRUE(p.rows().isEmpty());
}

TEST_F(DbDeliveryPicker, SettlementKindAndDateChooseTheLinesOffered)
{
    auditedDelivery({QStringLiteral("M001")});
    // The same delivery, dated 2024-04-15, is offered to a new picker in each case. A null date
    // sets no date condition; a given date has to match.
    const struct {
        const char *name;
        const ly::InvoiceKind &kind;
        QDate date;
        bool cash;
        int rows;
    } cases[] = {
        {"cash, any date", ly::ordinaryInvoice(), {}, true, 1},
        {"cash, the delivery's date", ly::ordinaryInvoice(), QDate(2024, 4, 15), true, 1},
        {"cash, another date", ly::ordinaryInvoice(), QDate(2024, 4, 16), true, 0},
        {"credit", ly::ordinaryInvoice(), {}, false, 0},
        {"red: returns only", ly::redOrdinaryInvoice(), {}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryPicker p(c.kind);
        p.load(conn(), QStringLiteral("C001"), c.date, c.cash);
        EXPECT_EQ(p.rows().size(), c.rows);
    }
    DeliveryPicker p(ly::ordinaryInvoice());
    const auto [sql, args] = p.customerLookup(conn().dialect());
    ly::RecordSet rs = conn().query(sql, args);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.trimmed(u"cusname"), QStringLiteral("深圳华强电子"));
    // A salesperson of other customers (outside management) finds C001
    // neither in the lookup nor by its code typed by hand: its lines are
    // not read for him.
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("S09")},
                                                   {QStringLiteral("czymc"), QStringLiteral("S09")},
                                                   {QStringLiteral("Explain"), QStringLiteral("业务员")}});
    const ReadRange other = ReadRange::of(QStringLiteral("S09"), ReadPurpose::Take);
    // Narrows the lookup that just found one customer, so the zero rows come from the range alone.
    const QueryCondition lookup = withinRange(QueryCondition{sql, args}, other);
    EXPECT_EQ(conn().query(lookup.sql, lookup.args).recordCount(), 0);
    p.load(conn(), QStringLiteral("C001"), {}, true, other);
    EXPECT_TRUE(p.rows().isEmpty());
    // Loading again for operator 001 brings the line back, which shows that the empty result
    // before it came from the range and not from a line already used up.
    p.load(conn(), QStringLiteral("C001"), {}, true, ReadRange::of(QStringLiteral("001"), ReadPurpose::Take));
    EXPECT_EQ(p.rows().size(), 1);
}

TEST_F(DbDeliveryPicker, OnePickKeepsToOneCurrencyAndRate)
{
    auditedDelivery({QStringLiteral("M001")});
    const long long b = auditedDelivery({QStringLiteral("M002")});
    // Only the rate is changed, in the saved header, so both deliveries stay in USD and the
    // refusal can come from the rate alone.
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET exchrate = 7.1 WHERE ConsignBillMainID = ?"), {b});
    DeliveryPicker p(ly::ordinaryInvoice());
    p.load(conn(), QStringLiteral("C001"), {}, true);
    p.selectAll();
    PickResult r;
    EXPECT_EQ(p.accept(false, r).message, QStringLiteral("所选发货单的币种或汇率不一致,请分别开票!"));
    // Rows are ordered by material, so M002 is row 1. Dropping it lets the same picker accept what
    // remains, with no new load.
    p.toggle(1); // M002's line: one rate left
    EXPECT_TRUE(p.accept(false, r));
    EXPECT_EQ(r.lines.size(), 1);
}
