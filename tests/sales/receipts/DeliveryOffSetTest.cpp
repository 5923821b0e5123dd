#include "sales/deliveries/DeliveryListFixture.h"

#include "sales/receipts/DeliveryOffSet.h"

using namespace ly;

// The write-off view of one delivery in both modes, opened as the delivery
// list opens it, on rows written straight into the tables it reads.
class DbDeliveryOffSet : public DeliveryListsDbTest {
protected:
    Xs_CI_OffSet *open(DeliveryOffSetMode mode, long long id)
    {
        auto *view = openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, {mode, id});
        EXPECT_TRUE(view->Timer1->isActive());
        view->runQuery(0);
        return view;
    }
    static QStringList rows(const Xs_CI_OffSet &view)
    {
        QStringList out;
        const Grid &g = *view.CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r) {
            QStringList cells;
            for (int k = 1; k <= 11; ++k)
                if (const int c = view.gridLayout().ColOf(QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'))); c > 0)
                    cells << g.TextMatrix(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
};

// Invoice mode: every link of an invoice line to the delivery's lines, in
// line order; quantities without their sign, prices with theirs, an empty
// price as 0; the amounts are the quantity times each price in decimals,
// rounded to the account's two decimals. Write-off mode: the goods-side rows
// only, amounts without their sign. A delivery without rows leaves the grid
// empty and the number shown before.
TEST_F(DbDeliveryOffSet, ShowsTheInvoiceLinesOrTheWriteOffsOfOneDelivery)
{
    const long long id = delivery({QStringLiteral("M001"), QStringLiteral("M002")}, true);
    const long long other = delivery({QStringLiteral("M003")}, true);
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET Recquantity = -6 WHERE ConsignBillMainID = ? AND ConsignBillSubID = 2"), {id});
    for (int inv : {1, 2})
        conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                         {{"InvoiceBillMainID", inv}, {"InvoiceCode", QStringLiteral("FP%1").arg(inv)},
                          {"InvoiceDate", "2024-04-20"}, {"cusCode", "C001"}, {"Checker", "张经理"}});
    conn().insertRow(QStringLiteral("Xs_InvoiceBillSub"), {{"InvoiceBillMainID", 1}, {"InvoiceBillSubID", 1},
                                                          {"wareCode", "M001"}, {"taxUnitPrice", "1.2345"},
                                                          {"unitPrice", "-1.055"}});
    conn().insertRow(QStringLiteral("Xs_InvoiceBillSub"), {{"InvoiceBillMainID", 2}, {"InvoiceBillSubID", 1},
                                                          {"wareCode", "M002"}});
    const struct {
        int inv, link, line;
        const char *ware, *quantity;
        long long delivery;
    } links[] = {{2, 1, 2, "M002", "-6", id}, {1, 1, 1, "M001", "3", id}, {1, 2, 1, "M003", "5", other}};
    for (const auto &l : links)
        conn().insertRow(QStringLiteral("Xs_Invoice_Consign"),
                         {{"InvoiceBillMainID", l.inv}, {"LinkNo", l.link}, {"InvoiceBillSubid", 1},
                          {"InvoiceCode", QStringLiteral("FP%1").arg(l.inv)}, {"ConsignBillMainID", l.delivery},
                          {"ConsignCode", number(l.delivery)},
                          {"ConsignBillSubID", l.line}, {"warecode", QString::fromUtf8(l.ware)},
                          {"Quantity", QString::fromUtf8(l.quantity)}});

    Xs_CI_OffSet *view = open(DeliveryOffSetMode::Invoices, id);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("发货单核销列表"));
    EXPECT_EQ(view->Text1->text(), number(id));
    // 3 x 1.2345 = 3.7035 and 3 x -1.055 = -3.165, each to two decimals.
    EXPECT_EQ(rows(*view), (QStringList{QStringLiteral("M001|LM358DR|SOP8|PCS|10|FP1|3|1.2345|3.7|-1.055|-3.17"),
                                        QStringLiteral("M002|NE555DR|SOP8|PCS|6|FP2|6|0|0|0|0")}));

    // Another delivery without invoice lines: empty, the number kept.
    const long long none = delivery({QStringLiteral("M001")}, true);
    openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, {DeliveryOffSetMode::Invoices, none})->runQuery(0);
    EXPECT_TRUE(rows(*view).isEmpty());
    EXPECT_EQ(view->Text1->text(), number(id));

    const struct {
        int id, billtype, line;
        const char *amount;
    } offs[] = {{1, 1, 2, "-20.5"}, {2, 0, 0, "99"}, {3, 1, 1, "100"}};
    for (const auto &w : offs)
        conn().insertRow(QStringLiteral("Xs_MoneyWare"),
                         {{"MoneyWareID", w.id}, {"MoneyWareCode", QStringLiteral("HX%1").arg(w.id)},
                          {"billtype", w.billtype}, {"billid", id}, {"ConsignBillSubID", w.line},
                          {"warecode", w.line == 2 ? "M002" : "M001"}, {"CapitalUsedMoney", QString::fromUtf8(w.amount)}});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET capitalWhole = -819 WHERE ConsignBillMainID = ? AND ConsignBillSubID = 2"), {id});
    Xs_CI_OffSet *writeOffs = open(DeliveryOffSetMode::WriteOffs, id);
    EXPECT_EQ(writeOffs->design().reportCode, QStringLiteral("Xs_CRM_OffSet"));
    EXPECT_EQ(rows(*writeOffs), (QStringList{QStringLiteral("M001|LM358DR|SOP8|PCS|819|HX3|100"),
                                             QStringLiteral("M002|NE555DR|SOP8|PCS|819|HX1|20.5")}));
}
