/*
 * Drives the two invoice lists against the database: querying, colouring, opening, deleting and
 * starting from the desktop. The fixture saves one invoice of each kind and registers recording
 * windows under the four invoice form names, so a test can read which form a list opened and with
 * what parameters. A test sends its conditions through query(), which loads a list, resets its
 * query dialog and runs the query, and then reads the grid back as text. Modal dialogs and message
 * boxes are answered by handlers or answers queued beforehand, so these must be set before the
 * action that raises them.
 */
#include "sales/invoices/InvoiceFixture.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "sales/invoices/InvoiceList.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

// An invoice window as the lists see it: it records how it was opened.
class FakeInvoiceWindow : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    // One entry is added per opening, so back() is the latest one even when the same window is
    // opened again.
    std::vector<DocumentOpen> opens;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    DocumentResult windowResult() const override { return {}; }
};

const char *const kInvoiceForms[] = {"Xs_I_InvoiceBill", "Xs_I_RedInvoice", "Xs_I_UseInvoice", "Xs_I_UseRedInvoice"};

} // namespace

// One invoice of each kind (quantity 5 at 23.4 in USD at 7, a discount of 3
// on the special ones), listed through the real lists and dialogs with the
// invoice windows replaced.
class DbInvoiceList : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        // The session has a connection of its own beside the fixture's conn(). Both use the same
        // parameters, so the lists find what the tests save.
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        // This setting is what makes a quantity of 5 show as 5.00 in the grid.
        session_.params.Int_QuantityDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
        registerInvoiceListWindows(registry_);
        // The lists open invoice windows by these names. With the recording window behind each
        // name, no real invoice window is needed.
        for (const char *form : kInvoiceForms)
            registry_.registerKind(QString::fromLatin1(form), [] { return new FakeInvoiceWindow; });
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET TaxCode = '44030' WHERE CusCode = 'C001'"));
        // The order fixes the positions in ids_: 0 ordinary, 1 red ordinary, 2 special, 3 red
        // special. The tests pick invoices by these positions.
        const InvoiceKind *kinds[] = {&ordinaryInvoice(), &redOrdinaryInvoice(), &specialInvoice(), &redSpecialInvoice()};
        for (const InvoiceKind *k : kinds) {
            InvoiceDraft d = typedInvoice(QString(), k->invoiceType ? "3" : "0");
            const BillOutcome o = InvoiceStore(conn(), *k, deliveryContext()).save(d);
            EXPECT_TRUE(o) << o.message.toStdString();
            ids_.append(d.id);
        }
    }
    void TearDown() override
    {
        // The list goes first, while the registry, the session and its connection still stand.
        // Windows still alive are released next, and the connection is closed only after the
        // session scope has ended.
        list_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        scope_.reset();
        session_.env.DataConnect().close();
        InvoiceDbTest::TearDown();
    }

    // The list of the kind queried with the dialog's entries (both dates
    // empty unless set).
    InvoiceList &query(std::unique_ptr<InvoiceList> list, const std::function<void(QueryDialog &)> &entries = {})
    {
        // The assignment destroys the list of the previous query, so a reference returned by
        // query() holds only until the next call.
        list_ = std::move(list);
        list_->loadWindow();
        QueryDialog *d = list_->queryDialog();
        EXPECT_NE(d, nullptr);
        // The dialog outlives the list: every entry back to its blank state.
        for (int i = InvoiceListQuery::DateFrom; i <= InvoiceListQuery::Area; ++i)
            d->field(i)->clearValue();
        // These two options leave audit state and colour open: with them the ordinary list shows
        // both its rows. The entries run afterwards, so a case can check another option in their
        // place.
        d->Opt_Check[0]->setChecked(true);
        d->Opt_Check[3]->setChecked(true);
        if (entries)
            entries(*d);
        list_->runQuery(0);
        return *list_;
    }
    QStringList column(const QString &key)
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        // The id sits in column 0 and is reached by position; the other keys are looked up in the
        // grid layout. The loop starts behind the fixed rows, so headings never count as results.
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c).trimmed();
        return out;
    }
    QStringList colours()
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        // The text colour of a row's last cell stands for the whole row. Only pure red counts as
        // red; another colour gives "-".
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << (g.CellForeColor(r, g.Cols() - 1) == QColor(255, 0, 0) ? QStringLiteral("red") : QStringLiteral("-"));
        return out;
    }
    void selectRowOf(long long id)
    {
        // The search runs over column 0, where the id is, so it does not depend on the order of
        // the rows.
        const int row = list_->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }
    FakeInvoiceWindow *window(const char *form)
    {
        return registry_.existing<FakeInvoiceWindow>(QString::fromLatin1(form));
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<InvoiceList> list_;
    QVector<long long> ids_; // 1404, 1405, 1406, 1407
};

TEST_F(DbInvoiceList, EachListShowsItsTypeRedRowsRedAndOpensEachInvoiceInItsOwnWindow)
{
    // The red quantity differs by list: -5 among the ordinary invoices but 5 among the special
    // ones. The money is the same in both, 5 x 23.4 x 7 = 819, without a sign.
    const struct {
        bool special;
        QStringList numbers, quantities, taxCodes;
        const char *blueForm, *redForm;
    } lists[] = {
        {false, {"PTF", "HPF"}, {"5", "-5"}, {}, "Xs_I_InvoiceBill", "Xs_I_RedInvoice"},
        {true, {"ZYF", "HZF"}, {"5", "5"}, {"44030", "44030"}, "Xs_I_UseInvoice", "Xs_I_UseRedInvoice"},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.special ? "special" : "ordinary");
        InvoiceList &list = query(l.special ? std::unique_ptr<InvoiceList>(new Xs_I_UseInvoicelist)
                                            : std::unique_ptr<InvoiceList>(new Xs_I_InvoiceList));
        const QStringList numbers = column(QStringLiteral("002"));
        ASSERT_EQ(numbers.size(), 2);
        EXPECT_TRUE(numbers.at(0).startsWith(l.numbers.at(0)) && numbers.at(1).startsWith(l.numbers.at(1)))
            << numbers.join(u',').toStdString();
        EXPECT_EQ(column(QStringLiteral("011")), l.quantities);
        // Shown with the account set's quantity decimals.
        const Grid &g = *list_->CxbbGrid;
        const int quantityCol = list_->gridLayout().ColOf(u"011");
        // TextMatrix gives the plain 5 compared above, TextDisplay the formatted 5.00 that the
        // user sees, so both are read.
        QStringList shown;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            shown << g.TextDisplay(r, quantityCol).trimmed();
        EXPECT_EQ(shown, QStringList({l.quantities.at(0) + ".00", l.quantities.at(1) + ".00"}));
        // Money shows positive on red rows too.
        EXPECT_EQ(column(QStringLiteral("013")), QStringList({"819", "819"}));
        // The discount of 3 shows in local money, 3 x 7 = 21. Ordinary invoices were saved without
        // one and must show a blank cell, not 0.
        EXPECT_EQ(column(QStringLiteral("020")), l.special ? QStringList({"21", "21"}) : QStringList({"", ""}));
        if (l.special) {
            EXPECT_EQ(column(QStringLiteral("021")), l.taxCodes);
        }
        EXPECT_EQ(colours(), QStringList({"-", "red"}));
        EXPECT_EQ(list.Label1->text(), QStringLiteral("红票"));
        EXPECT_EQ(list.Lab_Color->palette().color(QPalette::Window), QColor(255, 0, 0));

        const long long blue = ids_.at(l.special ? 2 : 0), red = ids_.at(l.special ? 3 : 1);
        for (const auto &[id, form] : {std::pair{blue, l.blueForm}, std::pair{red, l.redForm}}) {
            selectRowOf(id);
            // The invoice window opens as a modal dialog, so its answer has to be in place before
            // the action is triggered.
            ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
            list.action(QStringLiteral("Bill"))->trigger();
            ASSERT_NE(window(form), nullptr) << form;
            const DocumentOpen open = window(form)->opens.back();
            EXPECT_EQ(open.Str_CallParam, OpenMode::FromList);
            EXPECT_EQ(open.Lng_OpenBillID, id);
            // The window navigates over the list's invoices of the same colour.
            RecordSet nav = conn().query(QStringLiteral("SELECT DISTINCT InvoiceBillMainID FROM Xs_V_InvoiceBill a") +
                                             open.Str_PassQueryCondi.sql,
                                         open.Str_PassQueryCondi.args);
            // The passed condition continues a statement that names the view a, so it works only
            // behind that alias. One row proves that the invoice of the other colour is left out.
            EXPECT_EQ(nav.recordCount(), 1);
            EXPECT_EQ(nav.toInt64(u"InvoiceBillMainID"), id);
        }
        // 新增 starts a red invoice of the list's type.
        ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
        list.action(QStringLiteral("xz"))->trigger();
        EXPECT_EQ(window(l.redForm)->opens.back().Str_CallParam, OpenMode::New);
    }
}

TEST_F(DbInvoiceList, ConditionsAreBoundColourAndAuditFilterAndTypedQuotesMatchLiterally)
{
    // One of the two ordinary invoices has to be audited for the audit filter to tell them apart.
    ASSERT_TRUE(InvoicePosting(conn(), redOrdinaryInvoice(), deliveryContext()).audit(ids_.at(1)));
    // Both invoices are dated 2024-04-15, so a range from that day to that day shows that both
    // ends are included, and a start one day later finds nothing. The customer C001 is found
    // either way, chosen with a name and a code or typed as a bare code. The last two texts would
    // match rows if the quote closed a literal or the percent sign acted as a wildcard; taken
    // literally they match none.
    const struct {
        const char *name;
        std::function<void(QueryDialog &)> entries;
        int rows;
    } cases[] = {
        {"every ordinary line", {}, 2},
        {"the red ones", [](QueryDialog &d) { d.Opt_Check[5]->setChecked(true); }, 1},
        {"the blue ones", [](QueryDialog &d) { d.Opt_Check[4]->setChecked(true); }, 1},
        {"the audited ones", [](QueryDialog &d) { d.Opt_Check[2]->setChecked(true); }, 1},
        {"a date range around them",
         [](QueryDialog &d) {
             d.field(InvoiceListQuery::DateFrom)->setValue(QStringLiteral("2024-04-15"));
             d.field(InvoiceListQuery::DateTo)->setValue(QStringLiteral("2024-04-15"));
         },
         2},
        {"a later start date",
         [](QueryDialog &d) { d.field(InvoiceListQuery::DateFrom)->setValue(QStringLiteral("2024-04-16")); }, 0},
        {"a customer chosen in a lookup",
         [](QueryDialog &d) { d.field(InvoiceListQuery::Customer)->setValue(QStringLiteral("深圳华强电子"), QStringLiteral("C001")); },
         2},
        {"a customer code typed without a lookup",
         [](QueryDialog &d) { d.field(InvoiceListQuery::Customer)->setValue(QStringLiteral("C001")); }, 2},
        {"another customer", [](QueryDialog &d) { d.field(InvoiceListQuery::Customer)->setValue(QStringLiteral("C002")); }, 0},
        {"a typed quote and percent",
         [](QueryDialog &d) { d.field(InvoiceListQuery::InvoiceCode)->setValue(QStringLiteral("PTF' OR '%'='%")); }, 0},
        {"a goods code with a wildcard",
         [](QueryDialog &d) { d.field(InvoiceListQuery::WareCode)->setValue(QStringLiteral("M00%")); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        query(std::unique_ptr<InvoiceList>(new Xs_I_InvoiceList), c.entries);
        EXPECT_EQ(column(QStringLiteral("id")).size(), c.rows);
        // A query without hits is silent as well: the cases with 0 rows must not raise a message.
        EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    }
}

TEST_F(DbInvoiceList, ADeleteRacingAnAuditIsRefusedAndAnUnauditedOneGoesWithItsRows)
{
    InvoiceList &list = query(std::unique_ptr<InvoiceList>(new Xs_I_InvoiceList));
    // Audited by another workstation after the list was filled.
    selectRowOf(ids_.at(0));
    // The grid is not filled again after this, so the deletion has to learn of the audit from the
    // database and not from the selected row.
    ASSERT_TRUE(InvoicePosting(conn(), ordinaryInvoice(), deliveryContext()).audit(ids_.at(0)));
    // Two boxes follow, the question and then the refusal, and each takes one answer. The deletion
    // further down succeeds and needs only the first.
    ui->answer(ResultOk).answer(ResultOk);
    list.DeleteSelectedBill();
    EXPECT_EQ(ui->texts(), QStringList({"请确认是否删除当前发票?", "该发票已审核确认,不能删除!"}));
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID = ?"), {ids_.at(0)}), 1);

    // The red one is not audited: it goes, with its rows.
    selectRowOf(ids_.at(1));
    ui->answer(ResultOk);
    list.DeleteSelectedBill();
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceBillMainID = ?"), {ids_.at(1)}), 0);
    // No new query is run here: the deletion itself has to bring the grid up to date.
    EXPECT_EQ(column(QStringLiteral("id")), QStringList({QString::number(ids_.at(0))}));
}

// From the desktop: each list shows modeless, then its own query dialog
// (one field group, two instances); OK fills the list.
TEST_F(DbInvoiceList, TheDesktopOpensEachListWithItsOwnDialog)
{
    const struct {
        const char *code, *dialog, *caption;
        const char *first;
    } lists[] = {
        {"Xs_I_InvoiceList", "Xs_Icx_InvoiceList", "普通发票查询条件", "PTF"},
        {"Xs_I_UseInvoicelist", "Xs_Icx_UseInvoicelist", "普通专用发票查询条件", "ZYF"},
    };
    QVector<QDialog *> dialogs;
    for (const auto &l : lists) {
        SCOPED_TRACE(l.code);
        ui->onDialog([&dialogs, l](QDialog &d) {
            // The cast to a reference throws if a dialog of another type turns up. The start date
            // expected below is the business date that SetUp gave the session.
            auto &q = dynamic_cast<InvoiceListQuery &>(d);
            EXPECT_EQ(q.objectName(), QString::fromLatin1(l.dialog));
            EXPECT_EQ(q.windowTitle(), QString::fromUtf8(l.caption));
            EXPECT_EQ(q.text(InvoiceListQuery::DateFrom), QStringLiteral("2024-04-15"));
            dialogs.append(&q);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(l.code)), DispatchOutcome::Done);
        auto *list = registry_.existing<InvoiceList>(QString::fromLatin1(l.code));
        ASSERT_NE(list, nullptr);
        // The event loop must run until Timer1 has stopped; only then are the rows counted.
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Timer1->isActive(); }));
        const Grid &g = *list->CxbbGrid;
        ASSERT_EQ(g.Rows() - g.FixedRows(), 2);
        EXPECT_TRUE(g.TextMatrix(g.FixedRows(), list->gridLayout().ColOf(u"002")).startsWith(QString::fromLatin1(l.first)));
    }
    ASSERT_EQ(dialogs.size(), 2);
    // The field group is shared but the dialogs are not: entries made for one list must not appear
    // in the other.
    EXPECT_NE(dialogs.at(0), dialogs.at(1));
}
