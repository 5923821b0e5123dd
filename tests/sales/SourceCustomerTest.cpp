/*
 * Makes a delivery, a return and an invoice from documents of customer C001 and checks which
 * customer the save lets through. The three tests share one case table. In each, a fresh source is
 * created and a draft filled from it, then the draft's customer or the source's audit mark is
 * changed, and the draft is saved. The order matters: the draft is filled while the source is
 * still audited, so the refusal has to come from the save itself. The untouched case is saved and
 * then edited to name C002, which must be refused too.
 */
#include "sales/invoices/InvoiceFixture.h"

#include "db/Connection.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "warehouse/posting/SourceHeader.h"

using ly::BillOutcome;

namespace {

// Comparisons go through std::string because gtest prints that as readable text when a check
// fails.
std::string s(const QString &t) { return t.toStdString(); }

// How a document made from a source is entered: the customer it names
// (empty: the source's as filled), or its source no longer audited.
struct CustomerCase {
    const char *name;
    // Tested with *c.customer, the first character: an empty string yields 0, so the draft keeps
    // the customer that filling gave it.
    const char *customer;
    // When false, the test clears the source's Checker after the draft is filled and before it is
    // saved.
    bool audited;
};

// The first row alone meets `!*customer && audited`, the condition under which the tests expect a
// save. The other two change one thing each, so a refusal can be traced to its cause.
const QVector<CustomerCase> kCases{
    {"the source's customer", "", true},
    {"another customer", "C002", true},
    {"an unaudited source", "", false},
};

} // namespace

// The invoices' account set (customers C001 and C002, orders of C001):
// every sales document made from a source names the source's customer.
class DbSourceCustomer : public InvoiceDbTest {
protected:
    // Table and key column are spliced into the statement, as a placeholder can bind values but
    // not identifiers; the id is bound. An empty Checker is what stands for an unaudited document
    // here.
    void unaudit(const char *table, const char *key, long long id)
    {
        conn().execute(QStringLiteral("UPDATE %1 SET Checker = '' WHERE %2 = ?")
                           .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                       {id});
    }
    // The statement needs one placeholder, which takes the id.
    int count(const char *sql, long long id) { return conn().scalar(QString::fromLatin1(sql), {id}).toInt(); }
};

// A delivery from an order of C001: another customer is refused before
// anything is written, new and edited alike; an unaudited order keeps its
// refusal.
TEST_F(DbSourceCustomer, ADeliveryCarriesItsOrdersCustomer)
{
    for (const CustomerCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // A new order for each case keeps the count by OrderBillMainID at what this case alone has
        // saved.
        const long long order = auditedOrder();
        ly::DeliveryDraft d = filled(order);
        // Secures the premise: C002 is a different customer only if filling has put C001 into the
        // field's tag. The tag holds the code, the field's text the name.
        ASSERT_EQ(s(d.header.fieldTag(ly::DlvCustomer)), "C001");
        if (*c.customer)
            d.header.setField(ly::DlvCustomer, QStringLiteral("中兴通讯"), QString::fromLatin1(c.customer));
        if (!c.audited)
            unaudit("XS_OrderBillMain", "OrderBillMainId", order);
        const BillOutcome o = store().save(d, ly::DeliverySaveMode::New, {});
        // Taken before the branch because both results need it: 1 after an accepted save, 0 after
        // a refused one.
        const int made = count("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE OrderBillMainID = ?", order);
        if (!*c.customer && c.audited) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(made, 1);
            // Copied after the save, so the edit refers to the stored delivery, while d still
            // supplies the id for the query below.
            ly::DeliveryDraft edited = d;
            edited.header.setField(ly::DlvCustomer, QStringLiteral("中兴通讯"), QStringLiteral("C002"));
            const BillOutcome e = store().save(edited, ly::DeliverySaveMode::Edit, {});
            EXPECT_EQ(e.message, ly::kSourceCustomerDiffers);
            // The refused edit must leave the stored row as it was, so the row is looked up by id
            // together with its old customer.
            EXPECT_EQ(count("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? AND cusCode = 'C001'",
                            d.id),
                      1);
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, *c.customer ? ly::kSourceCustomerDiffers : ly::kDeliveryOrderClosed);
        // The refusal also names the header field at fault: the customer field for C002, the order
        // field for the unaudited order.
        EXPECT_EQ(o.field, *c.customer ? int(ly::DlvCustomer) : int(ly::DlvOrder));
        EXPECT_EQ(made, 0);
    }
}

// A return from a delivery of C001: another customer is refused, new and
// edited alike (an edit keeps the stored delivery, whatever the draft
// names); an unaudited delivery keeps its refusal.
TEST_F(DbSourceCustomer, AReturnCarriesItsDeliverysCustomer)
{
    ly::ReturnStore returns(conn(), deliveryContext());
    for (const CustomerCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const long long dlv = auditedDelivery({QStringLiteral("M001")});
        ly::ReturnDraft d;
        d.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
        d.header.setField(ly::RetMaker, QStringLiteral("张经理"));
        // The reader looks a delivery up by its code, while the fixture returns an id, so the code
        // is queried first.
        const ly::ReturnFill fill = ly::ReturnSourceReader(conn(), deliveryContext())
                                        .read(value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain "
                                                                   "WHERE ConsignBillMainID = ?"),
                                                    {dlv})
                                                  .toString());
        ASSERT_TRUE(fill.outcome) << s(fill.outcome.message);
        ly::applyReturnFill(d, fill);
        // The line gets its return quantity after the fill, and the cell check must accept it
        // before the save. Otherwise a refusal could come from the line instead of the customer.
        d.lines[0].setCell(u"006", QStringLiteral("2"));
        ASSERT_TRUE(ly::ReturnLineRules(conn(), deliveryContext()).checkCell(d.lines, 0, u"006", d.header, 0));
        ASSERT_EQ(s(d.header.fieldTag(ly::RetCustomer)), "C001");
        if (*c.customer)
            d.header.setField(ly::RetCustomer, QStringLiteral("中兴通讯"), QString::fromLatin1(c.customer));
        if (!c.audited)
            unaudit("Xs_ConsignBillMain", "ConsignBillMainID", dlv);
        const BillOutcome o = returns.save(d, ly::ReturnSaveMode::New, {});
        // Returns are stored in the same table as deliveries; returnsource leads back to the
        // delivery and BillType = 1 narrows the count to returns.
        const int made = count("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE returnsource = ? AND BillType = 1", dlv);
        if (!*c.customer && c.audited) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(made, 1);
            ly::ReturnDraft edited = d;
            edited.header.setField(ly::RetCustomer, QStringLiteral("中兴通讯"), QStringLiteral("C002"));
            // With the source emptied, the draft no longer says which delivery it came from, so
            // the customer can only be compared through the stored return.
            edited.header.setField(ly::RetSource, QString(), QString());
            const BillOutcome e = returns.save(edited, ly::ReturnSaveMode::Edit, {});
            EXPECT_EQ(e.message, ly::kSourceCustomerDiffers);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ? AND cusCode = 'C001'",
                            d.id),
                      1);
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, *c.customer ? ly::kSourceCustomerDiffers : ly::kReturnDeliveryUnaudited);
        EXPECT_EQ(o.field, *c.customer ? int(ly::RetCustomer) : int(ly::RetSource));
        EXPECT_EQ(made, 0);
    }
}

// An invoice picked from a delivery of C001: another customer is refused
// before anything is written, new and edited alike; a delivery unaudited
// since the pick keeps its refusal.
TEST_F(DbSourceCustomer, AnInvoiceCarriesItsDeliveriesCustomer)
{
    for (const CustomerCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const long long dlv = auditedDelivery({QStringLiteral("M001")});
        ly::InvoiceDraft d = picked({{dlv, 1, "4"}});
        if (*c.customer)
            d.header.customerCode = QString::fromLatin1(c.customer);
        if (!c.audited)
            unaudit("Xs_ConsignBillMain", "ConsignBillMainID", dlv);
        // Snapshot for the end of the refused cases, where the totals must be the same as before
        // the save.
        const QStringList before = totals();
        const BillOutcome o = invoices().save(d);
        const int made = count("SELECT COUNT(*) FROM Xs_Invoice_Consign WHERE ConsignBillMainID = ?", dlv);
        if (!*c.customer && c.audited) {
            ASSERT_TRUE(o) << s(o.message);
            EXPECT_EQ(made, 1);
            ly::InvoiceDraft edited = d;
            edited.header.customerCode = QStringLiteral("C002");
            EXPECT_EQ(invoices().save(edited).message, ly::kSourceCustomerDiffers);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ? AND cusCode = 'C001'",
                            d.id),
                      1);
            continue;
        }
        EXPECT_FALSE(o);
        // The expected refusal names both the delivery code and the ware, so both are read from
        // the database to build the same message.
        const QString name = value(QStringLiteral("SELECT MName FROM gy_material WHERE MNumber = 'M001'")).toString();
        const QString code =
            value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {dlv})
                .toString();
        EXPECT_EQ(o.message, *c.customer ? ly::kSourceCustomerDiffers : ly::invoiceSourceGoneMessage(code, name));
        // The field is checked for the customer refusal alone; for the unaudited delivery the
        // message is what counts.
        if (*c.customer) {
            EXPECT_EQ(o.field, ly::ordinaryInvoice().fields.customer);
        }
        EXPECT_EQ(made, 0);
        EXPECT_EQ(totals(), before);
    }
}
