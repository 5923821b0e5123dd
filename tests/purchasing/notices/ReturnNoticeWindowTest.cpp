/*
 * Tests the return notice window, its query conditions and its list against a real database,
 * mostly by driving the windows as an operator would and then reading tables or recorded message
 * texts. Both fixtures start from one audited order and one audited receipt notice, which later
 * returns name as their source. Return notices live in the same Cg_PurReciptMain and
 * Cg_PurReciptSub tables as receipt notices, with their quantities stored negative. Answers and
 * dialog handlers are queued on ui before the action that needs them. The list fixture builds
 * notices through the store instead of the window, then checks filters, deletes and the grid.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "db/DbError.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeList.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "purchasing/notices/ReturnNoticeWindow.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QTest>
#include <mutex>

using namespace ly;

// The return notice window and its query on the order fixture: a session of
// 001 on 2024-04-16, an audited order (P001 and P002, 10 each) and an audited
// receipt notice that brought both lines in full.
class DbReturnNoticeWindow : public PurchaseOrderDbTest {
protected:
    // The order of steps matters: newReceipt needs orderId, orderNum and a context taken from the
    // session, so the order is saved and audited and the session filled in and put in scope before
    // it runs. A failed ASSERT here returns early and the test body is skipped, but TearDown still
    // runs.
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(orderId));
        orderNum = value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId})
                       .toString();
        // The session gets a connection of its own, opened with the fixture's params(). The tests
        // read and change rows through conn(), so a window has to reload before it shows such a
        // change.
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Int_AccYear = 2024;
        // These decimals decide how cells are formatted; with two for amounts, 3 times 2.5 is
        // expected as 7.50.
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        scope_ = std::make_unique<SessionScope>(session_);
        receiptId = newReceipt(true);
        receiptNum = value(QStringLiteral("SELECT PurReciptNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"),
                           {receiptId})
                         .toString();
    }
    // Takes down in reverse of SetUp: the window goes while the session and its connection still
    // exist, then the scope, then the connection, and the base fixture last. The resets do nothing
    // when SetUp stopped before creating these objects.
    void TearDown() override
    {
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }
    // Saves a receipt notice for the fixture's order and returns the id that the store put into
    // the draft. It uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a
    // function that returns a value. A second call, after the order has already arrived in full,
    // is still expected to succeed.
    long long newReceipt(bool audited)
    {
        ReceiptNoticeStore store(conn(), ReceiptNoticeContext::fromSession());
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(RnFieldOrder, orderNum, QString::number(orderId));
        EXPECT_TRUE(store.fillFromOrder(d));
        EXPECT_TRUE(store.save(d, SaveMode::New, {}));
        if (audited) {
            EXPECT_TRUE(store.audit(d.id));
        }
        return d.id;
    }

    // Replaces whatever window_ holds with a new window opened on an empty DocumentOpen, which the
    // tests expect to be in new state. The fixture keeps ownership, so the reference is good until
    // TearDown.
    Cg_GoodsOutput &open()
    {
        return showNewWindow(window_, DocumentOpen{});
    }
    // Reads the checker straight from the table, not from a window. Trimming keeps padding in the
    // column from upsetting the comparison; an empty result means no checker or no such row.
    QString checker(long long id)
    {
        return value(QStringLiteral("SELECT Checker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
            .toString()
            .trimmed();
    }

    // receiptId and receiptNum belong to the audited receipt made in SetUp. Notices made later by
    // a test keep their ids in locals.
    long long orderId = 0, receiptId = 0;
    QString orderNum, receiptNum;
    // Declared in this order so that even plain member destruction removes the window first, then
    // the scope, then the session that the scope was built on.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_GoodsOutput> window_;
};

// One notice goes through its whole life in a single window, so each step relies on the state left
// by the one before. The order's arrived quantity is checked after audit and unaudit because that
// is where a return takes effect outside its own rows.
TEST_F(DbReturnNoticeWindow, ABuyerReturnsFromAReceiptNoticeSavesAuditsUnauditsEditsAndDeletes)
{
    Cg_GoodsOutput &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("退货通知单"));
    // The status codes as they show up in this test: "2" for a new notice, "1" once saved, "3"
    // while editing.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // The number is already in the header before the first save, and the save message is later
    // expected to quote the header's number.
    EXPECT_TRUE(w.headerText(RtFieldNumber).startsWith(u"TLD")) << w.headerText(RtFieldNumber).toStdString();
    EXPECT_EQ(w.headerText(RtFieldMaker), QStringLiteral("张经理"));

    // The receipt number alone must bring the receipt's id, the order, the supplier and both
    // lines.
    type(w, RtFieldReceipt, receiptNum, RtFieldPlan);
    EXPECT_EQ(w.headerTag(RtFieldReceipt), QString::number(receiptId));
    EXPECT_EQ(w.headerTag(RtFieldOrder), QString::number(orderId));
    EXPECT_EQ(w.headerTag(RtFieldSupplier), QStringLiteral("S001"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("P002"));
    // The quantity stays blank for the operator to fill in; the 10 received is not proposed as the
    // amount to return.
    EXPECT_EQ(cell(w, 2, QStringLiteral("006")), QString());
    ui->answer(ResultOk);
    // Column 006 is the quantity, 007 the price and 008 the amount worked out from them: 3 * 2.5 =
    // 7.50.
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("2.5"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("008")), QStringLiteral("7.50"));
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("1"));

    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(RtFieldNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const long long id = w.billId();
    ASSERT_GT(id, 0);
    // The operator typed 3 but the table holds -3: the sign is turned on saving, which lets
    // returns be summed together with receipts.
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM Cg_PurReciptSub WHERE PurReciptMainID = ? AND PurReciptSubID = 1"),
                    {id})
                  .toDouble(),
              -3.0);
    EXPECT_EQ(value(QStringLiteral("SELECT ReturnSubID FROM Cg_PurReciptSub WHERE PurReciptMainID = ? AND PurReciptSubID = 2"),
                    {id})
                  .toInt(),
              2);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(RtFieldChecker), QStringLiteral("张经理"));
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("shqs"))->isEnabled());
    // The receipt brought 10 + 10 = 20, and auditing the return takes off 3 + 1, leaving 16.
    // Saving alone is not what this checks; the figure is tied to the audit and must be undone by
    // the unaudit.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              16.0);
    // The notice is audited at this point, so the edit has to be refused with a message instead of
    // entering state "3".
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(RtFieldChecker), QString());
    // Unauditing gives the 4 returned units back, so the sum is 20 again and the notice can be
    // edited.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"),
                    {orderId})
                  .toDouble(),
              20.0);

    // Whoever edits the notice becomes its maker.
    session_.ctx.Str_OperatorName = QStringLiteral("李采购");
    // The new maker appears in the header as soon as editing starts, but the row is only checked
    // after the save.
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.headerText(RtFieldMaker), QStringLiteral("李采购"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Maker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).toString(),
              QStringLiteral("李采购"));

    // Posted by costing: neither audit nor unaudit.
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = '王会计' WHERE PurReciptMainID = ?"), {id});
    // The row was changed behind the window's back, so its buttons follow only after a reload. The
    // mark is then cleared and the notice loaded once more, so that the delete below meets an
    // unposted, unaudited notice.
    w.LoadBill();
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("shqs"))->isEnabled());
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = '' WHERE PurReciptMainID = ?"), {id});
    w.LoadBill();

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).toInt(), 0);
}

// The lookup has to refuse the same number both in a new notice and while editing a saved one. In
// between, the order serves as the source, to get a notice that can be saved without a receipt.
TEST_F(DbReturnNoticeWindow, AnUnauditedReceiptNoticeIsNoSourceInNewOrEditState)
{
    const long long unaudited = newReceipt(false);
    const QString unauditedNum =
        value(QStringLiteral("SELECT PurReciptNum FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {unaudited}).toString();
    Cg_GoodsOutput &w = open();
    ui->answer(ResultOk);
    type(w, RtFieldReceipt, unauditedNum, RtFieldPlan);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此收料通知单不存在或未审核!"));
    EXPECT_EQ(w.headerTag(RtFieldReceipt), QString());
    EXPECT_EQ(w.entry->lineCount(), 0);
    // Takes the refused number out of the header before the order is typed as the source.
    w.LrText(RtFieldReceipt)->clearValue();

    type(w, RtFieldOrder, orderNum, RtFieldSupplier);
    ASSERT_EQ(w.entry->lineCount(), 2);
    // Lines taken directly from the order leave the notice without a receipt id.
    EXPECT_EQ(w.headerTag(RtFieldReceipt), QString());
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("1"));
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("1"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();

    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    // The same refusal has been shown once already in new state. Requiring the count to grow
    // proves that last() is a new message and not an older one.
    const int before = int(ui->texts().size());
    ui->answer(ResultOk);
    type(w, RtFieldReceipt, unauditedNum, RtFieldPlan);
    ASSERT_GT(int(ui->texts().size()), before);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此收料通知单不存在或未审核!"));
    w.LrText(RtFieldReceipt)->clearValue();
    // A return notice is never a source either.
    ui->answer(ResultOk);
    type(w, RtFieldReceipt, w.headerText(RtFieldNumber), RtFieldPlan);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此收料通知单不存在或未审核!"));
}

// 预览 shows the notice from its own print layout.
TEST_F(DbReturnNoticeWindow, ThePreviewShowsTheNoticeFromItsPrintLayout)
{
    // The installed print service is shared by the whole process, so the previous one is kept to
    // be put back afterwards.
    DocumentPrinting *before = DocumentPrinting::installed();
    installDocumentPrintService();
    test::RecordingPrinters printers;
    Cg_GoodsOutput &w = open();
    type(w, RtFieldReceipt, receiptNum, RtFieldPlan);
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("4"));
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("2"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    PageDocument previewed;
    QString caption;
    // The handler runs while the preview is open and copies out the caption and the document,
    // since the dialog may be gone once the action returns. Casting to a reference throws if some
    // other dialog appears, and returning Rejected leaves the preview without accepting it.
    ui->onDialog([&](QDialog &d) {
        auto &preview = dynamic_cast<DY_Tybbyldy &>(d);
        caption = preview.windowTitle();
        previewed = preview.document();
        return int(QDialog::Rejected);
    });
    w.runToolbarAction(QStringLiteral("yl"));
    // Put back ahead of the page count assertion, which leaves the test at once when it fails.
    DocumentPrinting::install(before);
    EXPECT_EQ(caption, QStringLiteral("报表预览_退货通知单"));
    ASSERT_EQ(previewed.pageCount(), 1);
    // The title, the notice's number and the source receipt's number must all be found on the
    // first page.
    for (const QString &t : {QStringLiteral("退货通知单"), w.headerText(RtFieldNumber), receiptNum})
        EXPECT_NE(test::findText(previewed.pages.first(), t), nullptr) << t.toStdString();
}

// ---------------------------------------------------------------- the list's conditions

class DbReturnNoticeList : public DbReturnNoticeWindow {
protected:
    // Return notices with awkward numbers, each returning one unit of P001.
    long long saved(const QString &number, const QString &date, int field = RtFieldReceipt)
    {
        // Builds the notice through the store, without a window. The field argument picks the
        // source: the receipt by default, or the order, which gives a notice with no receipt
        // behind it.
        ReceiptNoticeDraft d;
        d.header.set(RtFieldDate, date);
        if (field == RtFieldReceipt)
            d.header.set(field, receiptNum, QString::number(receiptId));
        else
            d.header.set(field, orderNum, QString::number(orderId));
        // The result is dereferenced unchecked, so the source must exist; SetUp has audited both
        // the receipt and the order. The lines come from this call, so it has to precede the
        // resize that keeps only the first one, P001.
        applyReturnSource(d, *readReturnSource(conn(), field, field == RtFieldReceipt ? receiptId : orderId));
        d.lines.resize(1);
        d.lines[0].setCell(u"006", QStringLiteral("1"));
        ReturnNoticeStore store(conn(), ReceiptNoticeContext::fromSession());
        EXPECT_TRUE(store.save(d, SaveMode::New, {}));
        // The number is overwritten after the save, directly in the table, so that it can hold
        // characters such as %, _ or a quote.
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET PurReciptNum = ? WHERE PurReciptMainID = ?"),
                       {number, d.id});
        return d.id;
    }
    QList<long long> listed(Cg_GoodsOutputQuery &q)
    {
        // Runs the dialog's condition as it stands, with its values passed as bound arguments.
        // DISTINCT and the ordering give each notice once in id order, so the result compares
        // directly with ids listed in the order they were saved.
        const QueryCondition c = q.condition();
        RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT PurReciptMainID FROM Cg_V_PurRecipt a WHERE ") +
                                        c.sql + QStringLiteral(" ORDER BY PurReciptMainID"),
                                    c.args);
        QList<long long> ids;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            ids << rs.toInt64(u"PurReciptMainID");
        return ids;
    }
};

TEST_F(DbReturnNoticeList, ConditionsAreBoundAndFollowTheFilledFields)
{
    // The three notices differ in number, date and source, so each filter below can be seen to
    // pick some and leave others: dated the 10th, 12th and 14th, the last one taken from the
    // order.
    const long long percent = saved(QStringLiteral("T%1"), QStringLiteral("2024-04-10"));
    const long long under = saved(QStringLiteral("T_2"), QStringLiteral("2024-04-12"));
    const long long quote = saved(QStringLiteral("T'3"), QStringLiteral("2024-04-14"), RtFieldOrder);
    Cg_GoodsOutputQuery q;
    const auto set = [&q](int i, const QString &text, const QString &tag = {}) { q.field(i)->setValue(text, tag); };
    // Blanks the fields from 0 through Material, so nothing the dialog fills in by itself can
    // narrow the results.
    for (int i = 0; i <= Cg_GoodsOutputQuery::Material; ++i)
        set(i, QString());
    EXPECT_EQ(listed(q), (QList<long long>{percent, under, quote}));
    // Receipt notices never appear.
    EXPECT_FALSE(listed(q).contains(receiptId));

    set(Cg_GoodsOutputQuery::Number, QStringLiteral("%"));
    // The typed character must match literally. Taken as a LIKE wildcard, % or _ would match all
    // three numbers; as itself it finds only T%1 or T_2.
    EXPECT_EQ(listed(q), QList<long long>{percent});
    set(Cg_GoodsOutputQuery::Number, QStringLiteral("_"));
    EXPECT_EQ(listed(q), QList<long long>{under});
    set(Cg_GoodsOutputQuery::Number, QStringLiteral("'"));
    // A quote pasted into the SQL text would end the string literal; as a bound value it simply
    // finds T'3.
    EXPECT_EQ(listed(q), QList<long long>{quote});
    set(Cg_GoodsOutputQuery::Number, QString());

    set(Cg_GoodsOutputQuery::DateFrom, QStringLiteral("2024-04-12"));
    set(Cg_GoodsOutputQuery::DateTo, QStringLiteral("2024-04-13"));
    // The range from the 12th to the 13th keeps the notice dated on its first day and drops those
    // of the 10th and 14th.
    EXPECT_EQ(listed(q), QList<long long>{under});
    set(Cg_GoodsOutputQuery::DateFrom, QString());
    set(Cg_GoodsOutputQuery::DateTo, QString());

    set(Cg_GoodsOutputQuery::ReceiptNumber, receiptNum);
    // The third notice was made from the order, so it has no receipt number to match.
    EXPECT_EQ(listed(q), (QList<long long>{percent, under}));
    set(Cg_GoodsOutputQuery::ReceiptNumber, QString());

    // The order filter needs its text: a tag left behind filters nothing.
    set(Cg_GoodsOutputQuery::Order, QString(), QString::number(orderId + 1));
    EXPECT_EQ(listed(q).size(), 3);
    set(Cg_GoodsOutputQuery::Order, orderNum, QString::number(orderId + 1));
    // With text present it is the tag that filters: the number typed is the right one, but the id
    // beside it is one too high, so nothing is found.
    EXPECT_TRUE(listed(q).isEmpty());
    set(Cg_GoodsOutputQuery::Order, QString());
    set(Cg_GoodsOutputQuery::Plan, QString(), QStringLiteral("5"));
    EXPECT_EQ(listed(q).size(), 3);
    set(Cg_GoodsOutputQuery::Plan, QStringLiteral("JH"), QStringLiteral("5"));
    // The plan follows the same rule: tag 5 without text left all three in, while with text it
    // matches none of them.
    EXPECT_TRUE(listed(q).isEmpty());
    set(Cg_GoodsOutputQuery::Plan, QString());

    // The sort is a property of the material, not of the notice. All three notices return P001, so
    // giving P001 sort 01 makes them all match 01 and none match 02.
    conn().insertRow(QStringLiteral("Cg_PurSort"), {{QStringLiteral("PurSortCode"), QStringLiteral("01")},
                                                   {QStringLiteral("PurSortName"), QStringLiteral("芯片")}});
    conn().execute(QStringLiteral("UPDATE gy_material SET pursortcode = '01' WHERE MNumber = 'P001'"));
    set(Cg_GoodsOutputQuery::PurSort, QStringLiteral("芯片"), QStringLiteral("01"));
    EXPECT_EQ(listed(q).size(), 3);
    set(Cg_GoodsOutputQuery::PurSort, QStringLiteral("其他"), QStringLiteral("02"));
    EXPECT_TRUE(listed(q).isEmpty());
    set(Cg_GoodsOutputQuery::PurSort, QString());

    // Only the notice dated the 12th is audited, so option 2 must list that one and option 1 the
    // other two. Checking option 1 is expected to replace option 2, not add to it.
    ReturnNoticeStore(conn(), ReceiptNoticeContext::fromSession()).audit(under);
    q.Opt_Check[2]->setChecked(true);
    EXPECT_EQ(listed(q), QList<long long>{under});
    q.Opt_Check[1]->setChecked(true);
    EXPECT_EQ(listed(q), (QList<long long>{percent, quote}));
}

TEST_F(DbReturnNoticeList, OfADeleteRacingAnAuditOneWins)
{
    const long long id = saved(QStringLiteral("T1"), QStringLiteral("2024-04-10"));
    // The context is taken once here and shared by both workers, so neither has to read the
    // session itself.
    const ReceiptNoticeContext ctx = ReceiptNoticeContext::fromSession();
    // Sized before the run so that each worker only writes to its own slot: 0 for the audit, 1 for
    // the delete.
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        ReturnNoticeStore store(c, ctx);
        const BillOutcome o = w == 0 ? store.audit(id) : store.remove(id);
        results[w] = o ? QStringLiteral("ok") : o.message;
    });
    // Either order is allowed, but not two successes or two refusals. The branches below check
    // that the surviving data and the loser's message agree with the winner.
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    const bool exists = value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id}).toInt() == 1;
    if (results[0] == u"ok") {
        EXPECT_TRUE(exists);
        EXPECT_EQ(checker(id), QStringLiteral("张经理"));
        EXPECT_EQ(results[1], QStringLiteral("该单据已审核确认,不能修改或删除!"));
    } else {
        EXPECT_FALSE(exists);
        EXPECT_EQ(results[0], QStringLiteral("该单据可能被其他用户删除!"));
    }
}

// The list's delete tells its store's refusals by their kind, in the list's
// own words: an audited notice, the store's own failure (nothing removed)
// and a notice another user deleted, whose rows leave the list.
TEST_F(DbReturnNoticeList, ItsDeleteTellsTheStoresRefusalsByKindInTheListsWords)
{
    // The using declaration makes deleteRecord public in the derived type, so the test can call it
    // without going through the list's user interface.
    struct Door : Cg_GoodsOutputList {
        using Cg_GoodsOutputList::deleteRecord;
    } list;
    // Expected texts come from the list's own design, so the checks show which message was chosen
    // rather than its wording.
    const ListMessages &m = list.design().messages;
    const long long audited = saved(QStringLiteral("T1"), QStringLiteral("2024-04-10"));
    ASSERT_TRUE(ReturnNoticeStore(conn(), ReceiptNoticeContext::fromSession()).audit(audited));
    const ListDeleteOutcome a = list.deleteRecord(conn(), audited);
    EXPECT_EQ(a.kind, ListDeleteOutcome::Refused);
    EXPECT_EQ(a.message, m.audited);

    const long long id = saved(QStringLiteral("T2"), QStringLiteral("2024-04-10"));
    // Simulates a database failure by throwing from the trace hook at any statement that begins
    // with DELETE, in either case.
    conn().setStatementTrace([](const TracedStatement &t) {
        if (t.sql.startsWith(u"DELETE", Qt::CaseInsensitive))
            throw DbError(DbError::Other, QStringLiteral("disk full"));
    });
    const ListDeleteOutcome failed = list.deleteRecord(conn(), id);
    // The hook must be removed before the test's own DELETE statements below, which it would
    // otherwise stop as well.
    conn().setStatementTrace({});
    EXPECT_EQ(failed.kind, ListDeleteOutcome::Refused);
    EXPECT_EQ(failed.message, m.deleteFailed);
    // saved() keeps one line per notice, so a count of 1 shows that the failed delete left the
    // line in place.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"), {id}).toInt(), 1);

    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"), {id});
    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id});
    // The rows are really gone now, so the outcome is Gone and not Refused, which is how a caller
    // can tell that the row should leave the list.
    const ListDeleteOutcome gone = list.deleteRecord(conn(), id);
    EXPECT_EQ(gone.kind, ListDeleteOutcome::Gone);
    EXPECT_EQ(gone.message, m.vanished);
}

// From the desktop: the list after its query dialog, one row per line,
// quantities and amounts shown as the operator entered them.
TEST_F(DbReturnNoticeList, TheDesktopShowsTheListAfterItsQueryDialog)
{
    WindowRegistry registry;
    registerReturnNoticeListWindows(registry);
    WindowRegistryScope registryScope(registry);
    const long long id = saved(QStringLiteral("T1"), QStringLiteral("2024-04-16"));
    // Set before the dispatcher is called, because the query dialog opens during that call. The
    // handler clicks the confirm button with the fields untouched and passes on the dialog's own
    // result.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_GoodsOutputQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("退货通知单列表查询条件"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_thlb")), DispatchOutcome::Done);
    // A QPointer turns null if the window is destroyed, so the assertion and the wait never work
    // on a dangling list.
    QPointer<Cg_GoodsOutputList> list = registry.existing<Cg_GoodsOutputList>(QStringLiteral("Cg_GoodsOutputList"));
    ASSERT_TRUE(list);
    // The grid is read only after the list's timer has stopped; qWaitFor keeps the event loop
    // running meanwhile and gives up after its timeout.
    EXPECT_TRUE(QTest::qWaitFor([&list] { return !list->Timer1->isActive(); }));
    const Grid &g = *list->CxbbGrid;
    QStringList shown;
    // Starts below the fixed heading rows and skips rows without an id in column 0, so only rows
    // that stand for a notice are compared.
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (!g.TextMatrix(r, 0).isEmpty())
            shown << g.TextMatrix(r, 0) + u' ' + g.TextMatrix(r, list->gridLayout().ColOf(QStringLiteral("004"))) + u' ' +
                         g.TextMatrix(r, list->gridLayout().ColOf(QStringLiteral("021")));
    // The one unit returned is shown as 1, without the minus sign it is stored with and without
    // trailing decimals.
    EXPECT_EQ(shown, QStringList{QString::number(id) + u' ' + receiptNum + QStringLiteral(" 1")});
    list->close();
    // Releases the windows still held before the registry scope and the registry, both locals of
    // this test, are destroyed.
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}
