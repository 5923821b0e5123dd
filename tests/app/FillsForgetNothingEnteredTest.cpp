#include "app/InstalledDocumentEntry.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

// A row of a table of codes and names that no document names: entered by
// the operator or taken by a fill, then deleted on another workstation.
struct CodedRow {
    const char *table, *codeColumn, *nameColumn;
    QString name, code;
    QString words; // what the field that takes it tells when it is gone
};

class DbFillsForgetNothingEntered : public InstalledDocumentEntryTest {
protected:
    void insert(const CodedRow &r)
    {
        owner().insertRow(QString::fromLatin1(r.table), {{QString::fromLatin1(r.codeColumn), r.code},
                                                         {QString::fromLatin1(r.nameColumn), r.name}});
    }
    void remove(const CodedRow &r)
    {
        owner().execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(r.table),
                                                                          QString::fromLatin1(r.codeColumn)),
                        {r.code});
    }
    long long count(const QString &table)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    // 保存: what it told.
    QStringList save(DocumentWindow &w)
    {
        const qsizetype told = ui_->texts().size();
        w.runToolbarAction(QStringLiteral("bc"));
        return ui_->texts().mid(told);
    }
};

} // namespace

// A new document filled from a source after the operator entered a header
// field that the fill leaves as it is: the row that field keeps, deleted on
// another workstation before 保存, is refused in the field's own words and
// nothing is stored. A value the fill took from a column the source keeps no
// key on (the quotation's department, payment terms and transport way, the
// purchase order's buyer found by the sales order's buyer name) is asked
// again: gone, it is refused in its field's words too. With the rows back
// the document saves.
TEST_F(DbFillsForgetNothingEntered, ARowGoneBeforeTheSaveIsRefusedInItsFieldsWordsWhateverAFillWrote)
{
    const QString transmitted = QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '张经理' WHERE PurPlanMainID = ?");
    const auto row = [](const char *table, const char *code, const char *name, const char *nameText, const char *words,
                        int n) {
        return CodedRow{table, code, name, QString::fromUtf8(nameText) + QString::number(n),
                        u'X' + QString::fromLatin1(code).left(1) + QString::number(n), QString::fromUtf8(words)};
    };
    // A field and the row it takes; for a value a fill takes, what sets it
    // on the source ('?': the row's code, or its name, then the source's id).
    struct Field {
        int field;
        CodedRow row;
        const char *onSource = nullptr;
        bool byName = false;
    };
    struct Case {
        const char *kind;
        const char *source; // made (and audited) in its own window
        int sourceField;
        QStringList ready;            // run on the audited source ('?' its id)
        std::optional<Field> entered; // typed before the fill
        QVector<Field> taken = {};    // what the fill takes
    };
    int n = 0;
    const auto orderType = [&] { return row("Cg_OrderType", "OrderTypeCode", "OrderTypeName", "临时采购", "此订单类型不存在!", ++n); };
    const auto supplier = [&] { return row("Gy_Supplier", "SupplierCode", "SupplierName", "临时供应商", "此供应商不存在!", ++n); };
    const auto dept = [&] { return row("Gy_Department", "DeptCode", "DeptName", "临时部门", "此部门不存在!", ++n); };
    const auto purType = [&] { return row("Cg_PurType", "PurTypeCode", "PurTypeName", "临时类型", "此采购类型不存在!", ++n); };
    const auto carrier = [&] {
        return row("Gy_TransferCompany", "TranCompanyCode", "TranCompanyName", "临时承运", "此承运单位不存在!", ++n);
    };
    const auto inOut = [&] { return row("Gy_InOutClass", "InOutClassCode", "InOutClassName", "临时收发", "此收发类别不存在!", ++n); };
    const auto collection = [&] { return row("Gy_Settlement", "SSCode", "SSName", "临时结算", "此收款方式不存在!", ++n); };
    const auto buyer = [&] { return row("Gy_Person", "PersonCode", "PersonName", "采购乙", "此职员不存在!", ++n); };
    const auto transfer = [&] {
        return row("Gy_TransferWay", "TransferWayCode", "TransferWayName", "临时运输", "此运输方式不存在!", ++n);
    };
    const auto pay = [&] { return row("Gy_Paycon", "PayCode", "PayName", "临时付款", "此付款条件不存在!", ++n); };
    const char *quotationDept = "UPDATE XS_QuotationMain SET DeptCode = ? WHERE QuotationMainId = ?";
    const char *quotationPay = "UPDATE XS_QuotationMain SET PayCode = ? WHERE QuotationMainId = ?";
    const char *quotationWay = "UPDATE XS_QuotationMain SET TransferWayCode = ? WHERE QuotationMainId = ?";
    const QVector<Case> cases{
        {"Cg_orderinput", "Cg_planinput", 2, {transmitted}, Field{8, orderType()}},
        {"Cg_orderinput", "Xs_O_OrderBill", 24, {}, Field{4, supplier()},
         {{7, buyer(), "UPDATE XS_OrderBillMain SET caigou = ? WHERE OrderBillMainId = ?", true}}},
        {"Cg_InvoiceBill", "Cg_orderinput", 4, {}, Field{14, dept()}},
        {"Cg_GoodsInput", "Cg_orderinput", 3, {}, Field{5, purType()}},
        {"Cg_GoodsInput", "Cg_planinput", 2, {transmitted}, Field{11, carrier()}},
        {"Cg_GoodsOutput", "Cg_GoodsInput", 2, {}, Field{9, inOut()}},
        // A return notice takes back what arrived of the order: more than any
        // return here takes.
        {"Cg_GoodsOutput", "Cg_orderinput", 4,
         {QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = 1000 WHERE OrderFormMainID = ?")},
         Field{11, carrier()}},
        {"Xs_O_OrderBill", "Xs_Q_Quotation", 2, {}, Field{28, collection()},
         {{6, dept(), quotationDept}, {14, pay(), quotationPay}, {15, transfer(), quotationWay}}},
        // The contract's department follows the quotation's customer.
        {"Xs_C_Contract", "Xs_Q_Quotation", 2, {}, std::nullopt,
         {{14, pay(), quotationPay}, {15, transfer(), quotationWay}}},
    };
    Connection &o = owner();
    for (const Case &k : cases) {
        const QString kind = QString::fromLatin1(k.kind);
        SCOPED_TRACE(kind.toStdString() + " from " + k.source);
        QVector<Field> fields = k.taken;
        if (k.entered)
            fields.prepend(*k.entered);
        for (const Field &f : fields)
            insert(f.row);
        // A sales order is taken as it is saved; its audit waits for the buyers' answer.
        const QString sourceKind = QString::fromLatin1(k.source);
        const std::pair<QString, qint64> source = savedDocument(sourceKind, sourceKind != u"Xs_O_OrderBill");
        for (const QString &ready : k.ready)
            o.execute(ready, {source.second});
        for (const Field &f : k.taken)
            o.execute(QString::fromLatin1(f.onSource), {f.byName ? f.row.name : f.row.code, source.second});

        DocumentWindow &w = open(kind, {});
        enterWarehouses(w);
        if (k.entered) {
            type(w, k.entered->field, k.entered->row.code, k.sourceField);
            ASSERT_EQ(w.headerTag(k.entered->field).trimmed(), k.entered->row.code);
        }
        type(w, k.sourceField, source.first, k.sourceField == 24 ? 17 : k.sourceField + 1);
        ASSERT_GT(w.entry->lineCount(), 0) << ui_->texts().join(u'|').toStdString();
        for (const Field &f : fields)
            EXPECT_EQ(w.headerTag(f.field).trimmed(), f.row.code) << f.field;
        enterNewDocument(w);

        const QString table = w.description().headerTable;
        const long long stored = count(table);
        for (const Field &f : fields) {
            remove(f.row);
            EXPECT_EQ(save(w), QStringList{f.row.words}) << f.field;
            EXPECT_EQ(w.billId(), 0);
            EXPECT_EQ(count(table), stored);
            insert(f.row);
        }
        const QStringList saved = save(w);
        EXPECT_TRUE(!saved.isEmpty() && saved.last().startsWith(QStringLiteral("单据存盘完毕"))) << saved.join(u'|').toStdString();
        EXPECT_GT(w.billId(), 0);
        registry_.release(kind);
    }
}

// The sales order a purchase order is filled from, deleted on another
// workstation after its field was checked: the save refuses it in the
// field's words and stores nothing, where it stored the number of a sales
// order gone before.
TEST_F(DbFillsForgetNothingEntered, ASalesOrderGoneBeforeThePurchaseOrdersSaveIsRefusedInItsFieldsWords)
{
    constexpr int salesOrderField = 24, remarkField = 17;
    const std::pair<QString, qint64> order = savedDocument(QStringLiteral("Xs_O_OrderBill"));
    DocumentWindow &w = open(QStringLiteral("Cg_orderinput"), {});
    type(w, salesOrderField, order.first, remarkField);
    ASSERT_GT(w.entry->lineCount(), 0) << ui_->texts().join(u'|').toStdString();
    enterNewDocument(w);
    for (const char *table : {"XS_OrderBillSub", "XS_OrderBillMain"})
        owner().execute(QStringLiteral("DELETE FROM %1 WHERE OrderBillMainId = ?").arg(QString::fromLatin1(table)),
                        {order.second});
    const long long stored = count(QStringLiteral("Cg_OrderFormMain"));
    EXPECT_EQ(save(w), QStringList{QStringLiteral("此销售订单不存在!")});
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(count(QStringLiteral("Cg_OrderFormMain")), stored);
}
