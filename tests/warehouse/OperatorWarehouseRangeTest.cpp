// Every store of a warehouse document, and of a receipt or return notice
// (whose goods arrive in its warehouse), keeps the operator to his
// warehouses below every door: what the window's save, the window's and the
// list's delete, the early edit guard and each state action ask is the
// store's own answer, read in a statement the action sends anyway.
#include "warehouse/stocktake/StocktakeFixture.h"
#include "warehouse/transfer/TransferFixture.h"
#include "warehouse/opening/OpeningStockFixture.h"
#include "warehouse/requisition/RequisitionFixture.h"
#include "warehouse/stock-in/StockInFixture.h"
#include "settlement/SettlementFixture.h"
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "core/AccountOptions.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "settlement/SettlementBillList.h"
#include "templates/ListWindow.h"
#include "warehouse/material-receipt/MaterialReceiptList.h"
#include "warehouse/no-source/NoSourceList.h"
#include "warehouse/opening/OpeningPurchaseReceiptList.h"
#include "warehouse/opening/OpeningStockList.h"
#include "warehouse/requisition/RequisitionList.h"
#include "warehouse/sell-out/SellOutList.h"
#include "warehouse/stocktake/StocktakeList.h"
#include "warehouse/transfer/TransferList.h"
#include "purchasing/notices/ReceiptNoticeList.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeList.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "support/OperatorRights.h"
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"

#include <functional>
#include <memory>
#include <utility>

using namespace ly;

namespace {

// Compared for equality with the outcome's message, so an action that is refused for some other
// reason, such as its audit state or a missing function right, still fails the test.
const QString kOutside = QStringLiteral("此仓库不存在!");

// What one action of a document does as operator `op` to stored document `id`.
using Act = std::function<BillOutcome(const QString &op, long long id)>;
// An aggregate: an entry that lists just a name and a function leaves outsiderOnly at false. The
// name goes into the failure text, since one test body runs the whole vector.
struct Action {
    const char *name;
    Act act;
    // Asked of the outsider only: a second door onto an action the operator
    // who may use the warehouse takes through already (the list's delete
    // beside the window's).
    bool outsiderOnly = false;
};

// A list's delete, as its grid's 删除 runs it once the operator confirmed,
// told as the store tells it.
template <class List>
struct ListDoor : List {
    using List::List;
    using List::deleteRecord;
};
// Brings a list's delete to the same BillOutcome the stores answer with, so the test can treat
// both alike. It takes no operator: the list reads him from the session, so the caller has to set
// him there first.
template <class List>
BillOutcome listDeleted(Connection &conn, long long id)
{
    // The list is built anew for each call and lives for this statement alone, so it cannot carry
    // an operator or a selection over from an earlier action.
    const ListDeleteOutcome o = ListDoor<List>().deleteRecord(conn, id);
    // An outcome of a kind other than Deleted counts as a refusal and keeps its message, which the
    // test then compares with the warehouse refusal.
    return o.kind == ListDeleteOutcome::Deleted ? BillOutcome::done() : BillOutcome::refused(o.message);
}

// The documents a list of view `view` (alias a, document id `idColumn`)
// shows for the session's operator when its query dialog `Query` is left as
// it opens (its dates those of the business date), in id order.
template <class Query>
QStringList listedIn(Connection &conn, const QString &view, const QString &idColumn)
{
    // Built inside the call and never shown: its condition is the one it opens with. The session's
    // operator and business date must therefore be set before the call, not after it.
    Query q;
    const QueryCondition c = q.condition();
    // With view V, id column X and an empty condition this reads SELECT DISTINCT a.X FROM V a
    // ORDER BY a.X; otherwise WHERE and the dialog's SQL stand before the ORDER BY. DISTINCT folds
    // a document that the view shows once per line into one id. The three texts go into one arg()
    // call, which replaces them in a single pass, so a percent sign followed by a digit inside the
    // condition is left as it is.
    const RecordSet rs = conn.query(QStringLiteral("SELECT DISTINCT a.%1 FROM %2 a%3 ORDER BY a.%1")
                                        .arg(idColumn, view, c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql),
                                    c.args);
    // Ids are kept as trimmed text because the test looks for QString::number(id) among them, and
    // contains() needs an exact match.
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.text(r, 0).trimmed();
    return out;
}
// For the lists whose design names both the view and the id column: taking them from the design
// keeps this read on the same source as the list window.
template <class Query>
QStringList listedIn(Connection &conn, const ListWindowDesign &list)
{
    return listedIn<Query>(conn, list.source, list.idField);
}

// Turns a query's result into one text that can be compared before and after an action: cells
// joined by a bar, rows by a line break, so rows (7, 1, empty) and (8, 2, x) give "7|1|" and
// "8|2|x" on two lines. A query that can return several rows needs its own ORDER BY, or equal data
// could compare as different.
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
    // No rows give an empty text, which is a valid state to compare: a row added later makes it
    // differ.
    return out.join(u'\n');
}

// Each kind of document: its fixture, a stored document of warehouse 01 (W1
// for the settlement's) made by the fixture's operator, who may use every
// warehouse; the other warehouse, the only one the outsider may use; its
// actions in an order that the fixture's operator takes all through; and
// what the actions would change.

struct SellOutKind : SellOutDbTest {
    // Must differ from the warehouse that stored() uses. The range fixture reads it as Kind::other
    // and grants it to the outsider, so each kind has to declare it under this name.
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmSellOutQuery>(conn(), KF_FrmSellOutList::sellOutListDesign()); }
    long long stored()
    {
        // Stock comes first: the receipt of 100 in area A1 covers the stored issue of 10 as well
        // as the further issue of 1 that "save new" writes.
        receipt({{"M1", "100", "A1"}});
        SellOutDraft d = draft();
        d.lines = {line("M1", "10")};
        return saved(d);
    }
    // Takes the fixture's context and changes the operator code alone, so a different answer for
    // two operators can come from nothing but that code. A new store is built for each call.
    SellOutStore as(const QString &op)
    {
        SellOutContext c = context();
        c.operatorCode = op;
        return SellOutStore(conn(), c);
    }
    QVector<Action> actions()
    {
        // The lambdas capture the fixture by pointer and must run while it is alive. Edit and save
        // stand before the audit, and the unaudit between audit and delete, so the document is
        // unaudited whenever it is changed or removed.
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     // Loaded through the same operator's store and dereferenced at once, so
                     // load() has to return the draft even to the outsider; the refusal being
                     // tested is the one from save(). Loading here, and not once for all actions,
                     // also gives the save the current row version.
                     SellOutDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     // The id is ignored: this action writes a second document into the same
                     // warehouse, which tests the check on a draft that has no stored row yet.
                     SellOutDraft d = draft();
                     d.lines = {line("M1", "1")};
                     return as(op).save(d);
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // A new or removed document changes the rows, a rewritten one its RowVer, an audit its
        // KFChecker. The stock total is added because an issue could move stock while its header
        // stays the same.
        return fingerprintOf(conn(), QStringLiteral("SELECT InOutMainID, RowVer, KFChecker FROM Gy_InOutMain "
                                                    "ORDER BY InOutMainID")) +
               fingerprintOf(conn(), QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan"));
    }
};

// A kind of the documents without a source: the store, the view and the saving helper all take
// otherInKind(), so the three must name the same kind for the list and the actions to meet on one
// document.
struct OtherInKind : NoSourceDbTest {
    static constexpr const char *other = "02";
    // The view comes from the document kind here, with the id column given by hand, so this uses
    // the overload that takes both names.
    QStringList listed() { return listedIn<KF_FrmOtherInQuery>(conn(), otherInKind().view, QStringLiteral("InOutMainID")); }
    long long stored()
    {
        NoSourceDraft d = nsDraft();
        d.lines = {nsLine("M1", "5")};
        return nsSaved(otherInKind(), d);
    }
    NoSourceStore as(const QString &op)
    {
        // The business date is set on the store and not through the context, so it has to be set
        // again on each store built here.
        WarehouseContext c = context();
        c.operatorCode = op;
        NoSourceStore s(conn(), c, otherInKind());
        s.setBusinessDate(QDate(2024, 4, 15));
        return s;
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     // As in the other kinds that load, the draft is saved back unchanged: a
                     // successful save can still raise the row version, and a refused one must
                     // not.
                     NoSourceDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     NoSourceDraft d = nsDraft();
                     d.lines = {nsLine("M1", "1")};
                     return as(op).save(d);
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT InOutMainID, RowVer, KFChecker FROM Gy_InOutMain "
                                                    "ORDER BY InOutMainID")) +
               fingerprintOf(conn(), QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan"));
    }
};

// A transfer out of 01 into 02: the outsider may use 02, its receiving side.
struct TransferKind : TransferDbTest {
    // This is one of the transfer's own two warehouses, which makes the case stricter than in the
    // other kinds: a right to the receiving side alone must not open a transfer that issues from
    // 01.
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmDBDCxtj>(conn(), KF_FrmDBDcxjg::listDesign()); }
    long long stored()
    {
        // The draft's warehouses come from trDraft(); just the line is set here, 4 of M1, and
        // "save new" later adds a transfer of 1.
        TransferDraft d = trDraft();
        d.lines = {trLine("M1", "4")};
        return trSaved(d);
    }
    TransferStore as(const QString &op)
    {
        WarehouseContext c = context();
        c.operatorCode = op;
        return TransferStore(conn(), c);
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     TransferDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     TransferDraft d = trDraft();
                     d.lines = {trLine("M1", "1")};
                     return as(op).save(d);
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // A transfer takes from one warehouse what it adds to another, so 4 moved from 01 to 02
        // leave SUM(EndQuan) as it was. The row count is read beside the sum to catch a stock row
        // that the move would add on the receiving side.
        return fingerprintOf(conn(), QStringLiteral("SELECT MoveMainID, RowVer, Checker FROM KF_MoveMain ORDER BY MoveMainID")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*), SUM(EndQuan) FROM Kf_NowQuan"));
    }
};

// A stocktake has no audit and unaudit; activate, post and undo take their place among its
// actions.
struct StocktakeKind : StocktakeDbTest {
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmPDDCxtj>(conn(), KF_FrmPDDcxjg::listDesign()); }
    long long stored() { return savedStocktake({{"M1", "A1", "", "18"}}); }
    StocktakeStore as(const QString &op)
    {
        // Starts from the stocktake fixture's own context, stContext(), and then gives the store
        // its date and accounting year, which are set on the store itself and would otherwise be
        // left unset on each new one.
        WarehouseContext c = stContext();
        c.operatorCode = op;
        StocktakeStore s(conn(), c);
        s.setBusinessDate(QDate(2024, 4, 15));
        s.setAccountingYear(2024);
        return s;
    }
    QVector<Action> actions()
    {
        // The order follows the document's life: activated, then posted, then undone. The undo
        // takes the posting back, with the gain and loss documents it wrote, before the delete is
        // asked for.
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     StocktakeDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     // A fresh count of 19 for the same material and area as the stored one of 18.
                     // It is saved before the stored stocktake is activated.
                     StocktakeDraft d = counted({{"M1", "A1", "", "19"}});
                     return as(op).save(d);
                 }},
                {"activate", [this](const QString &op, long long id) { return as(op).activate(id); }},
                {"post", [this](const QString &op, long long id) { return as(op).post(id); }},
                {"undo", [this](const QString &op, long long id) { return as(op).undo(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // Besides the header and the stock, the freezeflag of each warehouse is read, in code
        // order, so a refused activate, post or undo that had already changed a warehouse's flag
        // would show.
        return fingerprintOf(conn(), QStringLiteral("SELECT InventoryMainId, RowVer, actstate, ChalkitupMan "
                                                    "FROM Kf_InventoryMain ORDER BY InventoryMainId")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*), SUM(EndQuan) FROM Kf_NowQuan")) +
               fingerprintOf(conn(), QStringLiteral("SELECT freezeflag FROM gy_warehouse ORDER BY WhCode"));
    }
};

struct RequisitionKind : RequisitionDbTest {
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmIssueApplyCxtj>(conn(), KF_FrmIssueApplyCxjg::listDesign()); }
    void SetUp() override
    {
        // The base fixture is set up first, as it provides the connection and the tables.
        // Warehouse 02 is added here because the range fixture grants it to the outsider right
        // after this SetUp returns.
        RequisitionDbTest::SetUp();
        conn().insertRow(QStringLiteral("gy_warehouse"),
                         {{QStringLiteral("WhCode"), QStringLiteral("02")}, {QStringLiteral("WhName"), QStringLiteral("备品库")}});
    }
    long long stored() { return saved({{"M1", "4"}}); }
    RequisitionStore as(const QString &op)
    {
        RequisitionContext c = context();
        c.operatorCode = op;
        return RequisitionStore(conn(), c);
    }
    QVector<Action> actions()
    {
        // This store names its guard checkEditable and its save takes the mode, so Edit and New
        // are told apart by the caller and not by the draft's id alone.
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long id) {
                     RequisitionDraft d = *as(op).load(id);
                     return as(op).save(d, SaveMode::Edit, {});
                 }},
                {"save new", [this](const QString &op, long long) {
                     RequisitionDraft d = draft({{"M1", "1"}});
                     return as(op).save(d, SaveMode::New, {});
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // The sum of AllocateStorage over the materials is read as well, so that a refused action
        // that changed the quantities allocated there is caught even when the requisition's own
        // row is untouched.
        return fingerprintOf(conn(), QStringLiteral("SELECT IssueMainId, RowVer, Checker FROM Kf_IssueMain "
                                                    "ORDER BY IssueMainId")) +
               fingerprintOf(conn(), QStringLiteral("SELECT SUM(AllocateStorage) FROM gy_material"));
    }
};

// The shortest action list of the kinds: it has no audit step, so the document goes from saving
// straight to its delete.
struct OpeningStockKind : OpeningStockDbTest {
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmStartCxtj>(conn(), KF_FrmStartcxjg::listDesign()); }
    long long stored()
    {
        OpeningStockDraft d = bill();
        d.lines = {line("M1", "5")};
        return saved(d);
    }
    OpeningStockStore as(const QString &op)
    {
        WarehouseContext c = context();
        c.operatorCode = op;
        return OpeningStockStore(conn(), c);
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     OpeningStockDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     OpeningStockDraft d = bill();
                     d.lines = {line("M1", "1")};
                     return as(op).save(d);
                 }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // The header's RowVer shows a rewritten document; the line count shows lines added or lost
        // under a header that stays the same.
        return fingerprintOf(conn(), QStringLiteral("SELECT StartMainId, RowVer FROM Kf_StartMain ORDER BY StartMainId")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*) FROM Kf_StartSub"));
    }
};

// The opening purchase receipt: the calendar's opening period is February.
struct OpeningReceiptKind : StockInDbTest {
    static constexpr const char *other = "02";
    QStringList listed() { return listedIn<KF_FrmStartStockInQuery>(conn(), KF_FrmStartStockInList::openingReceiptListDesign()); }
    void SetUp() override
    {
        // The rights and the calendar are changed after the base SetUp, which has to have made the
        // rows these updates work on.
        StockInDbTest::SetUp();
        // A run of 900 ones switches on the function rights of 001, so that a refusal to him
        // cannot come from a missing right. The row is written through the owner's connection,
        // unlike the calendar below.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
        // The CASE writes all rows of the calendar: period 2 of 2024 gets 1 and the others 0, so a
        // flag set earlier on another period does not stay beside it.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = 2 "
                                      "THEN 1 ELSE 0 END"));
    }
    OpeningReceiptDraft draftOf()
    {
        // The line's figures agree with each other: 3 at a price of 2 make the 6 of money, and the
        // quantity due equals the quantity.
        OpeningReceiptDraft d;
        d.warehouse = QStringLiteral("01");
        d.supplier = QStringLiteral("S1");
        d.date = QDate(2024, 4, 15);
        OpeningReceiptLine l;
        l.material = QStringLiteral("M1");
        l.area = QStringLiteral("A1");
        l.quantity = Decimal(3);
        l.quantityDue = Decimal(3);
        l.price = Decimal(2);
        l.money = Decimal(6);
        d.lines = {l};
        return d;
    }
    long long stored()
    {
        // save() takes the draft by reference and writes the new id into it, which is why the id
        // is read after the call. EXPECT_TRUE is used because an ASSERT macro returns without a
        // value and cannot stand in a function that returns one.
        OpeningReceiptDraft d = draftOf();
        EXPECT_TRUE(as(QStringLiteral("001")).save(d));
        return d.id;
    }
    OpeningPurchaseReceiptStore as(const QString &op)
    {
        WarehouseContext c = stockInContext();
        c.operatorCode = op;
        return OpeningPurchaseReceiptStore(conn(), c);
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).editable(id); }},
                {"save", [this](const QString &op, long long id) {
                     OpeningReceiptDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     OpeningReceiptDraft d = draftOf();
                     return as(op).save(d);
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        // Headers alone are compared here: the row set, the row versions and the auditor.
        return fingerprintOf(conn(), QStringLiteral("SELECT InOutMainID, RowVer, KFChecker FROM Gy_InOutMain "
                                                    "ORDER BY InOutMainID"));
    }
};

// The settlement's warehouses W1 and W2: a material receipt and a costing
// receipt of W1.
struct MaterialReceiptKind : SettlementDbTest {
    static constexpr const char *other = "W2";
    QStringList listed() { return listedIn<KF_FrmMateInCxtj>(conn(), KF_FrmMateInCxjg::listDesign()); }
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        // Widens the rights of 001, who saves the stored receipt and later takes it through the
        // actions; the outsider's own rights are written by the range fixture.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
    }
    MaterialReceiptDraft draftOf()
    {
        MaterialReceiptDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        // Quantity, price and money are texts in this draft, and they agree: 2 at 5 make 10.
        MaterialReceiptLine l;
        l.material = QStringLiteral("P001");
        l.quantity = QStringLiteral("2");
        l.price = QStringLiteral("5");
        l.money = QStringLiteral("10");
        d.lines = {l};
        return d;
    }
    long long stored()
    {
        MaterialReceiptDraft d = draftOf();
        EXPECT_TRUE(as(QStringLiteral("001")).save(d));
        return d.id;
    }
    MaterialReceiptStore as(const QString &op)
    {
        // Built from nothing instead of from a fixture context, so just the operator's code and
        // name are filled. The name is the same for both operators; the code is what the warehouse
        // check has to go by.
        WarehouseContext c;
        c.operatorCode = op;
        c.operatorName = QStringLiteral("张经理");
        return MaterialReceiptStore(conn(), c);
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long id) {
                     MaterialReceiptDraft d = *as(op).load(id);
                     return as(op).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     MaterialReceiptDraft d = draftOf();
                     return as(op).save(d);
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT InOutMainID, RowVer, KFChecker FROM Gy_InOutMain "
                                                    "ORDER BY InOutMainID"));
    }
};

// Two classes share this document: CostingReceiptStore saves it, CostingReceiptActions guards,
// audits, unaudits and deletes it. Both must be given the same operator's context, as each has to
// refuse the outsider by itself.
struct CostingReceiptKind : SettlementDbTest {
    static constexpr const char *other = "W2";
    QStringList listed() { return listedIn<Balance_KF_MateInQuery>(conn(), Balance_KF_MateInList::mateInListDesign()); }
    CostingReceiptDraft draftOf()
    {
        CostingReceiptDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        // The figures agree: 5 times 2 make the 10.
        d.lines = {{QStringLiteral("P001"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("10"), {}, {}}};
        return d;
    }
    SettlementContext ctxOf(const QString &op)
    {
        SettlementContext c = context();
        c.operatorCode = op;
        return c;
    }
    long long stored()
    {
        CostingReceiptDraft d = draftOf();
        EXPECT_TRUE(CostingReceiptStore(conn(), ctxOf(QStringLiteral("001"))).save(d));
        return d.id;
    }
    QVector<Action> actions()
    {
        // Makes an actions object for the operator on each call. The lambdas below copy this
        // helper, because the local is gone by the time they run; what the copy holds is the
        // fixture's pointer.
        const auto acts = [this](const QString &op) { return CostingReceiptActions(conn(), ctxOf(op)); };
        return {{"edit guard", [acts](const QString &op, long long id) { return acts(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long id) {
                     // The draft is not loaded but built again and tied to the stored row: the id
                     // makes it an edit of that row, and the row version is read just before the
                     // save, so it is the current one even after an earlier action has raised it.
                     CostingReceiptDraft d = draftOf();
                     d.id = id;
                     d.rowVersion =
                         conn().scalar(QStringLiteral("SELECT RowVer FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toLongLong();
                     return CostingReceiptStore(conn(), ctxOf(op)).save(d);
                 }},
                {"save new", [this](const QString &op, long long) {
                     CostingReceiptDraft d = draftOf();
                     return CostingReceiptStore(conn(), ctxOf(op)).save(d);
                 }},
                {"audit", [acts](const QString &op, long long id) { return acts(op).audit(id); }},
                {"unaudit", [acts](const QString &op, long long id) { return acts(op).unaudit(id); }},
                {"delete", [acts](const QString &op, long long id) { return acts(op).remove(id); }}};
    }
    QString state()
    {
        return fingerprintOf(conn(), QStringLiteral("SELECT InOutMainID, RowVer, KFChecker FROM Gy_InOutMain "
                                                    "ORDER BY InOutMainID"));
    }
};

// The notices on the purchase order fixture: the goods arrive in the
// notice's warehouse, so a notice keeps to the operator's warehouses as a
// warehouse document does. Warehouses 01 and 02, both 001's; an audited
// order of P001 and P002 (10 each).
struct NoticeKindBase : PurchaseOrderDbTest {
    static constexpr const char *other = "02";
    // The audited order the notices draw on; 0 until SetUp has saved it.
    long long orderId = 0;
    void SetUp() override
    {
        // The steps depend on each other: the warehouses are inserted before they are granted, and
        // the order is saved and audited last, since a notice is filled from an audited one.
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
        for (const auto &[code, name] : {std::pair{"01", "成品库"}, std::pair{"02", "备品库"}})
            conn().insertRow(QStringLiteral("gy_warehouse"),
                             {{QStringLiteral("WhCode"), QString::fromUtf8(code)},
                              {QStringLiteral("WhName"), QString::fromUtf8(name)}});
        grantEveryWarehouse(conn());
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        // A failure here is fatal, but it returns from this SetUp alone. A derived SetUp goes on
        // after it unless it asks HasFatalFailure() itself.
        ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(orderId));
    }
    ReceiptNoticeContext noticeContext(const QString &op) const
    {
        // The code also serves as the operator's name, so no lookup is needed for 005. The date
        // and the year are fixed, in line with the session's business date.
        ReceiptNoticeContext c;
        c.operatorCode = op;
        c.operatorName = op;
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }
    // A receipt notice of the whole order as 001 saves it, into `warehouse`.
    ReceiptNoticeDraft receiptOf(const QString &warehouse)
    {
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        // The third argument is the key the order is found by; the second is just the text shown,
        // so a placeholder does. The warehouse below passes its code as both.
        d.header.set(RnFieldOrder, QStringLiteral("x"), QString::number(orderId));
        d.header.set(RnFieldMaker, QStringLiteral("张经理"));
        d.header.set(RnFieldWarehouse, warehouse, warehouse);
        // Filled as 001 whoever acts later, so the outsider gets a complete draft and is refused
        // at save() and not while the draft is being made.
        EXPECT_TRUE(ReceiptNoticeStore(conn(), noticeContext(QStringLiteral("001"))).fillFromOrder(d));
        return d;
    }
    // The session's operator, for a list's door, which reads him there.
    static void asSessionOperator(const QString &op) { Session::current().ctx.Str_OperatorCode = op; }
    QString state()
    {
        // WhCode is among the columns, so moving a notice to another warehouse shows. The line
        // totals and the arrived quantity added up on the order lines are read too, because a
        // notice can write back to its order.
        return fingerprintOf(conn(), QStringLiteral("SELECT PurReciptMainID, BillCode, RowVer, Checker, WhCode "
                                                    "FROM Cg_PurReciptMain ORDER BY PurReciptMainID")) +
               fingerprintOf(conn(), QStringLiteral("SELECT COUNT(*), SUM(Quantity) FROM Cg_PurReciptSub")) +
               fingerprintOf(conn(), QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub"));
    }
};

struct ReceiptNoticeKind : NoticeKindBase {
    ReceiptNoticeStore as(const QString &op) { return ReceiptNoticeStore(conn(), noticeContext(op)); }
    // Saved by 001 into warehouse 01. The outsider has 02 alone, so he may not touch this notice,
    // although nothing in the order itself is closed to him.
    long long stored()
    {
        ReceiptNoticeDraft d = receiptOf(QStringLiteral("01"));
        EXPECT_TRUE(as(QStringLiteral("001")).save(d, SaveMode::New, {}));
        return d.id;
    }
    QVector<Action> actions()
    {
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long id) {
                     ReceiptNoticeDraft d = *as(op).load(id);
                     return as(op).save(d, SaveMode::Edit, {});
                 }},
                {"save new", [this](const QString &op, long long) {
                     ReceiptNoticeDraft d = receiptOf(QStringLiteral("01"));
                     // Keeps the first of the order's two lines, P001. The draft must have been
                     // filled by now: on an empty list resize(1) would add a blank line, and the
                     // cells below would be set on that.
                     d.lines.resize(1);
                     d.lines[0].setCell(u"006", QStringLiteral("1"));
                     d.lines[0].setCell(u"008", QStringLiteral("11.3"));
                     return as(op).save(d, SaveMode::New, {});
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"list delete", [this](const QString &op, long long id) {
                     // The list's delete has no operator parameter, so he is put into the session
                     // first. This entry is for the outsider alone: if 001 ran it as well, the
                     // document would be gone before the store's own "delete" came to it.
                     asSessionOperator(op);
                     return listDeleted<Cg_GoodsInputList>(conn(), id);
                 }, true},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
};

// A return notice of warehouse 01 giving back one of each line of an
// audited receipt notice.
struct ReturnNoticeKind : NoticeKindBase {
    // The audited receipt notice that the returns are drawn from; 0 until SetUp has saved and
    // audited it.
    long long receiptId = 0;
    void SetUp() override
    {
        NoticeKindBase::SetUp();
        // Without this check a failed base SetUp would be followed by a receipt made from an order
        // that was not saved or not audited, and the first failure would be buried under later
        // ones.
        if (HasFatalFailure())
            return;
        // The receipt is saved without a warehouse, so warehouse 01 comes into the test through
        // the return notice alone, and the refusal is about the return's own warehouse.
        ReceiptNoticeDraft d = receiptOf(QString());
        ReceiptNoticeStore receipts(conn(), noticeContext(QStringLiteral("001")));
        ASSERT_TRUE(receipts.save(d, SaveMode::New, {}));
        ASSERT_TRUE(receipts.audit(d.id));
        receiptId = d.id;
    }
    ReturnNoticeStore as(const QString &op) { return ReturnNoticeStore(conn(), noticeContext(op)); }
    ReceiptNoticeDraft returnOf()
    {
        ReceiptNoticeDraft d;
        d.header.set(RtFieldDate, QStringLiteral("2024-04-20"));
        d.header.set(RtFieldMaker, QStringLiteral("张经理"));
        d.header.set(RtFieldReceipt, QStringLiteral("x"), QString::number(receiptId));
        // The source is read by the receipt's id and may come back empty. EXPECT_TRUE records that
        // but goes on, so the value is tested again before it is dereferenced.
        const std::optional<ReturnSourceFill> fill = readReturnSource(conn(), RtFieldReceipt, receiptId);
        EXPECT_TRUE(fill.has_value());
        if (fill)
            applyReturnSource(d, *fill);
        // Set after the fill, so that what the fill writes into the header cannot replace it.
        d.header.set(RtFieldWarehouse, QStringLiteral("01"), QStringLiteral("01"));
        // Also after the fill, which brings the lines: the loop writes over their cells, so the
        // return gives back one of each line and not what the receipt supplied.
        for (ReceiptNoticeLine &l : d.lines) {
            l.setCell(u"006", QStringLiteral("1"));
            l.setCell(u"007", QStringLiteral("2"));
            l.setCell(u"008", QStringLiteral("2"));
        }
        return d;
    }
    long long stored()
    {
        ReceiptNoticeDraft d = returnOf();
        EXPECT_TRUE(as(QStringLiteral("001")).save(d, SaveMode::New, {}));
        return d.id;
    }
    QVector<Action> actions()
    {
        // Two returns stand side by side once "save new" has run: 1 from the stored one and 1 from
        // the new one, 2 in all of the 10 received per line.
        return {{"edit guard", [this](const QString &op, long long id) { return as(op).checkEditable(id); }},
                {"save", [this](const QString &op, long long id) {
                     ReceiptNoticeDraft d = *as(op).load(id);
                     return as(op).save(d, SaveMode::Edit, {});
                 }},
                {"save new", [this](const QString &op, long long) {
                     ReceiptNoticeDraft d = returnOf();
                     return as(op).save(d, SaveMode::New, {});
                 }},
                {"audit", [this](const QString &op, long long id) { return as(op).audit(id); }},
                {"unaudit", [this](const QString &op, long long id) { return as(op).unaudit(id); }},
                {"list delete", [this](const QString &op, long long id) {
                     asSessionOperator(op);
                     return listDeleted<Cg_GoodsOutputList>(conn(), id);
                 }, true},
                {"delete", [this](const QString &op, long long id) { return as(op).remove(id); }}};
    }
};

} // namespace

// Adds the outsider, 005, and a session to a kind's own fixture. Deriving from the kind lets the
// test call stored(), actions() and state() directly; since the base depends on the template
// parameter, they are reached through this->.
template <class Kind>
class DbOperatorWarehouseRange : public Kind {
protected:
    void SetUp() override
    {
        // The kind's database, warehouses and source documents must exist before the session is
        // opened on them and the outsider is granted his warehouse.
        Kind::SetUp();
        if (this->HasFatalFailure())
            return;
        // The lists' dialogs read the session's operator and business date.
        session_.env.DataConnect().open(this->params());
        // The business date is set before a query dialog is built, as a dialog's opening dates
        // follow it. It is the same 15 April 2024 that the kinds date their documents by.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        // Held by pointer so that it can begin here, after the session is filled, and end in
        // TearDown while the fixture still exists.
        scope_ = std::make_unique<SessionScope>(session_);
        // 005 holds every function right and may use the other warehouse only.
        this->owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("005"), QStringLiteral("李库管"), QString(1000, u'1'), QStringLiteral("仓管员")});
        // This comes after the kind's SetUp because some kinds insert this warehouse there. 001
        // keeps the rights his fixture gave him.
        setOperatorWarehouses(this->conn(), QStringLiteral("005"), {QString::fromLatin1(Kind::other)});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the session stops being the current one, then its connection
        // closes, and the kind's fixture with its database goes last.
        scope_.reset();
        session_.env.DataConnect().close();
        Kind::TearDown();
    }
    QStringList listedFor(const QString &op)
    {
        // The operator must be in the session before listed() builds the dialog. He stays there
        // after the call, which is why the list deletes set theirs again.
        session_.ctx.Str_OperatorCode = op;
        return this->listed();
    }

    Session session_;
    // Declared after session_, so it is destroyed before the session it refers to, even if
    // TearDown has not reset it.
    std::unique_ptr<SessionScope> scope_;
};

using RangeKinds = ::testing::Types<SellOutKind, OtherInKind, TransferKind, StocktakeKind, RequisitionKind,
                                    OpeningStockKind, OpeningReceiptKind, MaterialReceiptKind, CostingReceiptKind,
                                    ReceiptNoticeKind, ReturnNoticeKind>;
TYPED_TEST_SUITE(DbOperatorWarehouseRange, RangeKinds);

// A stored document of a warehouse outside the operator's range is not in
// his list, and every action on it, and a new document into that
// warehouse, is refused as the warehouse field refuses the warehouse and
// changes nothing; the operator who may use it lists it and takes it
// through every action.
TYPED_TEST(DbOperatorWarehouseRange, EveryActionRefusesADocumentOutsideTheOperatorsWarehouses)
{
    // Made by the fixture's operator before either loop. The same document serves all the actions,
    // so its id must stay valid up to the last delete.
    const long long id = this->stored();
    ASSERT_GT(id, 0);
    // Where the kind names its list's read, the list shows what the actions take.
    if constexpr (requires(TypeParam &k) { k.listed(); }) {
        // The two notice kinds declare no listed(), so for them this branch is discarded at
        // compile time and listedFor(), which would not compile, is never instantiated.
        EXPECT_FALSE(this->listedFor(QStringLiteral("005")).contains(QString::number(id)));
        // The counterpart to the line above: a list that came back empty for everybody would pass
        // the first check but fails here.
        EXPECT_TRUE(this->listedFor(QStringLiteral("001")).contains(QString::number(id)));
    }
    // The outsider goes first, while the document is still as stored. That also fixes the order of
    // checks in the stores: "unaudit" is asked of a document that is not audited and "undo" of a
    // stocktake that is not posted, yet the answer must be the warehouse refusal and not one about
    // the state.
    for (const Action &a : this->actions()) {
        // Taken again before each action, so a change is reported under the name of the action
        // that made it and not under the ones after it.
        const QString before = this->state();
        const BillOutcome o = a.act(QStringLiteral("005"), id);
        EXPECT_FALSE(o) << a.name;
        EXPECT_EQ(o.message, kOutside) << a.name;
        EXPECT_EQ(this->state(), before) << a.name;
    }
    // Shows that the refusals above were about the warehouse: the same actions succeed for 001.
    // Each builds on the one before, so after one failure the later ones may fail with it.
    for (const Action &a : this->actions()) {
        if (a.outsiderOnly)
            continue;
        const BillOutcome o = a.act(QStringLiteral("001"), id);
        EXPECT_TRUE(o) << a.name << ": " << o.message.toStdString();
    }
}
