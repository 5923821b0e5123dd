/*
 * Drives the purchase request window and its list against a test database, typing and clicking as
 * an operator does, then compares what the window shows with what was stored. A scripted responder
 * takes the place of the operator at message boxes and modal dialogs, so an answer or dialog
 * handler is queued before the action that needs it, and texts() keeps the messages told. The
 * window fixture prepares the session that the windows work in; the list fixture adds a window
 * registry, through which the dispatcher opens the list. Tear-down removes windows first, because
 * they work on the session and its connection.
 */
#include "purchasing/rfq/AskPriceFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "app/Dispatcher.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "purchasing/rfq/AskPriceWindow.h"
#include "support/DocumentLayoutCheck.h"
#include "support/ScriptedResponder.h"
#include "widgets/CodeLookupWindow.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// The request window on the request fixture with a logged-in session.
class DbAskPriceWindow : public AskPriceDbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as conn(), owner() and params() are used straight after
        // it.
        AskPriceDbTest::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        // This contact is tied to supplier S001 through mkcode and linkmanCode, which is what lets
        // 张三 pass the contact check for that supplier.
        conn().insertRow(QStringLiteral("Gy_linkman"), {{QStringLiteral("ID"), 1},
                                                        {QStringLiteral("mokuai"), 2},
                                                        {QStringLiteral("mkcode"), QStringLiteral("Gy_Supplier")},
                                                        {QStringLiteral("linkmanCode"), QStringLiteral("S001")},
                                                        {QStringLiteral("linkmanName1"), QStringLiteral("张三")},
                                                        {QStringLiteral("linkmanName"), QStringLiteral("张三")}});
        // The operator's code has to equal Str_OperatorCode below. The last value is a string of
        // 600 characters, each of them '1'.
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
        // The session has a connection of its own beside the fixture's; TearDown closes it again.
        session_.env.DataConnect().open(params());
        // A fixed business date keeps the results independent of the day the tests run. The list
        // test expects its query to start at this date.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        // The precisions are shared beyond this fixture, so the former ones are saved before being
        // replaced and TearDown puts them back. The new scales 4, 2 and 4 are the same figures as
        // the session parameters above.
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 4}, {16, 2}, {16, 4}});
        // The scope comes last, when the session is filled in and connected, because windows
        // opened afterwards work in it.
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // The window goes while the session scope, the connection and the responder still exist.
        // Closing the connection or ending the scope before it would leave a live window without
        // them.
        window_.reset();
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        AskPriceDbTest::TearDown();
    }

    // Declared before the scope and the window: members are destroyed in reverse order, so the
    // session outlives both even when they are still set at the end.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_AskPriceInput> window_;
    std::unique_ptr<ScriptedResponder> ui;
    NumberPrecisions saved_;
};

TEST_F(DbAskPriceWindow, ABuyerEntersAndSavesARequestWithItsContactCheckedAgainstTheSupplier)
{
    // A default DocumentOpen names no stored request, so the window starts on a new one.
    Cg_AskPriceInput &w = showNewWindow(window_, DocumentOpen{});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("采购询价单"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // The number shown before saving is kept, to be compared with the one in the save message.
    // Showing it stores nothing, as the count of zero below proves.
    const QString preview = w.headerText(AFieldNumber);
    EXPECT_TRUE(preview.startsWith(u"XJD"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")).toInt(), 0);
    EXPECT_FALSE(w.button(QStringLiteral("shsh")));
    expectLinesBelowHeader(w);

    // Moving on to the department is what runs the supplier's check; the field then shows the
    // supplier's name in place of the typed code.
    type(w, AFieldSupplier, QStringLiteral("S001"), AFieldDepartment);
    EXPECT_EQ(w.headerText(AFieldSupplier), QStringLiteral("艾睿电子"));
    // Another supplier's contact is refused; the supplier's own passes.
    ui->answer(ResultOk);
    // The text is set directly instead of being typed, so the field is marked unchecked before its
    // check is called by hand.
    w.LrText(AFieldContact)->setText(QStringLiteral("李四"));
    w.LrText(AFieldContact)->markUnchecked();
    EXPECT_FALSE(w.CheckHeaderField(AFieldContact));
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("此联系人不存在!"));
    w.LrText(AFieldContact)->setText(QStringLiteral("张三"));
    w.LrText(AFieldContact)->markUnchecked();
    EXPECT_TRUE(w.CheckHeaderField(AFieldContact));
    // Still one message: the accepted contact added none to the refusal before it.
    EXPECT_EQ(ui->texts().size(), 1);

    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("NE555DR")); // by its unique name
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P002"));
    // The cell drops the trailing zero, so 12.50 reads back as 12.5.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("12.50"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("12.5"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("3"));

    // The save ends with a message, whose answer must be waiting before the toolbar action runs.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + preview);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // The queries below look the stored rows up by this id, so the test stops here if saving gave
    // none.
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT lianxiren FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {id}).toString(),
              QStringLiteral("张三"));
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM Cg_AskPriceSub WHERE AskPriceMainID = ?"), {id})),
              Decimal::parse(u"12.5").value());
}

// Typed key by key in the grid: a minus reaches the price's own check, and a
// delivery date with slashes is written as yyyy-mm-dd.
TEST_F(DbAskPriceWindow, APriceTypedNegativeIsToldAndADateWithSlashesIsRewritten)
{
    Cg_AskPriceInput &w = showNewWindow(window_, DocumentOpen{});
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("NE555DR"));
    // Queued for the refusal that the Enter at the end of typeCell brings up.
    ui->answer(ResultOk);
    // typeCell sends the minus to the grid and only the 5 to the cell editor, so this also covers
    // a sign as the key that starts the edit.
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("-5"));
    // Asserted, not just expected, because last() must not be called on an empty list.
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单价不能小于零!"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("-5"));
    // The refused price stays in the cell as -5. The editors are put away before the next
    // typeCell, which sends its first key to the grid again.
    w.entry->HideCellEditors();
    // Uses all four price decimals set in SetUp; with two decimals the value could not be kept.
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("0.0035"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("0.0035"));
    // The count is taken after the price messages, so the comparison below concerns the date
    // alone: 2024/7/1 must become 2024-07-01 without a message.
    const qsizetype told = ui->texts().size();
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("2024/7/1"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("008")), QStringLiteral("2024-07-01"));
    EXPECT_EQ(ui->texts().size(), told) << ui->texts().join(u'|').toStdString();
}

// A name two purchasable materials share opens the material lookup on the
// typed text; the operator's choice fills the line, no choice refuses it.
TEST_F(DbAskPriceWindow, ASharedMaterialNameOpensTheLookupOnTheTypedText)
{
    Cg_AskPriceInput &w = showNewWindow(window_, DocumentOpen{});
    QStringList listed;
    // The handler runs inside typeCell, while the lookup is open, so it has to be set beforehand
    // and listed has to outlive that call.
    ui->onDialog([&listed](QDialog &d) {
        auto &lookup = static_cast<XT_TybmczFrm &>(d);
        // The rows are read only once the lookup's timer has stopped, as the list may not be
        // filled for the typed text before then.
        EXPECT_TRUE(QTest::qWaitFor([&lookup] { return !lookup.Timer1->isActive(); }));
        for (int r = 0; r < lookup.list().rowCount(); ++r)
            listed << lookup.list().code(r);
        // The second of the two materials is chosen, so a line that merely took the first match
        // would fail the checks below.
        lookup.CodeText->setText(QStringLiteral("T002"));
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("TWIN"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("T001"), QStringLiteral("T002")}));
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("T002"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("003")), QStringLiteral("DIP8"));
    EXPECT_TRUE(ui->texts().isEmpty());

    // The zero product adds nothing, so the handler returns Rejected whatever the dialog's own
    // result is.
    ui->onDialog([](QDialog &d) { return int(QDialog::Rejected) + 0 * d.result(); });
    ui->answer(ResultOk);
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("TWIN"));
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("此物料编码不存在或不具备采购属性!"));
}

// 预览 shows the request from its print layouts without a question; 打印
// asks first and Cancel prints nothing.
TEST_F(DbAskPriceWindow, PreviewShowsTheRequestAndPrintAsksFirst)
{
    // The installed print service is global. The former one is remembered here and put back at the
    // end of the test, so later tests find it unchanged.
    DocumentPrinting *before = DocumentPrinting::installed();
    installDocumentPrintService();
    test::RecordingPrinters printers;
    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    DocumentOpen open;
    // Opening from the list with a bill id makes the window load that stored request instead of
    // starting a new one.
    open.Str_CallParam = OpenMode::FromList;
    open.Lng_OpenBillID = saveNew(d);
    Cg_AskPriceInput &w = showNewWindow(window_, open);

    PageDocument previewed;
    QString caption;
    // Caption and document are copied out while the preview exists, since the checks run after it
    // has closed. The cast to a reference throws if some other dialog opens.
    ui->onDialog([&](QDialog &dlg) {
        auto &preview = dynamic_cast<DY_Tybbyldy &>(dlg);
        caption = preview.windowTitle();
        previewed = preview.document();
        return int(QDialog::Rejected);
    });
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(caption, QStringLiteral("报表预览_采购询价单"));
    // Asserted because the checks below take the first page.
    ASSERT_EQ(previewed.pageCount(), 1);
    EXPECT_NE(test::findText(previewed.pages.first(), QStringLiteral("采购询价单")), nullptr);
    EXPECT_NE(test::findText(previewed.pages.first(), QStringLiteral("艾睿电子")), nullptr);
    // The lines, and the quantity's page subtotal.
    QStringList cells;
    // Page items are of several kinds; only tables are taken, and their rows are flattened into
    // one list. The checks therefore prove that a text is present, not in which column it stands.
    for (const PageItem &item : previewed.pages.first().items)
        if (const auto *table = std::get_if<TableItem>(&item))
            for (const QStringList &row : table->rows)
                cells << row;
    for (const QString &t : {QStringLiteral("P001"), QStringLiteral("NE555DR"), QStringLiteral("小计:"), QStringLiteral("20")})
        EXPECT_TRUE(cells.contains(t)) << t.toStdString() << ": " << cells.join(u'|').toStdString();
    EXPECT_TRUE(ui->texts().isEmpty());

    // The preview raised no message, so the print question is message 0. Cancel must leave the
    // recorded printers without a document.
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("请确认是否打印当前单据?"));
    EXPECT_TRUE(printers.documents.isEmpty());
    DocumentPrinting::install(before);
}

// A request removed by another workstation while this one shows it: loading
// it says so, and paging no longer stops on it.
TEST_F(DbAskPriceWindow, ARequestDeletedElsewhereIsToldAndLeavesTheNavigationSet)
{
    QVector<long long> ids;
    // Three requests, so that the one removed first has a neighbour on either side to page to.
    for (int i = 0; i < 3; ++i) {
        AskPriceDraft d = draft();
        ids << saveNew(d);
    }
    DocumentOpen open;
    open.Str_CallParam = OpenMode::FromList;
    open.Lng_OpenBillID = ids[0];
    Cg_AskPriceInput &w = showNewWindow(window_, open);
    ASSERT_EQ(w.billId(), ids[0]);
    // The removal goes through a second connection, as another workstation's would, and the open
    // window is not told of it.
    auto other = openSecond();
    ASSERT_TRUE(store(*other).remove(ids[1]));

    ui->answer(ResultOk);
    // From ids[0] this reaches the removed ids[1]: the message comes and the id leaves the set.
    // The following next lands on ids[2], and prev goes straight back to ids[0], with no further
    // message.
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("此采购询价单已被其他用户删除!"));
    EXPECT_FALSE(w.navigationSet().contains(ids[1]));
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), ids[2]);
    EXPECT_EQ(ui->texts().size(), 1);
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(w.billId(), ids[0]);

    // Paging back onto a removed request drops it too.
    ASSERT_TRUE(store(*other).remove(ids[0]));
    // Moves to ids[2] first, so that prev runs onto ids[0], just removed. That leaves ids[2] alone
    // in the set and the window on no request, with bill id 0.
    w.runToolbarAction(QStringLiteral("last"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(ui->texts().size(), 2);
    EXPECT_EQ(w.navigationSet(), QVector<qint64>{ids[2]});
    EXPECT_EQ(w.billId(), 0);
}

// The list and its query dialog from the desktop.
class DbAskPriceList : public DbAskPriceWindow {
protected:
    void SetUp() override
    {
        DbAskPriceWindow::SetUp();
        // The kinds are registered before the registry is put in scope, so the dispatcher finds
        // them there.
        registerAskPriceWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // The list is closed and the remaining live windows are released before the base
        // tear-down, which ends the session they work in.
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        DbAskPriceWindow::TearDown();
    }
    QStringList column(const QString &key)
    {
        // The bill id is read from grid column 0 and other keys are resolved through the layout.
        // Reading starts after the fixed rows, so headings are left out.
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    // The registry holds the window; this pointer turns null when the widget is deleted, which
    // TearDown relies on.
    QPointer<Cg_AskPriceList> list_;
};

TEST_F(DbAskPriceList, TheQueryRefusesAReversedRangeAndListsTheLinesNewestFirst)
{
    // Two lines here and one in the later request give three rows, as the list has a row for each
    // line.
    AskPriceDraft early = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    const long long first = saveNew(early);
    AskPriceDraft later = draft();
    later.header.setField(AFieldDate, QStringLiteral("2024-04-20"));
    const long long second = saveNew(later);

    ui->onDialog([this](QDialog &d) {
        auto &q = dynamic_cast<Cg_AskPriceListQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("采购询价单列表查询条件"));
        // Both dates start at the business date.
        EXPECT_EQ(q.LrText[Cg_AskPriceListQuery::DateFrom]->text(), QStringLiteral("2024-04-15"));
        // The end date is still 2024-04-15, so a start of 2024-04-30 reverses the range. The
        // refusal leaves the dialog open for the corrected values.
        q.LrText[Cg_AskPriceListQuery::DateFrom]->setValue(QStringLiteral("2024-04-30"));
        ui->answer(ResultOk);
        q.QdCommand->click();
        EXPECT_EQ(ui->texts().value(0), QStringLiteral("查询询价日期范围应由小到大!"));
        q.LrText[Cg_AskPriceListQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
        // An empty end date leaves the range open, which lets in the request of 2024-04-20, later
        // than the business date.
        q.LrText[Cg_AskPriceListQuery::DateTo]->setValue(QString());
        q.LrText[Cg_AskPriceListQuery::Supplier]->setValue(QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_xjlb")), DispatchOutcome::Done);
    // The dispatcher's code Cg_xjlb differs from the kind the window is registered under, so the
    // window is fetched by the latter.
    list_ = registry_.existing<Cg_AskPriceList>(QStringLiteral("Cg_AskPriceList"));
    ASSERT_TRUE(list_);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    const QString a = QString::number(first), b = QString::number(second);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{b, a, a}));
    EXPECT_EQ(column(QStringLiteral("001")),
              (QStringList{QStringLiteral("2024-04-20"), QStringLiteral("2024-04-15"), QStringLiteral("2024-04-15")}));
    EXPECT_EQ(column(QStringLiteral("008")), (QStringList{QStringLiteral("P001"), QStringLiteral("P001"), QStringLiteral("P002")}));

    // Deleting a request removes all its rows.
    list_->CxbbGrid->setRow(list_->CxbbGrid->FindRow(a, -1, 0));
    // Answers the message that deleting brings up; the list then drops both rows of the request
    // without a new query.
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(column(QStringLiteral("id")), QStringList{b});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceSub WHERE AskPriceMainID = ?"), {first}).toInt(), 0);
}
