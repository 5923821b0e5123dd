/*
 * Drives the purchase invoice lists, their shared query dialog and the deletes and openings
 * started from a list, against the test database. SetUp saves six invoices under known ids; a list
 * is then opened by its code through the Dispatcher, with a handler queued on `ui` playing the
 * operator in the dialog. Handlers and answers have to be queued before the call that shows the
 * window, because that call returns after the window is done. Loading runs through Timer1, so a
 * test waits for it to stop before reading grid columns. Results are checked in three places: the
 * grid, the texts told to the operator and the stored rows.
 */
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "db/RecordSet.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceList.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "support/Waiting.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <mutex>
#include <set>

using namespace ly;

namespace {

// Stands for the invoice window: keeps what it was opened with and tells
// that it changed something.
class InvoiceBillStandIn final : public QDialog,
                                 public ParameterizedWindow<InvoiceBillParams>,
                                 public ResultWindow<DocumentResult> {
public:
    // Static, because the registry creates the window and the test never holds it. It outlives
    // each window and each test, so a test clears it before relying on its size.
    static inline std::vector<InvoiceBillParams> opened;
    // Appends instead of overwriting, so an empty vector proves that no window was opened.
    void setWindowParams(const InvoiceBillParams &p) override { opened.push_back(p); }
    // Reports a change every time, which makes the list ask whether to refresh after the window
    // closes. A test opening an invoice therefore queues one more answer for that question.
    DocumentResult windowResult() const override { return {true}; }
};

} // namespace

// Invoices of every kind on the invoice fixture: A ordinary (P001, P002),
// B red ordinary, C VAT (audited), D opening ordinary (P001, P002), E
// opening VAT, F ordinary numbered "10%A" and settled; the lists and their
// dialog from the desktop, the session's connection waiting briefly for locks.
class DbPurchaseInvoiceList : public PurchaseInvoiceDbTest {
protected:
    // The invoices are written over conn() before the session and its windows exist. The lists
    // later work on the session's own connection, so the two act like separate users of one
    // database.
    void SetUp() override
    {
        PurchaseInvoiceDbTest::SetUp();
        const QStringList two{QStringLiteral("P001"), QStringLiteral("P002")};
        // The first argument is the stored kind. Kind 5, red ordinary, has no list of its own and
        // appears in list 3 beside kind 3.
        a = save(3, two);
        b = save(5);
        c = save(4);
        d = save(1, two);
        e = save(2);
        f = save(3);
        // The literal % in the number lets the tests tell a typed % from a wildcard. BanlanceDate
        // is what makes f count as settled, both for the filter and for the refusal to delete.
        conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET InvoiceNum = ?, BanlanceDate = ? WHERE InvoiceMainID = ?"),
                       {QStringLiteral("10%A"), QDate(2024, 4, 30), f});
        const BillOutcome o = PurchaseInvoiceActions(conn(), invoiceContext()).audit(c, QStringLiteral("Cg_zfpinput_check"));
        // A failure here ends SetUp early and the test body is skipped, but TearDown still runs
        // with both scopes null, which reset() accepts.
        ASSERT_TRUE(o) << o.message.toStdString();

        ConnectionParams p = params();
        // In ADeleteRacingAnAudit the audit holds its lock in the same thread that runs the
        // delete, so nothing but this timeout can end the delete's wait.
        p.lockTimeoutMs = 200;
        session_.env.DataConnect().open(p);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPurchaseInvoiceListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // The lists close first, while the registry and the session they use are still installed.
        // list() gives null for a kind that was not opened.
        for (int k = 1; k <= 4; ++k)
            if (auto *l = list(k))
                l->close();
        registryScope_.reset();
        // Windows that closing left alive are released before the session goes and its connection
        // closes.
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        PurchaseInvoiceDbTest::TearDown();
    }

    // Gives the new invoice's id. Each material becomes one line, so two materials make an invoice
    // that takes two rows in a list.
    long long save(int kind, const QStringList &materials = {QStringLiteral("P001")})
    {
        PurchaseInvoiceDraft draft = invoice(kind, materials);
        return saveInvoice(draft);
    }
    // Null when the list is not open. The kind has to be 1 to 4: purchaseInvoiceListKind(5) is
    // null and would be dereferenced here, so the stored kind of a red invoice must not be passed.
    PurchaseInvoiceList *list(int kind)
    {
        return registry_.existing<PurchaseInvoiceList>(QStringView(purchaseInvoiceListKind(kind)->name).toString());
    }
    Cg_InvoiceQuery *dialog() { return registry_.existing<Cg_InvoiceQuery>(QStringLiteral("Cg_InvoiceQuery")); }
    // The desktop's entry of a list; `fill` sets the dialog before its OK.
    PurchaseInvoiceList *open(const char *code, int kind, const std::function<void(Cg_InvoiceQuery &)> &fill = {})
    {
        // Queued before the dispatch, since the dialog runs inside it. `fill` is captured by
        // value, so the handler does not depend on the lifetime of the caller's argument.
        ui->onDialog([fill](QDialog &dlg) {
            // The cast to a reference throws std::bad_cast if some other dialog turns up, instead
            // of going on with a null pointer.
            auto &q = dynamic_cast<Cg_InvoiceQuery &>(dlg);
            if (fill)
                fill(q);
            // click() runs the connected slots before it returns, so result() on the next line
            // already reflects the OK.
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        PurchaseInvoiceList *l = list(kind);
        EXPECT_TRUE(l);
        if (l) {
            // An accepted OK leaves Timer1 running and the rows arrive with it. Waiting here lets
            // callers read the grid at once; they still have to check the returned pointer for
            // null.
            EXPECT_TRUE(QTest::qWaitFor([l] { return !l->Timer1->isActive(); }));
        }
        return l;
    }
    // Gives one entry per data row, that is per invoice line, so a two-line invoice repeats its
    // id. The keys id, kind and no are fixed columns; any other key is looked up in the list's
    // layout.
    QStringList column(PurchaseInvoiceList *l, const QString &key)
    {
        QStringList out;
        const Grid &g = *l->CxbbGrid;
        const int col = key == u"id" ? 0 : key == u"kind" ? 2 : key == u"no" ? 3 : l->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, col);
        return out;
    }
    // Runs the filter without any window, to test the SQL condition by itself. It starts from an
    // empty snapshot and not from defaults(), whose two invoice dates would already narrow the
    // result.
    std::set<long long> listed(int kind, const std::function<void(InvoiceQuerySnapshot &)> &change)
    {
        InvoiceQuerySnapshot s;
        change(s);
        const QueryCondition w = InvoiceListFilter::build(*purchaseInvoiceListKind(kind), s, conn().dialect());
        // The condition is appended directly after the alias, so it has to bring its own WHERE.
        // The view has a row per invoice line, hence the DISTINCT.
        const RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT a.InvoiceMainID FROM Cg_V_InvoiceBill a") + w.sql, w.args);
        std::set<long long> ids;
        for (int r = 0; r < rs.recordCount(); ++r)
            ids.insert(rs.toInt64(r, 0));
        return ids;
    }
    // Moves to the first row whose column 0 holds the id. A failed ASSERT leaves only this helper,
    // not the calling test, and the grid then keeps its former row.
    void select(PurchaseInvoiceList *l, long long id)
    {
        const int row = l->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        l->CxbbGrid->setRow(row);
    }
    // Asks the table over conn(), so the answer does not depend on what a list still shows.
    bool exists(long long id)
    {
        return value(QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).isValid();
    }

    long long a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    // The session and the registry are declared before their scopes. Members are destroyed in
    // reverse order, so a scope still set at the end goes before the object it refers to.
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

// Each case changes one field of an empty snapshot and names the ids expected. The lone % shows
// the escaping best: as a wildcard it would give a, b and f, taken literally it gives f, numbered
// "10%A".
TEST_F(DbPurchaseInvoiceList, TheFiltersOfTheDialog)
{
    using S = InvoiceQuerySnapshot;
    using Change = std::function<void(S &)>;
    // A lookup field has a shown text and a tag. The material case types "x" but tags P002 and
    // still finds a, so there the tag decides and not the text.
    const auto text = [](int field, const char *t, const char *tag = "") {
        return Change([=](S &s) {
            s.texts[size_t(field)] = QString::fromUtf8(t);
            s.tags[size_t(field)] = QString::fromUtf8(tag);
        });
    };
    // Option 0 sets no condition. In the Colour group 1 is blue and 2 is red; for Audit and
    // Settled 1 means yes and 2 means no.
    const auto option = [](int group, int o) { return Change([=](S &s) { s.options[size_t(group)] = o; }); };
    const struct {
        const char *name;
        int kind;
        Change change;
        std::set<long long> expected;
    } cases[] = {
        {"ordinary lists blue and red, no VAT or opening", 3, [](S &) {}, {a, b, f}},
        {"VAT", 4, [](S &) {}, {c}},
        {"opening ordinary", 1, [](S &) {}, {d}},
        {"opening VAT", 2, [](S &) {}, {e}},
        {"blue", 3, option(S::Colour, 1), {a, f}},
        {"red", 3, option(S::Colour, 2), {b}},
        {"audited", 4, option(S::Audit, 1), {c}},
        {"not audited", 4, option(S::Audit, 2), {}},
        {"settled", 3, option(S::Settled, 1), {f}},
        {"not settled", 3, option(S::Settled, 2), {a, b}},
        {"a typed % matches only itself", 3, text(S::InvoiceNum, "0%A"), {f}},
        {"a lone %", 3, text(S::InvoiceNum, "%"), {f}},
        {"a year of letters compares with 0", 3, text(S::Year, "abc"), {}},
        {"the year", 3, text(S::Year, "2024"), {a, b, f}},
        {"the month", 3, text(S::Month, "5"), {}},
        {"from a later date", 3, text(S::DateFrom, "2024-04-16"), {}},
        {"to the invoices' date", 3, text(S::DateTo, "2024/4/15"), {a, b, f}},
        {"a material by its code", 3, text(S::Material, "x", "P002"), {a}},
        {"supplier name contains", 3, text(S::Supplier, "艾睿"), {a, b, f}},
        {"supplier code contains", 3, text(S::Supplier, "S00"), {a, b, f}},
        {"an order tag that is no id", 3, text(S::Order, "x", "abc"), {}},
        {"a department", 3, text(S::Department, "x", "9"), {}},
    };
    // EXPECT keeps the loop going after a failure, and the case name tells which filter was wrong.
    for (const auto &cs : cases)
        EXPECT_EQ(listed(cs.kind, cs.change), cs.expected) << cs.name;
}

// Runs two lists side by side over the one shared dialog, so that conditions leaking from one kind
// to the other would show in the rows or in the fields.
TEST_F(DbPurchaseInvoiceList, TheListsShowTheirKindsRowsAndTheDialogRemembersPerKind)
{
    // The ordinary list: red lines negated back to what was typed, in red.
    PurchaseInvoiceList *pt = open("Cg_pfplist", 3, [](Cg_InvoiceQuery &q) {
        q.LrText[InvoiceQuerySnapshot::InvoiceNum]->setValue(QString());
    });
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->windowTitle(), QStringLiteral("普通发票列表"));
    const QString sa = QString::number(a), sb = QString::number(b), sf = QString::number(f);
    // One row per line: a has two materials and comes twice, b and f have one each. The later
    // column checks rely on this order of four rows.
    EXPECT_EQ(column(pt, QStringLiteral("id")), (QStringList{sa, sa, sb, sf}));
    // 0 marks a blue row and 1 a red one, so the third row is b.
    EXPECT_EQ(column(pt, QStringLiteral("kind")), (QStringList{"0", "0", "1", "0"}));
    EXPECT_EQ(column(pt, QStringLiteral("025")), QStringList(4, QStringLiteral("4")));
    EXPECT_EQ(column(pt, QStringLiteral("027")), QStringList(4, QStringLiteral("42")));
    EXPECT_EQ(column(pt, QStringLiteral("019")), (QStringList{"", "", "", "2024-04-30"}));
    EXPECT_EQ(column(pt, QStringLiteral("021")), (QStringList{"P001", "P002", "P001", "P001"}));
    const int begin = pt->gridLayout().Settings.BeginCol;
    const Grid &g = *pt->CxbbGrid;
    // Two rows below the first data row is b's row, after the two rows of a.
    EXPECT_EQ(g.CellForeColor(g.FixedRows() + 2, begin), QColor(255, 0, 0));
    EXPECT_NE(g.CellForeColor(g.FixedRows(), begin), QColor(255, 0, 0));

    // Conditions confirmed for the ordinary list come back after another kind.
    ui->onDialog([](QDialog &dlg) {
        auto &q = dynamic_cast<Cg_InvoiceQuery &>(dlg);
        q.LrText[InvoiceQuerySnapshot::InvoiceNum]->setValue(QStringLiteral("10%"));
        q.QdCommand->click();
        return q.result();
    });
    // The number "10%" is taken literally and leaves f alone, as its number "10%A" contains it.
    pt->ShowQueryDialog();
    EXPECT_TRUE(QTest::qWaitFor([pt] { return !pt->Timer1->isActive(); }));
    EXPECT_EQ(column(pt, QStringLiteral("id")), QStringList{sf});

    // The opening ordinary list: no sign, its invoices numbered in column 3,
    // its dialog the defaults of its kind.
    QString numberShown = QStringLiteral("?");
    // numberShown starts as "?", so finding it empty afterwards proves both that this handler ran
    // and that the "10%" of kind 3 did not carry over.
    PurchaseInvoiceList *qc = open("Cg_spinvoicelist", 1, [&](Cg_InvoiceQuery &q) {
        numberShown = q.LrText[InvoiceQuerySnapshot::InvoiceNum]->text();
        EXPECT_EQ(q.LrText[InvoiceQuerySnapshot::DateFrom]->text(), QStringLiteral("2024-04-15"));
    });
    ASSERT_TRUE(qc);
    EXPECT_EQ(numberShown, QString());
    // Both lines of d carry the same invoice number.
    EXPECT_EQ(column(qc, QStringLiteral("no")), (QStringList{"1", "1"}));
    EXPECT_EQ(column(qc, QStringLiteral("025")), QStringList(2, QStringLiteral("4")));

    ui->onDialog([&](QDialog &dlg) {
        auto &q = dynamic_cast<Cg_InvoiceQuery &>(dlg);
        numberShown = q.LrText[InvoiceQuerySnapshot::InvoiceNum]->text();
        // Cancelling confirms nothing, so kind 3 keeps the "10%" from its last OK.
        q.QxCommand->click();
        return q.result();
    });
    pt->ShowQueryDialog();
    EXPECT_EQ(numberShown, QStringLiteral("10%"));

    // Closing the ordinary list forgets its kind but keeps the dialog for
    // the open list; closing the last list unloads it.
    pt->close();
    // Posted events are delivered first, so that whatever the close left to the event loop has
    // happened before the dialog is looked up.
    deliverPosted();
    // An ASSERT, because the next lines dereference the dialog.
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->memory().remembered(3));
    EXPECT_TRUE(dialog()->memory().remembered(1));
    qc->close();
    deliverPosted();
    EXPECT_FALSE(dialog());
}

// Each delete is run on a row that was loaded before the stored invoice changed or that says
// nothing of the obstacle, so a refusal has to come from the stored data and not from the grid.
TEST_F(DbPurchaseInvoiceList, DeleteAsksTheStoredKindsRightAndTellsWhatStopsIt)
{
    PurchaseInvoiceList *pt = open("Cg_pfplist", 3);
    ASSERT_TRUE(pt);

    // The audited check before the question is answered, then the store's.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ChalkitupMan = ? WHERE InvoiceMainID = ?"),
                   {QStringLiteral("会计"), b});
    select(pt, f);
    // Two answers per attempt: one for the confirming question, one for the refusal that follows
    // it.
    ui->answer(ResultOk).answer(ResultOk);
    pt->DeleteSelectedBill();
    select(pt, b);
    ui->answer(ResultOk).answer(ResultOk);
    pt->DeleteSelectedBill();
    const QStringList told = ui->texts();
    // The last four texts are two pairs of question and refusal, first for the settled f, then for
    // b with its ChalkitupMan set.
    EXPECT_EQ(told.mid(told.size() - 4),
              (QStringList{"请确认是否删除当前发票?", "该单据已结算,不能删除!", "请确认是否删除当前发票?", "该单据已记帐,不能删除!"}));

    // Deleted by another user meanwhile: told so, its rows go.
    {
        // The block closes the second connection before the list tries its own delete. The grid
        // still shows a at that point.
        auto other = openSecond();
        PurchaseInvoiceStore(*other, invoiceContext()).remove(a);
    }
    select(pt, a);
    ui->answer(ResultOk).answer(ResultOk);
    pt->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此发票已被其他用户删除!"));
    EXPECT_FALSE(column(pt, QStringLiteral("id")).contains(QString::number(a)));

    // An operator with the blue right only: the red invoice's right is asked
    // whatever colour its row shows.
    grantRights(QStringLiteral("002"), {QStringLiteral("Cg_pfpinput_edit")});
    session_.ctx.Str_OperatorCode = QStringLiteral("002");
    // Clears the earlier obstacle, so the operator's missing right is the one thing left that can
    // stop the delete.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ChalkitupMan = '' WHERE InvoiceMainID = ?"), {b});
    select(pt, b);
    Grid &g = *pt->CxbbGrid;
    // Painting the row black makes b look blue. A check going by the row's colour would ask for
    // the blue right, which operator 002 has, and let the delete go on.
    for (int col = 1; col < g.Cols(); ++col)
        g.setCellForeColor(g.Row(), col, QColor(0, 0, 0));
    const int before = int(ui->texts().size());
    ui->answer(ResultOk);
    pt->DeleteSelectedBill();
    // Exactly one new text, and not the question: the right is checked before the operator is
    // asked to confirm.
    ASSERT_EQ(ui->texts().size(), before + 1);
    EXPECT_NE(ui->texts().last(), QStringLiteral("请确认是否删除当前发票?"));
    EXPECT_TRUE(exists(b));
}

// Once the purchase opening is closed the list deletes no opening invoice,
// of either kind: told in the opening's words after the question, the
// invoice and its rows stay.
TEST_F(DbPurchaseInvoiceList, TheListDeletesNoOpeningInvoiceOnceTheOpeningIsClosed)
{
    // One setting closes the opening for both kinds, so it is set once before the loop.
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' "
                                  "AND ItemCode = 'Cg_StartAccount'"));
    for (const auto &[code, kind, id] : {std::tuple{"Cg_spinvoicelist", 1, d}, std::tuple{"Cg_szinvoicelist", 2, e}}) {
        SCOPED_TRACE(code);
        PurchaseInvoiceList *l = open(code, kind);
        ASSERT_TRUE(l);
        select(l, id);
        ui->answer(ResultOk).answer(ResultOk);
        l->DeleteSelectedBill();
        const QStringList told = ui->texts();
        EXPECT_EQ(told.mid(told.size() - 2), (QStringList{"请确认是否删除当前发票?", "期初发票已经结帐!"}));
        // Both the stored invoice and its grid row are checked, since a list could drop the row
        // although the delete was refused.
        EXPECT_TRUE(exists(id));
        EXPECT_TRUE(column(l, QStringLiteral("id")).contains(QString::number(id)));
    }
}

// A list's delete while another workstation audits the invoice: told busy
// while the audit holds the row, told audited once it committed; the invoice
// stays either way.
TEST_F(DbPurchaseInvoiceList, ADeleteRacingAnAudit)
{
    PurchaseInvoiceList *pt = open("Cg_pfplist", 3);
    ASSERT_TRUE(pt);
    {
        auto auditor = openSecond();
        // Declared after its connection, so the transaction ends before the connection is
        // destroyed, also when an ASSERT leaves the block early.
        Transaction audit(*auditor);
        // The uncommitted update holds the row. The count of 1 makes sure that a row was really
        // hit and there is a lock to run into.
        ASSERT_EQ(auditor->execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = ? WHERE InvoiceMainID = ?"),
                                   {QStringLiteral("李四"), a}),
                  1);
        select(pt, a);
        ui->answer(ResultOk).answer(ResultOk);
        pt->DeleteSelectedBill();
        EXPECT_EQ(ui->texts().last(), QStringLiteral("其他用户正在处理该单据,请稍后再试!"));
        audit.commit();
    }
    select(pt, a);
    ui->answer(ResultOk).answer(ResultOk);
    pt->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能删除!"));
    EXPECT_TRUE(exists(a));
    // Both lines of a are still listed, so neither refusal removed rows from the grid.
    EXPECT_EQ(column(pt, QStringLiteral("id")).count(QString::number(a)), 2);

    // Both at once on the store: exactly one wins, and the order's invoiced
    // totals agree with whichever it was.
    const long long order = auditedOrder();
    PurchaseInvoiceDraft fromOrder = invoiceFromOrder(3, order);
    const long long id = saveInvoice(fromOrder);
    std::vector<BillOutcome> out(2);
    std::mutex m;
    // Worker 0 deletes and worker 1 audits, so out[0] is always the delete's outcome. Exceptions
    // come back as texts and are checked before the outcomes are read.
    const QStringList thrown = runOnWorkstations(params(), 2, [&](Connection &cn, int w) {
        const BillOutcome o = w == 0 ? PurchaseInvoiceStore(cn, invoiceContext()).remove(id)
                                     : PurchaseInvoiceActions(cn, invoiceContext()).audit(id, QStringLiteral("Cg_pfpinput_check"));
        std::lock_guard l(m);
        out[size_t(w)] = o;
    });
    ASSERT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    // Two successes would mean an audited invoice was deleted, two failures that the workers
    // blocked each other.
    EXPECT_NE(bool(out[0]), bool(out[1]));
    if (out[0]) {
        EXPECT_FALSE(exists(id));
        // With the invoice gone the order's invoiced quantity is back at 0; if the audit won, the
        // invoice's 10 still count.
        EXPECT_EQ(invoicedQuantity(order), Decimal());
    } else {
        EXPECT_TRUE(exists(id));
        EXPECT_EQ(out[0].message, kInvoiceAuditedMessage);
        EXPECT_EQ(invoicedQuantity(order), Decimal(10));
    }
}

// A row opens as the kind its stored invoice is, over the list's condition;
// the opening VAT list's 新增 asks whether the purchase opening is closed.
TEST_F(DbPurchaseInvoiceList, OpeningAndNewTakeTheStoredKind)
{
    registry_.registerKind(Cg_InvoiceBillKind, [] { return new InvoiceBillStandIn; });
    // Entries from an earlier test would otherwise satisfy the checks on back().
    InvoiceBillStandIn::opened.clear();
    PurchaseInvoiceList *pt = open("Cg_pfplist", 3);
    ASSERT_TRUE(pt);
    // Taken before any invoice is opened, to compare with the condition each window receives.
    const QueryCondition shown = pt->queryCondition();
    const struct {
        long long id;
        int kind;
    } rows[] = {{a, 3}, {b, 5}};
    for (const auto &r : rows) {
        select(pt, r.id);
        ui->onDialog([](QDialog &) { return QDialog::Accepted; });
        // Declining the refresh leaves the rows as they are for the next turn of the loop.
        ui->answer(ResultCancel); // no refresh
        pt->OpenSelectedBill();
        ASSERT_FALSE(InvoiceBillStandIn::opened.empty());
        const InvoiceBillParams &p = InvoiceBillStandIn::opened.back();
        // For b this is 5 although the list is of kind 3, so the kind comes from the invoice and
        // not from the list.
        EXPECT_EQ(p.InvoiceType, r.kind);
        EXPECT_EQ(p.open.Str_CallParam, OpenMode::FromList);
        EXPECT_EQ(p.open.Lng_OpenBillID, r.id);
        EXPECT_EQ(p.open.Str_PassQueryCondi.sql, shown.sql);
        EXPECT_EQ(ui->texts().last(), QStringLiteral("发票发生变化,是否刷新发票列表?"));
    }

    PurchaseInvoiceList *qz = open("Cg_szinvoicelist", 2);
    ASSERT_TRUE(qz);
    InvoiceBillStandIn::opened.clear();
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' AND ItemCode = 'Cg_StartAccount'"));
    ui->answer(ResultOk);
    qz->OpenNewBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("期初发票已经结帐!"));
    // The refusal comes before the invoice window is created.
    EXPECT_TRUE(InvoiceBillStandIn::opened.empty());
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE SystemCode = 'Cg' AND ItemCode = 'Cg_StartAccount'"));
    ui->onDialog([](QDialog &) { return QDialog::Accepted; });
    ui->answer(ResultOk); // refresh: the opening VAT invoices
    qz->OpenNewBill();
    ASSERT_EQ(InvoiceBillStandIn::opened.size(), 1u);
    EXPECT_EQ(InvoiceBillStandIn::opened.back().InvoiceType, 2);
    EXPECT_EQ(InvoiceBillStandIn::opened.back().open.Str_CallParam, OpenMode::New);
    // There is no wait for Timer1 here: the refresh after a new invoice has to have filled the
    // grid when OpenNewBill returns.
    EXPECT_EQ(column(qz, QStringLiteral("id")), QStringList{QString::number(e)});

    // The dialog cancelled at the desktop, then a new invoice: the refresh
    // lists the kind's invoices.
    ui->onDialog([](QDialog &dlg) {
        dynamic_cast<Cg_InvoiceQuery &>(dlg).QxCommand->click();
        return QDialog::Rejected;
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_zfplist")), DispatchOutcome::Done);
    PurchaseInvoiceList *zy = list(4);
    ASSERT_TRUE(zy);
    // Cancelling still opens the list, with nothing but its heading rows.
    EXPECT_EQ(zy->CxbbGrid->Rows(), zy->CxbbGrid->FixedRows());
    ui->onDialog([](QDialog &) { return QDialog::Accepted; });
    ui->answer(ResultOk);
    zy->OpenNewBill();
    EXPECT_EQ(InvoiceBillStandIn::opened.back().InvoiceType, 4);
    EXPECT_EQ(column(zy, QStringLiteral("id")), QStringList{QString::number(c)});
}

// OK refuses a reversed date range before a month outside 1 to 12; the year
// is never checked; a refused OK starts no query.
TEST_F(DbPurchaseInvoiceList, TheDialogsChecksOnOk)
{
    // The first case breaks both rules, a reversed range and month 13, and expects the date
    // message, which fixes the order of the checks. A range with one end empty passes.
    const struct {
        const char *from, *to, *month, *year;
        const char *told; // "" passes
    } cases[] = {
        {"2024-06-30", "2024-06-01", "13", "", "查询发票日期范围应由小到大!"},
        {"2024-06-30", "", "", "", ""},
        {"", "2024-06-01", "", "", ""},
        {"2024-04-15", "2024-04-15", "0", "", "会计月份应该在1到12之间"},
        {"2024-04-15", "2024-04-15", "13", "", "会计月份应该在1到12之间"},
        {"2024-04-15", "2024-04-15", "abc", "", "会计月份应该在1到12之间"},
        {"2024-04-15", "2024-04-15", "12", "abc", ""},
        {"2024/4/1", "2024-04-15", "", "", ""},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.from) + "|" + cs.to + "|" + cs.month);
        bool hidden = false;
        const qsizetype before = ui->texts().size();
        ui->onDialog([&](QDialog &dlg) {
            auto &q = dynamic_cast<Cg_InvoiceQuery &>(dlg);
            // All four fields are set in every case, because the dialog keeps what the case before
            // typed.
            q.LrText[InvoiceQuerySnapshot::DateFrom]->setValue(QString::fromUtf8(cs.from));
            q.LrText[InvoiceQuerySnapshot::DateTo]->setValue(QString::fromUtf8(cs.to));
            q.LrText[InvoiceQuerySnapshot::Month]->setValue(QString::fromUtf8(cs.month));
            q.LrText[InvoiceQuerySnapshot::Year]->setValue(QString::fromUtf8(cs.year));
            // Queued inside the handler, as the message appears during the click; a passing case
            // must not leave an unused answer behind.
            if (*cs.told)
                ui->answer(ResultOk);
            q.QdCommand->click();
            // Read right after the click: an accepted OK has hidden the dialog by then, a refused
            // one leaves it open for correction.
            hidden = !q.isVisible();
            // Rejected is returned for accepted cases too, and Timer1 is still expected to run, so
            // the query is started by the OK and not by the dialog's return value.
            return QDialog::Rejected;
        });
        // The first case opens the list through the desktop; the later ones find it open and show
        // the dialog again from there.
        if (PurchaseInvoiceList *l = list(3))
            l->ShowQueryDialog();
        else
            Dispatcher().Zxxymk(QStringLiteral("Cg_pfplist"));
        PurchaseInvoiceList *l = list(3);
        ASSERT_TRUE(l);
        EXPECT_EQ(hidden, !*cs.told);
        // Checked before the wait below, which would let the timer run out and hide whether a
        // query was started.
        EXPECT_EQ(l->Timer1->isActive(), !*cs.told);
        EXPECT_TRUE(QTest::qWaitFor([l] { return !l->Timer1->isActive(); }));
        const QStringList told = ui->texts().mid(before);
        EXPECT_EQ(told, *cs.told ? QStringList{QString::fromUtf8(cs.told)} : QStringList{});
    }
    // The slashed date was rewritten before the range was compared.
    EXPECT_EQ(dialog()->LrText[InvoiceQuerySnapshot::DateFrom]->text(), QStringLiteral("2024-04-01"));
}
