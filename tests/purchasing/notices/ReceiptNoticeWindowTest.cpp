#include "purchasing/orders/PurchaseOrderFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeList.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReceiptNoticeWindow.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "support/OperatorRights.h"
#include "widgets/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ly;

// The notice window and list on the order fixture, with a session of 001 on
// 2024-04-16 and an audited order in USD at 7 (P001 and P002, 10 at 11.3).
class DbReceiptNoticeWindow : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(orderId));
        orderNum = value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId})
                       .toString();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Int_AccYear = 2024;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        scope_ = std::make_unique<SessionScope>(session_);
        registerReceiptNoticeListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        window_.reset();
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }

    Cg_GoodsInput &open()
    {
        return showNewWindow(window_, DocumentOpen{});
    }
    // A notice filled from the audited order and saved through the window.
    Cg_GoodsInput &savedFromOrder()
    {
        Cg_GoodsInput &w = open();
        type(w, RnFieldOrder, orderNum, RnFieldSupplier);
        EXPECT_EQ(w.entry->lineCount(), 2);
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
        return w;
    }

    long long orderId = 0;
    QString orderNum;
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_GoodsInput> window_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<Cg_GoodsInputList> list_;
};

// A new entry's navigation runs through the day's notices of his
// warehouses only, as his list shows them.
TEST_F(DbReceiptNoticeWindow, ANewEntrysNavigationKeepsToHisWarehouses)
{
    savedFromOrder();
    window_.reset();
    const long long id = value(QStringLiteral("SELECT MAX(PurReciptMainID) FROM Cg_PurReciptMain")).toLongLong();
    EXPECT_EQ(open().navigationSet(), QVector<qint64>{id});
    window_.reset();
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("W9")}, {QStringLiteral("WhName"), QStringLiteral("仓库W9")}});
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET WhCode = ? WHERE PurReciptMainID = ?"),
                   {QStringLiteral("W9"), id});
    EXPECT_EQ(open().navigationSet(), QVector<qint64>{});
}

TEST_F(DbReceiptNoticeWindow, ABuyerFillsANoticeFromAnOrderSavesAuditsAndUnauditsIt)
{
    Cg_GoodsInput &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("收料通知单"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(RnFieldNumber).startsWith(u"SLD"));
    EXPECT_EQ(w.headerText(RnFieldDate), QStringLiteral("2024-04-16"));

    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    EXPECT_EQ(w.headerTag(RnFieldOrder), QString::number(orderId));
    EXPECT_EQ(w.headerTag(RnFieldSupplier), QStringLiteral("S001"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("P002"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("006")), QStringLiteral("10.0000"));
    w.NoCheck->setChecked(true);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(RnFieldNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const long long id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NotCheck FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).toInt(), 1);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(RnFieldChecker), QStringLiteral("张经理"));
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              20.0);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(RnFieldChecker), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              0.0);
}

TEST_F(DbReceiptNoticeWindow, TheListShowsReceiptNoticesWithTheOrdersStandardCurrencyAmounts)
{
    // A second order in RMB, so the list mixes currencies; a return notice
    // that the list leaves out.
    PurchaseOrderDraft rmb = draft({QStringLiteral("P001")});
    rmb.header.set(PoFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    rmb.header.set(PoFieldRate, QStringLiteral("1"));
    const long long rmbOrder = saveNew(rmb);
    ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(rmbOrder));
    ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.accYear = 2024;
    ReceiptNoticeStore store(conn(), ctx);
    QVector<long long> ids;
    for (long long order : {orderId, rmbOrder}) {
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(RnFieldOrder, QStringLiteral("x"), QString::number(order));
        ASSERT_TRUE(store.fillFromOrder(d));
        d.lines.resize(1);
        ASSERT_TRUE(store.save(d, SaveMode::New, {}));
        ids << d.id;
    }
    ReceiptNoticeDraft ret;
    ret.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
    ret.lines.resize(1);
    ret.lines[0].setCell(u"001", QStringLiteral("P002"));
    ASSERT_TRUE(ReceiptNoticeStore(conn(), ctx, returnNoticeKind()).save(ret, SaveMode::New, {}));

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_GoodsInputQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("收料通知单列表查询条件"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_xllb")), DispatchOutcome::Done);
    list_ = registry_.existing<Cg_GoodsInputList>(QStringLiteral("Cg_GoodsInputList"));
    ASSERT_TRUE(list_);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    const Grid &g = *list_->CxbbGrid;
    QStringList shown;
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (!g.TextMatrix(r, 0).isEmpty())
            shown << g.TextMatrix(r, 0) + u' ' + g.TextMatrix(r, list_->gridLayout().ColOf(QStringLiteral("021"))) +
                         u' ' + g.TextMatrix(r, list_->gridLayout().ColOf(QStringLiteral("022")));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QString::number(ids[0]) + QStringLiteral(" 79.1 791"),
                                  QString::number(ids[1]) + QStringLiteral(" 11.3 113")}));
    // Quantities with the account set's four decimals, whatever the layout says.
    const int quantity = list_->gridLayout().ColOf(QStringLiteral("020"));
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        if (!g.TextMatrix(r, 0).isEmpty()) {
            EXPECT_EQ(g.TextDisplay(r, quantity), QStringLiteral("10.0000"));
        }
    }
}

// A new entry pages through the business date's notices of its own kind
// only, and of those through the operator's warehouses and the notices
// naming none, as every action on a notice keeps him to them: 001 allowed
// 01 of 01 and 02 pages through the receipt notices of 01 and of none, not
// through that of 02 or the return notice of 01.
TEST_F(DbReceiptNoticeWindow, ANewEntryPagesOnlyThroughItsKindsNoticesOfTheOperatorsWarehouses)
{
    for (const auto &[code, name] : {std::pair{"01", "成品库"}, std::pair{"02", "备品库"}})
        conn().insertRow(QStringLiteral("gy_warehouse"),
                         {{QStringLiteral("WhCode"), QString::fromUtf8(code)}, {QStringLiteral("WhName"), QString::fromUtf8(name)}});
    ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.accYear = 2024;
    const auto notice = [&](const NoticeKind &kind, const char *warehouse) {
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        d.lines.resize(1);
        d.lines[0].setCell(u"001", QStringLiteral("P002"));
        EXPECT_TRUE(ReceiptNoticeStore(conn(), ctx, kind).save(d, SaveMode::New, {}));
        if (*warehouse)
            conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET WhCode = ? WHERE PurReciptMainID = ?"),
                           {QString::fromLatin1(warehouse), d.id});
        return qint64(d.id);
    };
    const qint64 own = notice(receiptNoticeKind(), "01");
    notice(receiptNoticeKind(), "02");
    const qint64 none = notice(receiptNoticeKind(), "");
    notice(returnNoticeKind(), "01");
    setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("01")});
    Cg_GoodsInput &w = open();
    QVector<qint64> ids;
    w.MoveFirstBill();
    while (w.billId() != 0 && !ids.contains(w.billId())) {
        ids << w.billId();
        w.MoveNextBill();
    }
    EXPECT_EQ(ids, (QVector<qint64>{own, none}));
}

// A notice posted by costing offers neither 审核 nor 弃审, and its unaudit,
// asked all the same, tells it is posted in the unaudit's own words.
TEST_F(DbReceiptNoticeWindow, APostedNoticeOffersNeitherAuditNorUnaudit)
{
    Cg_GoodsInput &w = savedFromOrder();
    const long long id = w.billId();
    w.runToolbarAction(QStringLiteral("shsh"));
    ASSERT_EQ(w.headerText(RnFieldChecker), QStringLiteral("张经理"));
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("shqs"))->isEnabled());

    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = '王会计' WHERE PurReciptMainID = ?"), {id});
    w.LoadBill();
    EXPECT_EQ(w.headerText(RnFieldPosted), QStringLiteral("王会计"));
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("shqs"))->isEnabled());
    ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    EXPECT_EQ(ReceiptNoticeStore(conn(), ctx).unaudit(id).message, QStringLiteral("该单据已记帐,不能弃审!"));
}

namespace {

// The program's document printer for one test.
struct PrintServiceScope {
    DocumentPrinting *before = DocumentPrinting::installed();
    PrintServiceScope() { installDocumentPrintService(); }
    ~PrintServiceScope() { DocumentPrinting::install(before); }
};

QString pdfText(const PageDocument &doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("收料通知单.pdf"));
    if (!writePdf(doc, pdf, 1, doc.pageCount()))
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// 预览 asks nothing and prints nothing; 打印 asks first, Cancel prints
// nothing, OK prints the notice from its print layouts: title, the header
// fields with their captions, every line and the page's subtotals.
TEST_F(DbReceiptNoticeWindow, PreviewAndPrintShowTheNoticeFromItsPrintLayouts)
{
    PrintServiceScope service;
    test::RecordingPrinters printers;
    Cg_GoodsInput &w = savedFromOrder();
    const QString number = w.headerText(RnFieldNumber);

    QString caption;
    PageDocument previewed;
    ui->onDialog([&](QDialog &d) {
        auto &preview = dynamic_cast<DY_Tybbyldy &>(d);
        caption = preview.windowTitle();
        previewed = preview.document();
        return int(QDialog::Rejected);
    });
    const int asked = int(ui->texts().size());
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(caption, QStringLiteral("报表预览_收料通知单"));
    ASSERT_EQ(previewed.pageCount(), 1);
    EXPECT_NE(test::findText(previewed.pages.first(), QStringLiteral("收料通知单")), nullptr);
    EXPECT_EQ(int(ui->texts().size()), asked);
    EXPECT_TRUE(printers.documents.isEmpty());

    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据?"));
    EXPECT_TRUE(printers.documents.isEmpty());

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(printers.documents.size(), 1);
    const QString text = pdfText(printers.documents.first());
    for (const QString &t : {QStringLiteral("收料通知单"), QStringLiteral("单据号:"), number, QStringLiteral("采购订单:"),
                             orderNum, QStringLiteral("供应商:"), QStringLiteral("艾睿电子"), QStringLiteral("制单人:"),
                             QStringLiteral("张经理"), QStringLiteral("物料编码"), QStringLiteral("数量"),
                             QStringLiteral("金额"), QStringLiteral("P001"), QStringLiteral("P002"),
                             QStringLiteral("LM358DR"), QStringLiteral("113"), QStringLiteral("小计:"), QStringLiteral("20"),
                             QStringLiteral("226")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
}

// 新增 after a save starts from the notice's defaults: the operator as
// maker, the business date, a previewed number that a second 新增 previews
// again, 免检 unticked, every other field and the grid empty; F1 and 帮助
// open the notice's help page.
TEST_F(DbReceiptNoticeWindow, ANewNoticeStartsFromItsDefaults)
{
    Cg_GoodsInput &w = open();
    EXPECT_EQ(helpContextOf(&w), 1106001);
    EXPECT_EQ(helpContextOf(w.LrText(RnFieldDate)), 1106001);
    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    w.NoCheck->setChecked(true);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    const QString saved = w.headerText(RnFieldNumber);
    session_.ctx.Str_OperatorName = QStringLiteral("李采购");

    w.runToolbarAction(QStringLiteral("xz"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    const QString next = w.headerText(RnFieldNumber);
    EXPECT_TRUE(next.startsWith(u"SLD")) << next.toStdString();
    EXPECT_NE(next, saved);
    EXPECT_EQ(w.headerText(RnFieldDate), QStringLiteral("2024-04-16"));
    EXPECT_EQ(w.headerText(RnFieldMaker), QStringLiteral("李采购"));
    for (int i : {RnFieldPlan, RnFieldOrder, RnFieldSupplier, RnFieldPurType, RnFieldWarehouse, RnFieldRemark,
                  RnFieldChecker, RnFieldPosted})
        EXPECT_TRUE(w.headerText(i).isEmpty() && w.headerTag(i).isEmpty()) << i;
    EXPECT_FALSE(w.NoCheck->isChecked());
    EXPECT_TRUE(w.NoCheck->isEnabled());
    EXPECT_EQ(w.entry->lineCount(), 0);
    w.runToolbarAction(QStringLiteral("xz"));
    EXPECT_EQ(w.headerText(RnFieldNumber), next);
}

// An expiry date typed before the line's batch is emptied and the cursor
// goes to the batch with its editor open; with a batch the date is kept.
TEST_F(DbReceiptNoticeWindow, AnExpiryDateWithoutBatchSendsTheCursorToTheBatch)
{
    Cg_GoodsInput &w = open();
    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    ASSERT_EQ(w.entry->lineCount(), 2);
    ui->answer(ResultOk);
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("2025-01-01"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请先录入批号!"));
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(1));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"005"));
    EXPECT_TRUE(w.entry->Ydtext->isVisible());
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QString());

    QTest::keyClicks(w.entry->Ydtext, QStringLiteral("B1"));
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("B1"));
    const int shown = int(ui->texts().size());
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("2025-01-01"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("2025-01-01"));
    EXPECT_EQ(int(ui->texts().size()), shown);
}

// A line filled from the order keeps its order line through the window, and
// loses it when another material is typed over it: saved, it is a line typed
// by hand.
TEST_F(DbReceiptNoticeWindow, AnotherMaterialTypedOverAnOrderLineSavesItAsTypedByHand)
{
    Cg_GoodsInput &w = open();
    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(2)).orderSubId, 2);
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"006"));
    w.entry->layout.Settings.DeleteRowAsk_Flag = false;
    w.runToolbarAction(QStringLiteral("sh"));
    ASSERT_EQ(w.entry->lineCount(), 1); // P002, order line 2
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P002"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(1)).orderSubId, 2); // the same material keeps it
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(1)).orderSubId, 0);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    auto rs = conn().query(QStringLiteral("SELECT MNumber, OrderFormSubID FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"),
                           {w.billId()});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.trimmed(u"MNumber"), QStringLiteral("P001"));
    EXPECT_TRUE(rs.isNull(u"OrderFormSubID"));
}

// Enter moves on from a header field whose tab index is below 15, and stays
// with a field at 15 or beyond.
TEST_F(DbReceiptNoticeWindow, EnterMovesOnFromHeaderFieldsBelowTabIndexFifteen)
{
    for (const auto &[tabIndex, movesOn] : {std::pair{14, true}, std::pair{15, false}}) {
        SCOPED_TRACE(tabIndex);
        owner().execute(QStringLiteral("UPDATE Xt_text_input SET TabIndex = ? WHERE Text_Group_Code = 'Cg_GoodsInput' "
                                       "AND text_index = ?"),
                        {tabIndex, int(RnFieldRemark)});
        window_.reset();
        Cg_GoodsInput &w = open();
        EntryField *remark = w.LrText(RnFieldRemark);
        remark->setFocus();
        ASSERT_TRUE(remark->hasFocus());
        QTest::keyClick(remark, Qt::Key_Return);
        EXPECT_EQ(!remark->hasFocus(), movesOn);
    }
}

// The notice's plan field lists, and takes, only the plans a notice can be
// made from, as the order's does.
TEST_F(DbReceiptNoticeWindow, ThePlanLookupListsOnlyPlansTheNoticeTakes)
{
    addPlansOfEveryUse();
    Cg_GoodsInput &w = open();
    EXPECT_EQ(pickInLookup(*ui, w, RnFieldPlan, QStringLiteral("JH01")), QStringList{QStringLiteral("1")});
    w.LrText(RnFieldSupplier)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.headerText(RnFieldPlan), QStringLiteral("JH01"));
    EXPECT_EQ(w.headerTag(RnFieldPlan), QStringLiteral("1"));
    for (const char *number : {"JH02", "JH03", "JH04", "JH05", "JH06"}) {
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        type(w, RnFieldPlan, QString::fromUtf8(number), RnFieldSupplier);
        EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()}) << number;
    }
    w.LrText(RnFieldPlan)->clearValue();
}

// The plan JH01, named on its own in a new notice, then closed on another
// workstation before 保存: the save tells it in the plan field's own words,
// at that field, and stores nothing.
TEST_F(DbReceiptNoticeWindow, APlanClosedBeforeTheSaveIsToldInThePlanFieldsWords)
{
    addPlansOfEveryUse();
    Cg_GoodsInput &w = open();
    type(w, RnFieldPlan, QStringLiteral("JH01"), RnFieldSupplier);
    type(w, RnFieldSupplier, QStringLiteral("S001"), RnFieldRemark);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P001"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("3"));
    ASSERT_EQ(w.headerTag(RnFieldPlan), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 1 WHERE PurPlanMainID = 1"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.LrText(RnFieldPlan)->hasFocus());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain")).toInt(), 0);
}

// Editing a stored notice, the plan field takes any issued plan neither
// split nor merged, the closed JH05 too, which a new notice refuses; the
// unissued JH03 it refuses when left and again at 保存, which then stores
// nothing of it.
TEST_F(DbReceiptNoticeWindow, AnEditTakesAClosedIssuedPlanAndRefusesAnUnissuedOneAgainAtTheSave)
{
    addPlansOfEveryUse();
    const QString supplier =
        value(QStringLiteral("SELECT SupplierCode FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId}).toString();
    for (int plan : {3, 5}) {
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET SupplierCode = ? WHERE PurPlanMainID = ?"),
                       {supplier, plan});
        conn().insertRow(QStringLiteral("Cg_PurPlanSub"),
                         {{QStringLiteral("PurPlanMainID"), plan}, {QStringLiteral("PurPlanSubID"), 1},
                          {QStringLiteral("MNumber"), QStringLiteral("P001")}, {QStringLiteral("Quantity"), 10}});
    }
    Cg_GoodsInput &w = savedFromOrder();
    const qint64 id = w.billId();
    const auto storedPlan = [&] {
        return value(QStringLiteral("SELECT PurPlanNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
            .toString()
            .trimmed();
    };
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));

    qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    type(w, RnFieldPlan, QStringLiteral("JH03"), RnFieldPurType);
    EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()});
    told = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()});
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(storedPlan(), QString());

    told = ui->texts().size();
    type(w, RnFieldPlan, QStringLiteral("JH05"), RnFieldPurType);
    EXPECT_EQ(ui->texts().mid(told), QStringList{});
    EXPECT_EQ(w.headerTag(RnFieldPlan), QStringLiteral("5"));
    ASSERT_EQ(w.entry->lineCount(), 1);
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("3"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(storedPlan(), QStringLiteral("JH05"));

    // A new notice still refuses the closed plan.
    w.runToolbarAction(QStringLiteral("xz"));
    told = ui->texts().size();
    ui->answer(ResultOk);
    type(w, RnFieldPlan, QStringLiteral("JH05"), RnFieldSupplier);
    EXPECT_EQ(ui->texts().mid(told), QStringList{planRefusal()});
    w.LrText(RnFieldPlan)->clearValue();
}

// A notice saved from the order, the order closed since on another
// workstation: reopened from the list, 修改 and a quantity changed, 保存
// saves it, still naming the order (a new notice of a closed order is
// refused, as the store's tests show).
TEST_F(DbReceiptNoticeWindow, AnEditedNoticeWhoseOrderWasClosedSinceKeepsIt)
{
    const qint64 id = savedFromOrder().billId();
    window_.reset();
    conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET CloseMan = '王经理' WHERE OrderFormMainID = ?"),
                   {orderId});
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
    Cg_GoodsInput &w = showNewWindow(window_, how);
    ASSERT_EQ(w.billId(), id);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("3"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().mid(told).join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT OrderFormMainID FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
                  .toLongLong(),
              orderId);
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM Cg_PurReciptSub "
                                                        "WHERE PurReciptMainID = ? AND PurReciptSubID = 1"),
                                         {id})),
              Decimal(3));
}

// A notice of the 16th saved from the order, its first line of batch B1
// expiring on the 20th. Reopened from the list, 修改, what the case enters
// (its cell takes it against the 16th), the receipt date moved to the 25th,
// 保存: the stored line's expiry, before the new date, is its own as it was,
// whatever its batch or material has become; an expiry entered is judged
// against the date the notice is saved with.
TEST_F(DbReceiptNoticeWindow, TheExpiryRuleJudgesOnlyTheExpiriesEntered)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1 WHERE MNumber = 'P003'"));
    struct Case {
        const char *name;
        std::function<void(Cg_GoodsInput &)> enter;
        QString refusal;                         // '' = saved
        QString line = QStringLiteral("P001|B1"); // line 1's material and batch as saved
    };
    const Case cases[] = {
        {"nothing but the date", [](Cg_GoodsInput &) {}, QString()},
        {"the stored line's batch",
         [](Cg_GoodsInput &w) { typeCell(w, 1, QStringLiteral("005"), QStringLiteral("B3")); }, QString(),
         QStringLiteral("P001|B3")},
        {"the stored line's material",
         [](Cg_GoodsInput &w) { typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P003")); }, QString(),
         QStringLiteral("P003|B1")},
        {"a line entered",
         [](Cg_GoodsInput &w) {
             typeCell(w, 3, QStringLiteral("001"), QStringLiteral("P003"));
             typeCell(w, 3, QStringLiteral("005"), QStringLiteral("B3"));
             typeCell(w, 3, QStringLiteral("006"), QStringLiteral("1"));
             typeCell(w, 3, QStringLiteral("009"), QStringLiteral("2024-04-22"));
         },
         QStringLiteral("失效日期不能小于收料日期!")},
        {"the other line's quantity", [](Cg_GoodsInput &w) { typeCell(w, 2, QStringLiteral("006"), QStringLiteral("3")); },
         QString()},
        {"an expiry entered on the other line",
         [](Cg_GoodsInput &w) {
             typeCell(w, 2, QStringLiteral("005"), QStringLiteral("B2"));
             typeCell(w, 2, QStringLiteral("009"), QStringLiteral("2024-04-22"));
         },
         QStringLiteral("失效日期不能小于收料日期!")},
        {"the stored expiry changed",
         [](Cg_GoodsInput &w) { typeCell(w, 1, QStringLiteral("009"), QStringLiteral("2024-04-22")); },
         QStringLiteral("失效日期不能小于收料日期!")},
    };
    const auto stored = [this](qint64 id, const char *sql) {
        return value(QString::fromLatin1(sql), {id}).toDate().toString(u"yyyy-MM-dd");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cg_GoodsInput &first = open();
        type(first, RnFieldOrder, orderNum, RnFieldSupplier);
        typeCell(first, 1, QStringLiteral("005"), QStringLiteral("B1"));
        typeCell(first, 1, QStringLiteral("009"), QStringLiteral("2024-04-20"));
        ui->answer(ResultOk);
        first.runToolbarAction(QStringLiteral("bc"));
        ASSERT_EQ(first.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
        const qint64 id = first.billId();
        window_.reset();

        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = id;
        how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
        Cg_GoodsInput &w = showNewWindow(window_, how);
        ASSERT_EQ(w.billId(), id);
        w.runToolbarAction(QStringLiteral("xg"));
        ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
        c.enter(w);
        type(w, RnFieldDate, QStringLiteral("2024-04-25"), RnFieldRemark);
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        const QStringList texts = ui->texts().mid(told);
        EXPECT_EQ(stored(id, "SELECT InvaildDate FROM Cg_PurReciptSub WHERE PurReciptMainID = ? AND PurReciptSubID = 1"),
                  QStringLiteral("2024-04-20"));
        const QString date = stored(id, "SELECT PurReciptDate FROM Cg_PurReciptMain WHERE PurReciptMainID = ?");
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
            EXPECT_EQ(date, QStringLiteral("2024-04-25"));
            EXPECT_EQ(value(QStringLiteral("SELECT MNumber FROM Cg_PurReciptSub WHERE PurReciptMainID = ? AND "
                                           "PurReciptSubID = 1"),
                            {id})
                              .toString()
                              .trimmed() +
                          u'|' +
                          value(QStringLiteral("SELECT BatchNum FROM Cg_PurReciptSub WHERE PurReciptMainID = ? AND "
                                               "PurReciptSubID = 1"),
                                {id})
                              .toString()
                              .trimmed(),
                      c.line);
        } else {
            EXPECT_EQ(texts, QStringList{c.refusal});
            EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
            EXPECT_EQ(date, QStringLiteral("2024-04-16"));
        }
        window_.reset();
    }
}

// A notice saved is stored for the next save, though the window is not read
// again: 修改 in the same window, the receipt date past the first line's
// expiry, its batch corrected saves; its expiry changed is judged.
TEST_F(DbReceiptNoticeWindow, ALineSavedIsStoredForTheNextSave)
{
    Cg_GoodsInput &w = open();
    type(w, RnFieldOrder, orderNum, RnFieldSupplier);
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("2024-04-20"));
    const auto save = [&] {
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        return ui->texts().mid(told);
    };
    QStringList texts = save();
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
    const qint64 id = w.billId();
    const auto line = [&] {
        const RecordSet rs = conn().query(QStringLiteral("SELECT BatchNum, InvaildDate FROM Cg_PurReciptSub "
                                                         "WHERE PurReciptMainID = ? AND PurReciptSubID = 1"),
                                          {id});
        return rs.trimmed(u"BatchNum") + u'|' + rs.date(u"InvaildDate").toString(u"yyyy-MM-dd");
    };

    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("B3"));
    type(w, RnFieldDate, QStringLiteral("2024-04-25"), RnFieldRemark);
    texts = save();
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
    EXPECT_EQ(line(), QStringLiteral("B3|2024-04-20"));

    w.runToolbarAction(QStringLiteral("xg"));
    type(w, RnFieldDate, QStringLiteral("2024-04-16"), RnFieldRemark);
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("2024-04-21"));
    type(w, RnFieldDate, QStringLiteral("2024-04-25"), RnFieldRemark);
    EXPECT_EQ(save(), QStringList{QStringLiteral("失效日期不能小于收料日期!")});
    EXPECT_EQ(line(), QStringLiteral("B3|2024-04-20"));
}
