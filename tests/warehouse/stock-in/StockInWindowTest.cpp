#include "warehouse/stock-in/StockInFixture.h"
#include "support/DocumentLayoutCheck.h"

#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/DbError.h"
#include "warehouse/stock-in/StockInList.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"

#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace ly;

// The purchase receipt window on the receipt fixture; the operator may use
// both warehouses.
class DbStockInWindow : public WarehouseWindowTest<StockInDbTest, KF_FrmStockIn> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
    }
};

TEST_F(DbStockInWindow, ANoticeFillsANewReceiptWhichSavesAuditsAndDeletes)
{
    const long long n = notice({{"M1", "10"}, {"M3", "2"}});
    KF_FrmStockIn &w = open({});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.OptBlue->isChecked());

    // A blue receipt takes no return notice.
    const long long ret = notice({{"M1", "1"}}, true);
    ui->answer(ResultOk);
    w.setHeaderValue(0, QStringLiteral("SL%1").arg(ret));
    w.FillFromSource();
    EXPECT_EQ(ui->texts().last(), kStockInNoticeNotOpenMessage);

    w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
    w.FillFromSource();
    EXPECT_EQ(w.headerTag(3), QStringLiteral("01"));
    EXPECT_EQ(w.headerTag(4), QStringLiteral("S1"));
    EXPECT_FALSE(w.headerText(2).isEmpty()); // the previewed number
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(2), u"011"), QStringLiteral("24"));
    // Copied quantities show with the account set's quantity decimals.
    for (const char16_t *key : {u"007", u"011"})
        EXPECT_EQ(w.WglrGrid->TextDisplay(w.entry->rowOfLine(2), w.entry->colOf(key)), QStringLiteral("24.00"));
    // Leaving a changed line without its area is refused, on the area.
    typeCell(w, 1, QStringLiteral("014"), QStringLiteral("TI"));
    ui->answer(ResultOk);
    EXPECT_FALSE(w.entry->FinishCellEdit());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("仓库设置为货区管理,货区不能为空!"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"005"));
    w.entry->HideCellEditors();
    for (int line : {1, 2})
        typeCell(w, line, QStringLiteral("005"), QStringLiteral("A1"));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"005"), QStringLiteral("货区A1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("3"));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"009"), QStringLiteral("30.00"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(stock("M3"), QStringLiteral("24"));
    EXPECT_EQ(received(n, 2), QStringLiteral("2"));
    const long long id = w.billId();

    // Audited: no edit, no delete.
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QStringLiteral("张仓管"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    w.runToolbarAction(QStringLiteral("shqs"));
    ui->answer(ResultOk);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toInt(), 0);
    EXPECT_EQ(stock("M3"), QStringLiteral("0"));
    EXPECT_EQ(received(n, 2), QStringLiteral("0"));
}

namespace {

// The list's delete as its 删除 runs it, after the confirmation.
class ListUnderTest : public KF_FrmStockInList {
public:
    using KF_FrmStockInList::deleteRecord;
    using KF_FrmStockInList::deleteRefusal;
};

} // namespace

TEST_F(DbStockInWindow, TheListDeletesThroughTheStoreWithTheReversal)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M2", "6", "A1", "B1"), inLine("M1", "2")};
    const long long id = inSaved(d);
    ListUnderTest list;
    ASSERT_TRUE(inStore().audit(id));
    EXPECT_EQ(list.deleteRefusal(conn(), id).value_or(QString()), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(list.deleteRecord(conn(), id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(inStore().unaudit(id));
    // The store failing is told in the list's own words, by the refusal's
    // kind; nothing goes.
    conn().setStatementTrace([](const TracedStatement &t) {
        if (t.sql.startsWith(u"DELETE", Qt::CaseInsensitive))
            throw DbError(DbError::Other, QStringLiteral("disk full"));
    });
    const ListDeleteOutcome failed = list.deleteRecord(conn(), id);
    conn().setStatementTrace({});
    EXPECT_EQ(failed.kind, ListDeleteOutcome::Refused);
    EXPECT_EQ(failed.message, list.design().messages.deleteFailed);
    EXPECT_NE(failed.message, kWarehouseDeleteFailed);
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("2"));
    EXPECT_FALSE(list.deleteRefusal(conn(), id));
    EXPECT_EQ(list.deleteRecord(conn(), id).kind, ListDeleteOutcome::Deleted);
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("0"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("0"));
    const ListDeleteOutcome again = list.deleteRecord(conn(), id);
    EXPECT_EQ(again.kind, ListDeleteOutcome::Gone);
    EXPECT_EQ(again.message, QStringLiteral("此采购入库单已被其他用户删除!"));
    expectReceiptTotals("after the list's delete");
}

// The list and its query dialog on the same session, through the registry.
class DbStockInList : public WarehouseListTest<DbStockInWindow, KF_FrmStockInList, &registerStockInListWindows> {};

TEST_F(DbStockInList, TheListShowsReceiptLinesByItsConditionsAndTheAreaIsCheckedInTheWarehouse)
{
    const long long n = notice({{"M1", "10"}});
    StockInDraft blue = inDraft();
    blue.noticeId = n;
    blue.lines = {inLine("M1", "10"), inLine("M2", "5", "A2", "B1")};
    ASSERT_FALSE(inStore().save(blue)); // M2 is not on the notice
    blue.lines.removeLast();
    const long long b = inSaved(blue);
    StockInDraft red = inDraft(true);
    red.lines = {inLine("M1", "4")};
    const long long r = inSaved(red);

    list_ = std::make_unique<KF_FrmStockInList>();
    list_->show();
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(KF_FrmStockInQuery::DateFrom), QStringLiteral("2024-04-15"));
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{QString::number(b), QString::number(r)}));
    EXPECT_EQ(column(QStringLiteral("011")), (QStringList{QStringLiteral("10"), QStringLiteral("-4")}));
    const int quantity = list_->gridLayout().ColOf(QStringLiteral("011"));
    EXPECT_EQ(list_->CxbbGrid->TextDisplay(list_->CxbbGrid->FixedRows() + 1, quantity), QStringLiteral("-4.00"));
    EXPECT_EQ(column(QStringLiteral("005")), (QStringList{QStringLiteral("SL%1").arg(n), QString()}));

    // The notice condition; an area of another warehouse is refused.
    q->field(KF_FrmStockInQuery::Notice)->setValue(QStringLiteral("SL%1").arg(n), QString::number(n));
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{QString::number(b)}));
    q->field(KF_FrmStockInQuery::Warehouse)->setValue(QStringLiteral("备品库"), QStringLiteral("02"));
    EntryField *area = q->field(KF_FrmStockInQuery::Area);
    area->clear();
    QTest::keyClicks(area, QStringLiteral("A1"));
    ui->answer(ResultOk);
    EXPECT_FALSE(area->checkContent());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此货区不存在!"));
}

TEST_F(DbStockInWindow, TheLinesStandBelowTheHeader)
{
    expectLinesBelowHeader(open({}));
}

// Typing another material over a copied line makes it a line typed by hand:
// it counts on the notice's line of its new material, not on the one it was
// copied from.
TEST_F(DbStockInWindow, TypingAnotherMaterialOverACopiedLineClearsItsNoticeLine)
{
    const long long n = notice({{"M1", "10"}, {"M3", "1"}});
    KF_FrmStockIn &w = open({});
    w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
    w.FillFromSource();
    ASSERT_EQ(w.entry->lineCount(), 2);
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1")); // the same material keeps its line
    EXPECT_EQ(w.draft().lines[0].noticeSubId, 1);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M3"));
    EXPECT_EQ(w.draft().lines[0].noticeSubId, 0);
    for (int line : {1, 2})
        typeCell(w, line, QStringLiteral("011"), QStringLiteral("6"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("A1"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    EXPECT_EQ(received(n, 2), QStringLiteral("1"));
}

// A number cell holding what no number column can take exactly is refused
// by the save at its line, never stored as the number it starts with.
TEST_F(DbStockInWindow, ANumberTheSaveCannotReadExactlyIsRefusedAtItsLine)
{
    struct Case {
        const char *column;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"011", "1e15", "(第 1 行分录)-实收数量必须为数字!"},
        {"011", "1234567890123456789012345678901234567890", "(第 1 行分录)-实收数量必须为数字!"},
        {"008", "12abc", "(第 1 行分录)-单价必须为数字!"},
        {"007", "abc", "(第 1 行分录)-应收数量必须为数字!"},
    };
    const long long n = notice({{"M1", "10"}});
    KF_FrmStockIn &w = open({});
    w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
    w.FillFromSource();
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("3"));
    const int row = w.entry->rowOfLine(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString column = QString::fromLatin1(c.column);
        const QString kept = w.entry->cell(row, column);
        w.entry->setCell(row, column, QString::fromLatin1(c.text));
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201'")).toInt(), 0);
        w.entry->setCell(row, column, kept);
    }
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
}

// A receipt filled from an audited notice whose material has since been
// marked not bought saves as the notice gave it; stored, its area given
// areas below it on another workstation, reopened and its price edited, it
// saves again as it was. An area entered since and deleted between its
// cell's check and 保存 is refused in the cell's words at its cell.
TEST_F(DbStockInWindow, LinesFromANoticeOrStoredBeforeAreSavedWhateverTheirRowsSayOfNewEntries)
{
    const long long n = notice({{"M1", "10"}, {"M3", "1"}});
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 0 WHERE MNumber = 'M1'"));
    KF_FrmStockIn &w = open({});
    w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
    w.FillFromSource();
    ASSERT_EQ(w.entry->lineCount(), 2);
    for (int line : {1, 2})
        typeCell(w, line, QStringLiteral("005"), QStringLiteral("A1"));
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    const long long id = w.billId();
    EXPECT_EQ(received(n, 1), QStringLiteral("10"));

    conn().execute(QStringLiteral("UPDATE KF_MArea SET endflag = 0 WHERE MArea = 'A1'"));
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
    KF_FrmStockIn &again = open(how);
    ASSERT_EQ(again.billId(), id);
    again.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(again.operStatus(), QStringLiteral("3"));
    ASSERT_EQ(again.entry->cell(again.entry->rowOfLine(1), u"005"), QStringLiteral("货区A1"));
    ASSERT_EQ(again.entry->cell(again.entry->rowOfLine(2), u"005"), QStringLiteral("货区A1"));
    typeCell(again, 1, QStringLiteral("008"), QStringLiteral("3"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    again.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(again.operStatus(), QStringLiteral("1")) << ui->texts().mid(told).join(u'|').toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Price FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = 1"),
                            {id}).toString().toDouble(), 3);
    EXPECT_EQ(stock("M1", "A1"), QStringLiteral("10"));
    EXPECT_EQ(received(n, 1), QStringLiteral("10"));

    again.runToolbarAction(QStringLiteral("xg"));
    typeCell(again, 2, QStringLiteral("005"), QStringLiteral("A2"));
    ASSERT_EQ(again.entry->cell(again.entry->rowOfLine(2), u"005"), QStringLiteral("货区A2"));
    conn().execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = 'A2'"));
    const qsizetype before = ui->texts().size();
    ui->answer(ResultOk, 3);
    again.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(before), QStringList{QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!")});
    EXPECT_EQ(again.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(again.WglrGrid->Row(), again.entry->rowOfLine(2));
    EXPECT_EQ(again.WglrGrid->Col(), again.entry->colOf(u"005"));
    EXPECT_EQ(stock("M3", "A1"), QStringLiteral("12"));
}

// A receipt stored in an area deleted since (before deletes asked for its
// lines) shows the area's code, so its save tells the area gone in the area
// cell's words, at that cell, rather than as an area missing.
TEST_F(DbStockInWindow, AStoredLineWhoseAreaIsGoneIsToldSoInTheAreasWords)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "5", "A2")};
    const long long id = inSaved(d);
    conn().execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = 'A2'"));
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmStockIn &w = open(how);
    const int row = w.entry->rowOfLine(1);
    EXPECT_EQ(w.entry->cell(row, u"005"), QStringLiteral("A2"));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!")});
    EXPECT_EQ(w.WglrGrid->Row(), row);
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"005"));
}

// A receipt whose goods were mostly issued, corrected in its window: a price
// saves; the batch line keeps what its batch gave out, its quantity no lower;
// a lowering beyond the stock is told at its quantity cell with what was on
// hand before the save; the delete stays refused.
TEST_F(DbStockInWindow, AReceiptWhoseGoodsWereIssuedIsCorrectedWithinWhatItsStockCovers)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "20"), inLine("M2", "20", "A1", "B1")};
    const long long id = inSaved(d);
    ly::SellOutDraft issue = draft();
    issue.lines = {line("M1", "15"), line("M2", "15", "A1", "B1")};
    saved(issue);
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmStockIn &w = open(how);
    const auto save = [&] {
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk, 3);
        w.runToolbarAction(QStringLiteral("bc"));
        return ui->texts().mid(told);
    };
    const auto at = [&](int line) {
        EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(line));
        EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"011"));
    };
    const QString savedText = QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2);

    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("0.4"));
    EXPECT_EQ(save(), QStringList{savedText});
    EXPECT_EQ(stock("M1"), QStringLiteral("5"));

    w.runToolbarAction(QStringLiteral("xg"));
    typeCell(w, 2, QStringLiteral("011"), QStringLiteral("14"));
    EXPECT_EQ(save(), QStringList{QStringLiteral("(第 2 行分录)-实收数量不能小于该批次已出库的数量:15")});
    at(2);
    typeCell(w, 2, QStringLiteral("011"), QStringLiteral("16"));
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("14"));
    EXPECT_EQ(save(), QStringList{QStringLiteral("您要出库的数量大于现存量,现存量为:5")});
    at(1);
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("17"));
    EXPECT_EQ(save(), QStringList{savedText});
    EXPECT_EQ(stock("M1"), QStringLiteral("2"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("1"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? "
                                           "AND InOutSubID = 2"),
                            {id})
                  .toString()
                  .toDouble(),
              15);

    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), kStockInBatchIssuedMessage);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toInt(), 1);
    expectReceiptTotals("after the window's edits");
}

// A stored receipt opens, and a new one fills from its notice, in as many
// statements with twenty lines of twenty materials over two areas as with
// three: the lines' names are read together, not line by line.
TEST_F(DbStockInWindow, OpeningAndFillingSendAsManyStatementsForManyLinesAsForFew)
{
    QVector<QByteArray> codes;
    for (int i = 1; i <= 20; ++i) {
        codes << "X" + QByteArray::number(i).rightJustified(2, '0');
        conn().insertRow(QStringLiteral("gy_material"),
                         {{QStringLiteral("MNumber"), QString::fromLatin1(codes.last())},
                          {QStringLiteral("MName"), QStringLiteral("名") + QString::fromLatin1(codes.last())},
                          {QStringLiteral("ispurchase"), 1}, {QStringLiteral("PurInvCon1"), 1},
                          {QStringLiteral("PurInvCon2"), 1}});
    }
    Connection &c = Session::current().DataConnect();
    const auto sent = [&c](const std::function<void()> &act) {
        const unsigned long long before = c.statementCount();
        act();
        return c.statementCount() - before;
    };
    struct Sent {
        unsigned long long fill = 0, open = 0;
    };
    const auto receiptOf = [&](int lines) {
        QVector<NoticeLine> wanted;
        for (int i = 0; i < lines; ++i)
            wanted.append(NoticeLine{codes.at(i).constData(), "2"});
        const long long n = notice(wanted);
        Sent s;
        window_.reset();
        KF_FrmStockIn &w = open({});
        w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
        s.fill = sent([&] { w.FillFromSource(); });
        EXPECT_EQ(w.entry->lineCount(), lines);
        EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(lines), u"002"), QStringLiteral("名") + QString::fromLatin1(codes.at(lines - 1)));
        StockInDraft d = inDraft();
        EXPECT_TRUE(inStore().fillFromNotice(n, d));
        for (int i = 0; i < d.lines.size(); ++i)
            d.lines[i].area = QString::fromLatin1(i % 2 ? "A2" : "A1");
        const long long id = inSaved(d);
        window_.reset();
        DocumentOpen how;
        how.Str_CallParam = OpenMode::View;
        how.Lng_OpenBillID = id;
        s.open = sent([&] { open(how); });
        EXPECT_EQ(window_->entry->cell(window_->entry->rowOfLine(lines), u"005"),
                  lines % 2 ? QStringLiteral("货区A1") : QStringLiteral("货区A2"));
        return s;
    };
    receiptOf(3); // what a session reads once is read
    const Sent few = receiptOf(3), many = receiptOf(20);
    EXPECT_EQ(many.fill, few.fill);
    EXPECT_EQ(many.open, few.open);
}
