// Every action on a stored sales document keeps a salesperson outside
// management to the documents of his own customers: what the window's save,
// the early edit guard, the delete (the window's and the list's, which call
// the same store) and each state action ask is the store's own answer, read
// in the lock the action takes anyway.
#include "sales/contracts/ContractFixture.h"
#include "sales/invoices/InvoiceFixture.h"
#include "sales/returns/ReturnFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/CodeLookup.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/contracts/ContractList.h"
#include "sales/deliveries/DeliveryList.h"
#include "sales/invoices/InvoiceList.h"
#include "sales/orders/OrderList.h"
#include "sales/orders/OrderQuery.h"
#include "sales/quotations/QuotationList.h"
#include "sales/receipts/ReceiptList.h"
#include "sales/returns/ReturnList.h"
#include "sales/contracts/ContractActions.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/platform/CustomerPlatform.h"
#include "sales/quotations/Quotation.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/WriteOff.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/contracts/ContractWindow.h"
#include "sales/deliveries/DeliveryWindow.h"
#include "sales/invoices/InvoiceWindow.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/quotations/QuotationWindow.h"
#include "sales/receipts/ReceiptWindow.h"
#include "sales/returns/ReturnWindow.h"

#include <functional>
#include <memory>

using namespace ly;

namespace {

// The outsider, a salesperson of no customer of the documents, and the
// insider, salesperson of their customer C001; both hold every right.
const QString kOut = QStringLiteral("005");
const QString kIn = QStringLiteral("006");

using Act = std::function<BillOutcome(const QString &op, long long id)>;
// The save of a new document whose sources (if any) are made already, as
// operator `op`; each call saves a fresh copy of the same draft.
using NewSave = std::function<BillOutcome(const QString &op)>;
struct Action {
    const char *name;
    Act act;
    // Asked of the outsider only: a second door onto an action the list
    // takes the insider through already (the platform's delete of a
    // quotation), or one after which the rest of the run could not go on
    // (a delivery's receipt forbids its unaudit and delete).
    bool outsiderOnly = false;
};

BillOutcome fromPlatform(const PlatformOutcome &o)
{
    return o ? BillOutcome::done() : BillOutcome::refused(o.message);
}

// Whether the list of view `list.source` shows document `id` for the
// session's operator under `c`, its query dialog's condition as the dialog
// opens (its dates those of the business date).
bool listedIn(Connection &conn, const QueryCondition &c, const ListWindowDesign &list, long long id)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM %1 a WHERE a.%2 = ?%3")
                           .arg(list.source, list.idField, c.isEmpty() ? QString() : QStringLiteral(" AND ") + c.sql),
                       QVariantList{id} + c.args)
        .isValid();
}

// A list's delete, as its grid's 删除 runs it once the operator confirmed.
template <class List>
struct ListDoor : List {
    using List::List;
    using List::deleteRecord;
};

QString fingerprintOf(Connection &conn, const QString &sql)
{
    QStringList out;
    const RecordSet rs = conn.query(sql);
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < rs.fieldCount(); ++c)
            row << rs.text(r, c).trimmed();
        out << row.join(u'|');
    }
    return out.join(u'\n');
}

// Each kind of document: a stored one of customer C001 made by the
// fixture's manager, its actions in an order the insider takes all through,
// and what they would change (its header and lines whole).

struct QuotationDocuments : QuotationDbTest {
    QuotationDraft d;
    long long stored()
    {
        d = quotation();
        return saveQuotation(d);
    }
    static constexpr bool salespersonsOwn = true; // the list fixes its salesperson field to him
    static constexpr const char *header = "XS_QuotationMain";
    using Window = Xs_Q_Quotation;
    static constexpr const char *customerColumn = "CusCode";
    static constexpr const char *dateColumn = "QuotationDate";
    static constexpr bool buyersSpared = true; // a buyer answers every customer's documents
    static constexpr const char *idColumn = "QuotationMainId";
    NewSave newSave()
    {
        return [this, n = quotation()](const QString &op) {
            QuotationDraft c = n;
            return store(op).save(c, SaveMode::New, {});
        };
    }
    QueryCondition listCondition() { return Xs_Q_QuotationQuery().condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), Xs_Q_QuotationList::quotationListDesign(), id);
    }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_Q_QuotationList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_Q_QuotationList::quotationListDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        const auto acts = [this](const QString &op) { return QuotationActions(conn(), context(op)); };
        return {{"edit guard", [this](const QString &op, long long id) { return store(op).editable(id); }},
                {"save", [this](const QString &op, long long) { return store(op).save(d, SaveMode::Edit, {}); }},
                {"audit", [acts](const QString &op, long long id) { return acts(op).audit(id); }},
                {"close", [acts](const QString &op, long long id) {
                     return acts(op).close(id, [] { return kQuotationCloseCauses.first(); });
                 }},
                {"reopen", [acts](const QString &op, long long id) { return acts(op).reopen(id); }},
                {"unaudit", [acts](const QString &op, long long id) { return acts(op).unaudit(id); }},
                {"platform delete check",
                 [this](const QString &op, long long id) { return fromPlatform(PlatformQuotations::mayDelete(conn(), id, op)); },
                 true},
                {"platform delete",
                 [this](const QString &op, long long id) { return fromPlatform(PlatformQuotations::remove(conn(), id, op)); },
                 true},
                {"delete", [this](const QString &op, long long id) { return store(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM XS_QuotationMain")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM XS_QuotationSub"));
    }
};

struct ContractDocuments : ContractDbTest {
    ContractDraft d;
    long long stored()
    {
        const long long id = saveContract();
        d = *contracts().load(id);
        return id;
    }
    static constexpr bool salespersonsOwn = false; // the list fixes its salesperson field to him
    static constexpr const char *header = "XS_ContractMain";
    using Window = Xs_C_Contract;
    static constexpr const char *customerColumn = "CusCode";
    static constexpr const char *dateColumn = "ContractDate";
    static constexpr bool buyersSpared = false; // a buyer answers every customer's documents
    static constexpr const char *idColumn = "ContractMainId";
    NewSave newSave()
    {
        return [this, n = contract()](const QString &op) {
            ContractDraft c = n;
            return contracts(op).save(c, SaveMode::New, {});
        };
    }
    QueryCondition listCondition() { return Xs_C_ContractQuery().condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), Xs_C_ContractList::contractListDesign(), id);
    }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_C_ContractList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_C_ContractList::contractListDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        const auto acts = [this](const QString &op) { return ContractActions(conn(), context(op)); };
        return {{"edit guard", [this](const QString &op, long long id) { return contracts(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long) { return contracts(op).save(d, SaveMode::Edit, {}); }},
                {"audit", [acts](const QString &op, long long id) { return acts(op).audit(id); }},
                {"close", [acts](const QString &op, long long id) { return acts(op).close(id); }},
                {"reopen", [acts](const QString &op, long long id) { return acts(op).reopen(id); }},
                {"unaudit", [acts](const QString &op, long long id) { return acts(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return contracts(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM XS_ContractMain")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM XS_ContractSub"));
    }
};

struct OrderDocuments : SalesOrderDbTest {
    SalesOrderDraft d;
    long long stored()
    {
        d = draft();
        return saveNew(d);
    }
    static constexpr bool salespersonsOwn = true; // the list fixes its salesperson field to him
    static constexpr const char *header = "XS_OrderBillMain";
    using Window = Xs_O_OrderBill;
    static constexpr const char *customerColumn = "CusCode";
    static constexpr const char *dateColumn = "OrderDate";
    static constexpr bool buyersSpared = true; // a buyer answers every customer's documents
    static constexpr const char *idColumn = "OrderBillMainId";
    NewSave newSave()
    {
        return [this, n = draft()](const QString &op) {
            SalesOrderDraft c = n;
            return SalesOrderStore(conn(), context(op)).save(c, SaveMode::New, {});
        };
    }
    QueryCondition listCondition() { return Xs_O_OrderQuery().condition(); }
    bool listed(long long id) { return listedIn(conn(), listCondition(), Xs_O_OrderList::orderListDesign(), id); }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_O_OrderList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_O_OrderList::orderListDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        const auto acts = [this](const QString &op) { return SalesOrderActions(conn(), context(op)); };
        return {{"edit guard", [this](const QString &op, long long id) { return SalesOrderStore(conn(), context(op)).editable(id); }},
                {"save", [this](const QString &op, long long) {
                     return SalesOrderStore(conn(), context(op)).save(d, SaveMode::Edit, {});
                 }},
                {"audit", [acts](const QString &op, long long id) { return acts(op).audit(id); }},
                {"close", [acts](const QString &op, long long id) { return acts(op).close(id); }},
                {"reopen", [acts](const QString &op, long long id) { return acts(op).reopen(id); }},
                {"unaudit", [acts](const QString &op, long long id) { return acts(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return SalesOrderStore(conn(), context(op)).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM XS_OrderBillMain")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub"));
    }
};

DeliveryContext asOperator(DeliveryContext c, const QString &op)
{
    c.operatorCode = op;
    return c;
}

struct DeliveryDocuments : DeliveryDbTest {
    DeliveryDraft d;
    using Window = Xs_C_ConsignBill;
    static constexpr const char *customerColumn = "cusCode";
    static constexpr const char *dateColumn = "ConsignDate";
    static constexpr bool buyersSpared = false;
    DeliveryStore as(const QString &op) { return DeliveryStore(conn(), asOperator(deliveryContext(), op)); }
    long long stored()
    {
        d = filled(auditedOrder());
        return saveDelivery(d);
    }
    static constexpr bool salespersonsOwn = false; // the list fixes its salesperson field to him
    static constexpr const char *header = "Xs_ConsignBillMain";
    static constexpr const char *idColumn = "ConsignBillMainID";
    // Filled from an audited order of the customer: nothing typed.
    NewSave newSave()
    {
        return [this, n = filled(auditedOrder())](const QString &op) {
            DeliveryDraft c = n;
            return as(op).save(c, DeliverySaveMode::New, {});
        };
    }
    QueryCondition listCondition() { return Xs_Ccx_ConsignList().condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), Xs_C_ConsignList::consignListDesign(), id);
    }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_C_ConsignList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_C_ConsignList::consignListDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id, false); }},
                {"save", [this](const QString &op, long long) { return as(op).save(d, DeliverySaveMode::Edit, {}); }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"receipt guard", [this](const QString &op, long long id) { return as(op).editable(id, true); }, true},
                {"receipt", [this](const QString &op, long long id) {
                     DeliveryDraft r = *as(op).load(id);
                     return as(op).save(r, DeliverySaveMode::Receipt, {});
                 }, true},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM Xs_ConsignBillMain")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub"));
    }
};

// A typed invoice of a blue or a red kind.
template <const InvoiceKind &(*kind)(), class InvoiceWindow>
struct InvoiceDocumentsOf : InvoiceDbTest {
    using Window = InvoiceWindow;
    InvoiceDraft d;
    InvoiceStore store(const QString &op) { return InvoiceStore(conn(), kind(), asOperator(deliveryContext(), op)); }
    InvoicePosting post(const QString &op)
    {
        return InvoicePosting(conn(), kind(), asOperator(deliveryContext(), op));
    }
    long long stored()
    {
        d = typedInvoice();
        EXPECT_TRUE(store(QStringLiteral("001")).save(d));
        return d.id;
    }
    static constexpr bool salespersonsOwn = false; // the list fixes its salesperson field to him
    static constexpr const char *header = "Xs_InvoiceBillMain";
    static constexpr const char *customerColumn = "CusCode";
    static constexpr const char *dateColumn = "InvoiceDate";
    static constexpr bool buyersSpared = false; // a buyer answers every customer's documents
    static constexpr const char *idColumn = "InvoiceBillMainID";
    NewSave newSave()
    {
        return [this, n = typedInvoice()](const QString &op) {
            InvoiceDraft c = n;
            return store(op).save(c);
        };
    }
    QueryCondition listCondition() { return InvoiceListQuery(QStringLiteral("Xs_Icx_InvoiceList")).condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), InvoiceList::listDesign(ordinaryInvoiceList()), id);
    }
    ListDeleteOutcome listDelete(long long id)
    {
        return ListDoor<InvoiceList>(ordinaryInvoiceList()).deleteRecord(conn(), id);
    }
    QString listDeleteFailed() { return InvoiceList::listDesign(ordinaryInvoiceList()).messages.deleteFailed; }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return store(op).editable(id); }},
                {"save", [this](const QString &op, long long) { return store(op).save(d); }},
                {"audit", [this](const QString &op, long long id) { return post(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return post(op).unaudit(id); }},
                {"audit again", [this](const QString &op, long long id) { return post(op).audit(id); }},
                {"void", [this](const QString &op, long long id) { return post(op).voidInvoice(id); }},
                // The insider's delete is his list's, of another invoice.
                {"delete", [this](const QString &op, long long id) { return store(op).remove(id); }, true}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM Xs_InvoiceBillMain")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillSub"));
    }
};
using BlueInvoiceDocuments = InvoiceDocumentsOf<ordinaryInvoice, Xs_I_InvoiceBill>;
using RedInvoiceDocuments = InvoiceDocumentsOf<redOrdinaryInvoice, Xs_I_RedInvoice>;

struct ReturnDocuments : ReturnDbTest {
    ReturnDraft d;
    using Window = Xs_Q_QuitWare;
    static constexpr const char *customerColumn = "cusCode";
    static constexpr const char *dateColumn = "ConsignDate";
    static constexpr bool buyersSpared = false;
    ReturnStore as(const QString &op) { return ReturnStore(conn(), asOperator(deliveryContext(), op)); }
    long long stored()
    {
        d = filledReturn(auditedDelivery(auditedOrder()));
        setQuantity(d, 0, QStringLiteral("2"));
        return saveReturn(d);
    }
    static constexpr bool salespersonsOwn = false; // the list fixes its salesperson field to him
    static constexpr const char *header = "Xs_ConsignBillMain";
    static constexpr const char *idColumn = "ConsignBillMainID";
    // Filled from an audited delivery of the customer: nothing typed.
    NewSave newSave()
    {
        ReturnDraft n = filledReturn(auditedDelivery(auditedOrder()));
        setQuantity(n, 0, QStringLiteral("1"));
        return [this, n](const QString &op) {
            ReturnDraft c = n;
            return as(op).save(c, ReturnSaveMode::New, {});
        };
    }
    QueryCondition listCondition() { return Xs_Qcx_QuitWareList().condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), Xs_Q_QuitWareList::returnListDesign(), id);
    }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_Q_QuitWareList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_Q_QuitWareList::returnListDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        const auto acts = [this](const QString &op) { return ReturnActions(conn(), asOperator(deliveryContext(), op)); };
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long) { return as(op).save(d, ReturnSaveMode::Edit, {}); }},
                {"audit", [acts](const QString &op, long long id) { return acts(op).audit(id); }},
                {"unaudit", [acts](const QString &op, long long id) { return acts(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT * FROM Xs_ConsignBillMain WHERE BillType = 1")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub"));
    }
};

struct ReceiptDocuments : SalesOrderDbTest {
    ReceiptDraft d;
    ReceiptStore as(const QString &op) { return ReceiptStore(conn(), {op, op, QDate(2024, 4, 15), 2}); }
    long long stored()
    {
        d = ReceiptDraft{};
        d.date = QStringLiteral("2024-04-15");
        d.customerCode = QStringLiteral("C001");
        d.amount = QStringLiteral("10");
        d.maker = QStringLiteral("张经理");
        EXPECT_TRUE(as(QStringLiteral("001")).save(d));
        return d.id;
    }
    static constexpr bool salespersonsOwn = false; // the list fixes its salesperson field to him
    static constexpr const char *header = "Xs_ReturnMoney";
    using Window = Xs_M_ReturnMoney;
    static constexpr const char *customerColumn = "cusCode";
    static constexpr const char *dateColumn = "ReturnDate";
    static constexpr bool buyersSpared = false; // a buyer answers every customer's documents
    static constexpr const char *idColumn = "ReturnMoneyID";
    NewSave newSave()
    {
        ReceiptDraft n;
        n.date = QStringLiteral("2024-04-15");
        n.customerCode = QStringLiteral("C001");
        n.amount = QStringLiteral("10");
        n.maker = QStringLiteral("张经理");
        return [this, n](const QString &op) {
            ReceiptDraft c = n;
            return as(op).save(c);
        };
    }
    QueryCondition listCondition() { return Xs_Mcx_ReturnMoneyList().condition(); }
    bool listed(long long id)
    {
        return listedIn(conn(), listCondition(), Xs_M_ReturnMoneyList::listDesign(), id);
    }
    ListDeleteOutcome listDelete(long long id) { return ListDoor<Xs_M_ReturnMoneyList>().deleteRecord(conn(), id); }
    QString listDeleteFailed() { return Xs_M_ReturnMoneyList::listDesign().messages.deleteFailed; }
    QVector<Action> actions()
    {
        return {{"save", [this](const QString &op, long long) { return as(op).save(d); }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state() { return fingerprintOf(conn(), QStringLiteral("SELECT * FROM Xs_ReturnMoney")); }
};

} // namespace

template <class Kind>
class DbSalesCustomerRange : public Kind {
protected:
    void SetUp() override
    {
        Kind::SetUp();
        if (this->HasFatalFailure())
            return;
        for (const QString &op : {kOut, kIn})
            this->owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) "
                                                 "VALUES (?, ?, ?, ?)"),
                                  {op, op, QString(1000, u'1'), QStringLiteral("业务员")});
        this->giveCustomer(QStringLiteral("C001"), kIn);
        this->giveCustomer(QStringLiteral("C002"), kOut);
        // Both of the sales department, which the order list fixes as salesperson.
        if (!this->conn().scalar(QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = '1'")).isValid())
            this->conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('1', ?)"),
                                 {QStringLiteral("销售部")});
        this->conn().execute(QStringLiteral("UPDATE Gy_Person SET DeptCode = '1' WHERE PersonCode IN (?, ?)"), {kOut, kIn});
        // The lists' dialogs read the session's operator and business date.
        session_.env.DataConnect().open(this->params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        scope_.reset();
        session_.env.DataConnect().close();
        Kind::TearDown();
    }
    bool listedFor(const QString &op, long long id)
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = op;
        return this->listed(id);
    }

    // The list's delete as operator `op`, told as the store tells it.
    BillOutcome listDeleted(const QString &op, long long id)
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = op;
        const ListDeleteOutcome o = this->listDelete(id);
        return o.kind == ListDeleteOutcome::Deleted ? BillOutcome::done() : BillOutcome::refused(o.message);
    }

    // The documents a window of the kind opened by `op` as `how` says (for
    // a new entry by default) pages through, 首张 to 末张.
    QVector<qint64> pagedFor(const QString &op, const DocumentOpen &how = {})
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = op;
        auto w = std::make_unique<typename Kind::Window>();
        showWithParams(*w, how);
        QVector<qint64> ids;
        w->MoveFirstBill();
        while (w->billId() != 0 && !ids.contains(w->billId())) {
            ids << w->billId();
            w->MoveNextBill();
        }
        return ids;
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
};

using SalesKinds = ::testing::Types<QuotationDocuments, ContractDocuments, OrderDocuments, DeliveryDocuments,
                                    BlueInvoiceDocuments, RedInvoiceDocuments, ReturnDocuments, ReceiptDocuments>;
TYPED_TEST_SUITE(DbSalesCustomerRange, SalesKinds);

// A stored document of another salesperson's customer is refused by every
// action, its list's delete too, as the customer field refuses the customer,
// and nothing changes;
// the salesperson of its customer takes it through every action, and so
// does management.
TYPED_TEST(DbSalesCustomerRange, EveryActionRefusesADocumentOfAnotherSalespersonsCustomer)
{
    const long long id = this->stored();
    ASSERT_GT(id, 0);
    for (const Action &a : this->actions()) {
        const QString before = this->state();
        const BillOutcome o = a.act(kOut, id);
        EXPECT_FALSE(o) << a.name;
        EXPECT_EQ(o.message, kCustomerOutOfRangeMessage) << a.name;
        EXPECT_EQ(this->state(), before) << a.name;
    }
    const QString before = this->state();
    const BillOutcome listed = this->listDeleted(kOut, id);
    EXPECT_FALSE(listed);
    EXPECT_EQ(listed.message, kCustomerOutOfRangeMessage);
    EXPECT_EQ(this->state(), before);
    for (const Action &a : this->actions()) {
        if (a.outsiderOnly)
            continue;
        const BillOutcome o = a.act(kIn, id);
        EXPECT_TRUE(o) << a.name << ": " << o.message.toStdString();
    }
    const long long another = this->stored();
    const BillOutcome deleted = this->listDeleted(kIn, another);
    EXPECT_TRUE(deleted) << deleted.message.toStdString();
    // Management is held to no one's customers.
    const long long managed = this->stored();
    for (const Action &a : this->actions()) {
        if (a.outsiderOnly)
            continue;
        const BillOutcome o = a.act(QStringLiteral("001"), managed);
        EXPECT_TRUE(o) << a.name << " by management: " << o.message.toStdString();
    }
}

// A list's delete tells its store's refusals by their kind, never by their
// words: the range refusal above and a bill another user holds pass in the
// store's words, and the store's own failure (a delete statement failing) is
// told in the list's words; nothing is removed.
TYPED_TEST(DbSalesCustomerRange, AListDeleteTellsTheStoresFailureInTheListsWords)
{
    const long long id = this->stored();
    ASSERT_GT(id, 0);
    const QString before = this->state();
    this->session_.ctx.Str_OperatorCode = QStringLiteral("001");
    const struct {
        DbError::Kind failure;
        QString told;
    } cases[] = {{DbError::Other, this->listDeleteFailed()}, {DbError::Busy, kDocumentBusyMessage}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        this->conn().setStatementTrace([&c](const TracedStatement &t) {
            if (t.sql.startsWith(u"DELETE", Qt::CaseInsensitive))
                throw DbError(c.failure, QStringLiteral("refused"));
        });
        const ListDeleteOutcome o = this->listDelete(id);
        this->conn().setStatementTrace({});
        EXPECT_EQ(o.kind, ListDeleteOutcome::Refused);
        EXPECT_EQ(o.message, c.told);
        EXPECT_EQ(this->state(), before);
    }
}

// A new document names a customer within the new-entry range of its
// operator, whatever filled it in (typed, or from a source of the
// customer's): another salesperson's save is refused as the customer field
// refuses the customer, at that field, nothing written; the customer's
// salesperson and management save it. His own customer, once stopped, is no
// longer one a new document of his takes.
TYPED_TEST(DbSalesCustomerRange, ANewDocumentSavesOnlyOnACustomerOfTheOperatorsNewEntryRange)
{
    const NewSave save = this->newSave();
    const QString before = this->state();
    const BillOutcome refused = save(kOut);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message, kCustomerOutOfRangeMessage);
    EXPECT_GE(refused.field, 0);
    EXPECT_EQ(this->state(), before);
    for (const QString &op : {kIn, QStringLiteral("001")}) {
        const BillOutcome o = save(op);
        EXPECT_TRUE(o) << op.toStdString() << ": " << o.message.toStdString();
    }
    this->conn().execute(QStringLiteral("UPDATE Gy_Customer SET StopFlag = 1 WHERE CusCode = 'C001'"));
    const QString stopped = this->state();
    const BillOutcome o = save(kIn);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, kCustomerOutOfRangeMessage);
    EXPECT_EQ(this->state(), stopped);
}

// Each list keeps a salesperson outside management to the documents of his
// own customers, as their actions take them, within what its own
// restriction shows him: the order and quotation lists only the documents
// whose salesperson he is. His document of another salesperson's customer
// is in no list of his; management and a code without an operator row list it.
TYPED_TEST(DbSalesCustomerRange, TheListShowsASalespersonOnlyWhatItsActionsTake)
{
    const long long id = this->stored();
    ASSERT_GT(id, 0);
    const QString header = QString::fromLatin1(TypeParam::header);
    const QString idColumn = QString::fromLatin1(TypeParam::idColumn);
    const auto salesperson = [&](const QString &op) {
        this->conn().execute(QStringLiteral("UPDATE %1 SET PersonCode = ? WHERE %2 = ?").arg(header, idColumn), {op, id});
    };
    salesperson(kOut);
    EXPECT_FALSE(this->listedFor(kOut, id));
    EXPECT_EQ(this->listedFor(kIn, id), !TypeParam::salespersonsOwn);
    EXPECT_TRUE(this->listedFor(QStringLiteral("001"), id));
    // A code without an operator row, whom the actions hold to no customer.
    EXPECT_TRUE(this->listedFor(QStringLiteral("099"), id));
    salesperson(kIn);
    EXPECT_TRUE(this->listedFor(kIn, id));
    EXPECT_FALSE(this->listedFor(kOut, id));
    EXPECT_TRUE(this->listedFor(QStringLiteral("001"), id));
}

// A write-off takes the deliveries and receipts of one customer, C001 here,
// whose salesperson is 006; 005 is another salesperson.
class DbSalesCustomerRangeWriteOff : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        for (const QString &op : {kOut, kIn})
            owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, Explain) VALUES (?, ?, ?)"),
                            {op, op, QStringLiteral("业务员")});
        giveCustomer(QStringLiteral("C001"), kIn);
    }
    WriteOffPosting as(const QString &op)
    {
        WriteOffContext c{QStringLiteral("张经理"), QDate(2024, 4, 15), 2024, 4, 2};
        c.operatorCode = op;
        return WriteOffPosting(conn(), c);
    }
    QString remaining(long long receipt)
    {
        return Decimal::fromVariant(
                   value(QStringLiteral("SELECT CapitalRemainMoney FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {receipt}))
            .toString();
    }
};

// Another salesperson's write-off of the customer's delivery against its
// receipt is refused as the customer field refuses the customer, nothing
// written; the customer's salesperson posts it.
TEST_F(DbSalesCustomerRangeWriteOff, AWriteOffTakesOnlyTheSalespersonsOwnCustomersDocuments)
{
    // An audited credit-sale delivery that needs no delivery receipt, and an
    // audited receipt of its whole amount.
    const long long delivery = auditedDelivery({QStringLiteral("M001")});
    conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = 1, kdflag = 0 WHERE ConsignBillMainID = ?"),
                   {delivery});
    ReceiptStore receipts(conn(), {QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 2});
    ReceiptDraft r;
    r.date = QStringLiteral("2024-04-15");
    r.customerCode = QStringLiteral("C001");
    r.amount = QStringLiteral("819");
    r.maker = QStringLiteral("张经理");
    ASSERT_TRUE(receipts.save(r));
    ASSERT_TRUE(receipts.audit(r.id));

    WriteOffSide goods(true), paid(false);
    goods.rows = openGoodsLines(conn(), QStringLiteral("C001"));
    paid.rows = openReceipts(conn(), QStringLiteral("C001"));
    ASSERT_EQ(goods.rows.size(), 1);
    ASSERT_EQ(paid.rows.size(), 1);
    goods.toggle(0);
    paid.toggle(0);
    const BillOutcome refused = as(kOut).post(QStringLiteral("C001"), goods, paid);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message, kCustomerOutOfRangeMessage);
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 0);
    EXPECT_EQ(remaining(r.id), QStringLiteral("819"));
    EXPECT_EQ(deliveryLine(delivery, 1, "CapReturnMoney"), QStringLiteral("0"));
    const BillOutcome o = as(kIn).post(QStringLiteral("C001"), goods, paid);
    EXPECT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(remaining(r.id), QStringLiteral("0"));
}

// The lookups of a new document's sources offer a salesperson only the
// sources of his own customers, as the new document's save takes them: an
// audited order and delivery of C001 to its salesperson and to management,
// not to another salesperson.
TEST_F(DbSalesCustomerRangeWriteOff, ASourceLookupOffersOnlyTheSourcesOfTheSalespersonsCustomers)
{
    const long long delivery = auditedDelivery({QStringLiteral("M001")});
    const long long order = value(QStringLiteral("SELECT OrderBillMainID FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                                  {delivery})
                                .toLongLong();
    ASSERT_GT(order, 0);
    const struct {
        const char *help, *idField;
        long long id;
    } lookups[] = {{"Xs_CZ_OrderBill", "OrderBillMainId", order}, {"Xs_CZ_QuitConsign", "ConsignBillMainID", delivery}};
    for (const auto &l : lookups) {
        const auto def = LoadHelpDefinition(conn(), QString::fromLatin1(l.help));
        ASSERT_TRUE(def) << l.help;
        const auto offers = [&](const QString &op) {
            for (RecordSet rs = runLookupQuery(conn(), lookupQueryFor(conn(), def->helpCode, *def, {}, op), {}); !rs.eof();
                 rs.moveNext())
                if (rs.toInt64(QString::fromLatin1(l.idField)) == l.id)
                    return true;
            return false;
        };
        EXPECT_FALSE(offers(kOut)) << l.help;
        EXPECT_TRUE(offers(kIn)) << l.help;
        EXPECT_TRUE(offers(QStringLiteral("001"))) << l.help;
    }
}

// A source typed by its number into a new document is one the salesperson
// cannot pick when its customer is another's: the delivery's fill from an
// order and the return's from a delivery tell it as no such source, and
// fill nothing; the customer's salesperson fills from it.
TEST_F(DbSalesCustomerRangeWriteOff, ASourceTypedByItsNumberFillsOnlyFromTheSalespersonsCustomers)
{
    const long long delivery = auditedDelivery({QStringLiteral("M001")});
    const QString orderCode =
        value(QStringLiteral("SELECT o.OrderCode FROM Xs_ConsignBillMain c JOIN XS_OrderBillMain o "
                             "ON o.OrderBillMainId = c.OrderBillMainID WHERE c.ConsignBillMainID = ?"),
              {delivery})
            .toString()
            .trimmed();
    const QString deliveryCode =
        value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {delivery})
            .toString()
            .trimmed();
    ASSERT_FALSE(orderCode.isEmpty());
    for (const QString &op : {kOut, kIn}) {
        SCOPED_TRACE(op.toStdString());
        DeliveryContext ctx;
        ctx.operatorCode = op;
        ctx.businessDate = QDate(2024, 4, 15);
        DeliveryDraft d;
        const BillOutcome filled = DeliveryStore(conn(), ctx).fillFromOrder(orderCode, d);
        const ReturnFill back = ReturnSourceReader(conn(), ctx).read(deliveryCode);
        if (op == kOut) {
            EXPECT_EQ(filled.message, kDeliveryNoOrder);
            EXPECT_EQ(d.header.fieldText(DlvCustomer), QString());
            EXPECT_EQ(back.outcome.message, kReturnNoDelivery);
        } else {
            // (The delivery took every line of the order: its header fills.)
            EXPECT_TRUE(filled) << filled.message.toStdString();
            EXPECT_FALSE(d.header.fieldText(DlvCustomer).isEmpty());
            EXPECT_TRUE(back.outcome) << back.outcome.message.toStdString();
        }
    }
}

// A window opened for a new entry pages only through the business date's
// documents its actions would take: a salesperson's, those of his own
// customers; management's every one; a buyer's of quotations and orders
// every one, of the other documents those of his own customers (none here).
// The paging's one statement carries the range. Opened from its list, it
// pages through what the list shows him.
TYPED_TEST(DbSalesCustomerRange, ANewEntryPagesOnlyThroughTheDocumentsItsActionsTake)
{
    const long long ins = this->stored();
    const long long outs = this->stored();
    ASSERT_GT(ins, 0);
    ASSERT_GT(outs, ins);
    const QString header = QString::fromLatin1(TypeParam::header);
    const QString idColumn = QString::fromLatin1(TypeParam::idColumn);
    const QString dateColumn = QString::fromLatin1(TypeParam::dateColumn);
    this->conn().execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                             .arg(header, QString::fromLatin1(TypeParam::customerColumn), idColumn),
                         {QStringLiteral("C002"), outs});
    // Each the document of its customer's salesperson, whom the order and
    // quotation lists fix as theirs.
    const QString salesperson = QStringLiteral("UPDATE %1 SET PersonCode = ? WHERE %2 = ?").arg(header, idColumn);
    this->conn().execute(salesperson, {kIn, ins});
    this->conn().execute(salesperson, {kOut, outs});
    const QDate date = this->conn()
                           .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(dateColumn, header, idColumn), {ins})
                           .toDate();
    ASSERT_TRUE(date.isValid());
    this->session_.ctx.Dat_BusinessDate = date;
    // A buyer, salesperson of no customer.
    const QString buyer = QStringLiteral("007");
    this->owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                          {buyer, buyer, QString(1000, u'1'), QStringLiteral("采购员")});
    if (!this->conn().scalar(QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = '2'")).isValid())
        this->conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('2', ?)"),
                             {QStringLiteral("采购部")});
    this->conn().insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), buyer},
                                                         {QStringLiteral("PersonName"), buyer},
                                                         {QStringLiteral("DeptCode"), QStringLiteral("2")}});
    const QVector<qint64> both{ins, outs};
    const struct {
        QString op;
        QVector<qint64> ids;
    } cases[] = {{kOut, {outs}},
                 {kIn, {ins}},
                 {QStringLiteral("001"), both},
                 {buyer, TypeParam::buyersSpared ? both : QVector<qint64>{}}};
    for (const auto &c : cases) {
        const qsizetype told = this->ui->texts().size();
        EXPECT_EQ(this->pagedFor(c.op), c.ids) << c.op.toStdString();
        QVector<qint64> listed;
        for (const qint64 id : both)
            if (this->listedFor(c.op, id))
                listed << id;
        const QueryCondition terms = this->listCondition();
        const DocumentOpen fromList{.Str_CallParam = OpenMode::FromList,
                                    .Lng_OpenBillID = listed.value(0),
                                    .Str_PassQueryCondi = {QStringLiteral(" WHERE ") + terms.sql, terms.args}};
        EXPECT_EQ(this->pagedFor(c.op, fromList), listed) << c.op.toStdString() << " from the list";
        EXPECT_FALSE(c.op == kOut && listed.contains(ins));
        EXPECT_EQ(this->ui->texts().size(), told) << this->ui->texts().join(u'|').toStdString();
    }
}
