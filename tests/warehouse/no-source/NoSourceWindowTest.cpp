/*
 * Runs the three stock windows that take documents without a source order against a real database:
 * most tests once per window, the rest on the one window whose rule differs. The shared fixture
 * stocks two warehouses, offers helpers that build and save drafts through the store, and opens
 * windows over them. A test then types into header or grid, presses toolbar actions by key and
 * compares cells, messages, database rows and stock. Replies to message boxes are set before the
 * action that raises them. A warehouse must be accepted before lines are typed, since areas and
 * price columns depend on it.
 */
#include "warehouse/sell-out/SellOutFixture.h"
#include "support/DocumentLayoutCheck.h"

#include "core/AccountOptions.h"
#include "core/Session.h"
#include "print/PrintTestSupport.h"
#include "print/PrinterAccess.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QTest>

using namespace ly;

namespace {

// Maps a window class to its document kind at compile time. The primary template has no body, so a
// window added to the type list without its own specialization fails to compile instead of running
// with a wrong kind.
template <class W>
struct KindOf;
template <>
struct KindOf<KF_FrmProductIn> {
    static const NoSourceDocumentKind &get() { return productInKind(); }
};
template <>
struct KindOf<KF_FrmOtherIn> {
    static const NoSourceDocumentKind &get() { return otherInKind(); }
};
template <>
struct KindOf<KF_FrmOtherOut> {
    static const NoSourceDocumentKind &get() { return otherOutKind(); }
};

} // namespace

// One of the three windows on the issue fixture (warehouse 01 with areas A1
// and A2, 02 without; M1 plain, M2 batch-managed), the operator allowed both
// warehouses; an issue finds 100 of M1 in area A1 and 50 of M2 batch B1 in
// 01, and 20 of M1 in 02.
template <class W>
class DbNoSourceWindow : public WarehouseWindowTest<SellOutDbTest, W> {
protected:
    // The base SetUp runs first, as the steps after it work on what it prepares. The receipts are
    // booked for receipt windows too, so all three kinds start from the same stock: stock("M1")
    // reads 100 at the start of a test, the 20 in warehouse 02 not being counted in it.
    void SetUp() override
    {
        WarehouseWindowTest<SellOutDbTest, W>::SetUp();
        this->grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        this->receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
        this->receipt({{"M1", "20"}}, QStringLiteral("02"));
    }

    // The base class depends on the template parameter, so typed tests must reach inherited and
    // fixture members through this->; the TEST_F tests at the end use a concrete class and can
    // leave it out.
    static const NoSourceDocumentKind &kind() { return KindOf<W>::get(); }
    const NoSourceHeaderFields &fields() const { return kind().fields; }
    // Builds a new store on each call, bound to this window's kind, so a test can save or load
    // without going through the window under test.
    NoSourceStore kindStore() { return NoSourceStore(this->conn(), this->context(), kind()); }

    // A draft without lines; the caller adds them before saving. The date is the one a new entry
    // shows as its own, so a window opened for entry finds these documents in its navigation
    // unless a test moves the date.
    NoSourceDraft nsDraft(bool red = false) const
    {
        NoSourceDraft d;
        d.red = red;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("01");
        d.operType = kind().operType;
        return d;
    }
    // The area is A1 whatever the caller wants, so a line for warehouse 02, which keeps no areas,
    // must have it cleared, and one for A2 must have it replaced. Each number text must be one
    // Decimal::parse accepts, because the result is dereferenced at once. Money is not computed
    // from quantity and price: pass both so that they agree.
    static NoSourceLine nsLine(const char *material, const char *quantity, const char *batch = "",
                               const char *money = "0", const char *price = "0")
    {
        NoSourceLine l;
        l.material = QString::fromLatin1(material);
        l.area = QStringLiteral("A1");
        l.batch = QString::fromLatin1(batch);
        l.quantity = *Decimal::parse(QString::fromLatin1(quantity));
        l.quantityDue = l.quantity;
        l.money = *Decimal::parse(QString::fromLatin1(money));
        l.price = *Decimal::parse(QString::fromLatin1(price));
        return l;
    }
    // Takes the draft by reference because the save writes the new id into it, and that id is what
    // comes back. A failed save is reported with EXPECT, since ASSERT cannot be used in a function
    // that returns a value; the test goes on after it.
    long long nsSaved(NoSourceDraft &d)
    {
        const BillOutcome o = kindStore().save(d);
        EXPECT_TRUE(o.ok) << o.message.toStdString();
        return d.id;
    }

    // Opens one stored document in the view mode, without a list condition, so the window has no
    // documents to move through.
    W &openView(long long id)
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::View;
        how.Lng_OpenBillID = id;
        return this->open(how);
    }
    // A new entry given up: the window browses the business date's documents.
    W &openBrowsing()
    {
        // Opened with nothing set, the window starts a new entry. It has to be given up with "fq"
        // before "first" can load a document.
        W &w = this->open({});
        w.runToolbarAction(QStringLiteral("fq"));
        w.runToolbarAction(QStringLiteral("first"));
        return w;
    }
    // Types the code key by key and then calls the header check directly, so acceptance does not
    // hinge on the focus leaving the field. The field is cleared first, which lets a test accept a
    // second warehouse over the first. The ASSERT ends only this helper, not the test that called
    // it.
    void acceptWarehouse(W &w, const QString &code)
    {
        EntryField *f = w.LrText(fields().warehouse);
        f->setFocus();
        f->clear();
        QTest::keyClicks(f, code);
        ASSERT_TRUE(w.CheckHeaderField(fields().warehouse));
    }
    // The operation types the system writes are refused typed by hand; any
    // other text is the operator's own.
    void expectSystemTypesRefusedByHand(W &w, const char *systemType, const char *handType)
    {
        // A kind may have no operation type field, its index then being negative, so call this
        // only for kinds that have one.
        const int op = fields().operType;
        struct Case {
            QString text;
            bool accepted;
        };
        // The refused text comes first, so the accepted ones after it also show that a refusal
        // does not leave the field stuck. An empty type counts as the operator's own and passes.
        const Case cases[] = {{QString::fromUtf8(systemType), false},
                              {QString::fromUtf8(handType), true},
                              {QStringLiteral("赠品"), true},
                              {QString(), true}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            EntryField *f = w.LrText(op);
            f->setFocus();
            f->clear();
            // QTest::keyClicks turns each character into Latin-1, which these Chinese texts would
            // not survive, so the text is inserted whole.
            f->insert(c.text);
            // The message appears inside the check, so its reply must be waiting before the call.
            // Accepted texts raise none and get no reply.
            if (!c.accepted)
                this->ui->answer(ResultOk);
            EXPECT_EQ(w.CheckHeaderField(op), c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(this->ui->texts().last(), kSystemOperationTypeMessage);
            }
        }
    }
    // Columns go by key, not by position. In these tests 001 is the material, 005 the area as
    // shown, 900 the area's code, 006 the batch, 007 the quantity, 008 the price, 009 the money,
    // 010 the expiry date, 011 the plan price and 012 the plan money.
    bool hidden(W &w, const char *key) { return w.WglrGrid->ColHidden(w.entry->colOf(QString::fromLatin1(key))); }
    // Takes the document's line number, counted from 1, and lets rowOfLine turn it into the grid
    // row; passing a grid row here would read another line.
    QString cell(W &w, int line, const char *key)
    {
        return w.entry->cell(w.entry->rowOfLine(line), QString::fromLatin1(key));
    }
};

using NoSourceWindows = ::testing::Types<KF_FrmProductIn, KF_FrmOtherIn, KF_FrmOtherOut>;
// Each TYPED_TEST below is instantiated once for every class in this list, so what it expects must
// hold for all three kinds or branch on kind().
TYPED_TEST_SUITE(DbNoSourceWindow, NoSourceWindows);

// Three documents are stored, differing from the window's own in day or in bill code, and only the
// one matching both may turn up in the navigation.
TYPED_TEST(DbNoSourceWindow, ANewEntryGoesThroughTheBusinessDatesDocumentsOfItsOwnBillCode)
{
    NoSourceDraft mine = this->nsDraft();
    mine.lines = {this->nsLine("M1", "2")};
    const long long own = this->nsSaved(mine);
    NoSourceDraft otherDay = this->nsDraft();
    otherDay.date = QDate(2024, 4, 14);
    otherDay.lines = {this->nsLine("M1", "1")};
    this->nsSaved(otherDay);
    // Another kind's document of the same day is not among them.
    for (const NoSourceDocumentKind *k : {&productInKind(), &otherInKind()})
        if (k->billCode != this->kind().billCode) {
            // One foreign document is enough, hence the break. The product receipt window skips
            // itself and takes the other receipt; the other two windows take the product receipt
            // at once. Both candidates are receipts, so saving one needs no stock.
            NoSourceDraft d = this->nsDraft();
            d.operType = k->operType;
            d.lines = {this->nsLine("M1", "1")};
            ASSERT_TRUE(NoSourceStore(this->conn(), this->context(), *k).save(d).ok);
            break;
        }

    TypeParam &w = this->open({});
    const NoSourceHeaderFields &f = this->fields();
    // The status is "1" while browsing, "2" during a new entry and "3" while a stored document is
    // being edited; the tests below read it to tell whether a save or an edit took effect.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{own}));
    EXPECT_EQ(w.headerText(f.date), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(f.maker), QStringLiteral("张仓管"));
    // A negative index means this kind's header has no operation type field, and there is nothing
    // to read.
    if (f.operType >= 0) {
        EXPECT_EQ(w.headerText(f.operType), this->kind().operType);
    }
    EXPECT_TRUE(w.OptRed->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("xz"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("bc"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(w.LrText(f.number)->isEnabled());
    EXPECT_TRUE(w.LrText(f.warehouse)->isEnabled());
}

// Opened from a list: browsing, the navigation over the list's documents,
// each once however many lines it has, standing on the opened one.
TYPED_TEST(DbNoSourceWindow, OpenedFromAListItMovesThroughTheListsDocuments)
{
    NoSourceDraft a = this->nsDraft();
    // Two lines, so that a navigation query yielding a row per line would list this document
    // twice.
    a.lines = {this->nsLine("M1", "1"), this->nsLine("M1", "2")};
    const long long first = this->nsSaved(a);
    NoSourceDraft b = this->nsDraft();
    b.warehouse = QStringLiteral("02");
    b.lines = {this->nsLine("M1", "3")};
    // Warehouse 02 keeps no areas, and nsLine has filled in A1.
    b.lines[0].area.clear();
    const long long second = this->nsSaved(b);
    NoSourceDraft c = this->nsDraft();
    c.lines = {this->nsLine("M1", "4")};
    const long long third = this->nsSaved(c);

    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = third;
    // The list hands over its condition as SQL text with the value bound separately. It keeps only
    // warehouse 01, so of the three documents the second drops out and the set is first, third.
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1 and a.WhCode = ?"), {QStringLiteral("01")}};
    TypeParam &w = this->open(how);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(w.navigationSet(), (QVector<qint64>{first, third}));
    EXPECT_EQ(this->cell(w, 1, "007"), QStringLiteral("4"));
    EXPECT_TRUE(w.button(QStringLiteral("xg"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
    w.runToolbarAction(QStringLiteral("next")); // the last: shown again
    EXPECT_EQ(w.billId(), third);
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(w.billId(), first);
    EXPECT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(this->cell(w, 2, "007"), QStringLiteral("2"));
    // The second document did get an id, so it is missing from the navigation because of the
    // condition and not because it was never stored.
    EXPECT_NE(second, 0);
}

TYPED_TEST(DbNoSourceWindow, TheReadOnlyViewShowsARedDocumentWithPositiveAmounts)
{
    NoSourceDraft d = this->nsDraft(true);
    d.lines = {this->nsLine("M1", "5", "", "50", "10")};
    const long long id = this->nsSaved(d);
    // A red document is stored with its sign turned: the 5 entered lies in the table as -5. The
    // column that holds it depends on the kind, so its name comes from there. The window must turn
    // the sign back for display.
    ASSERT_EQ(this->conn()
                  .scalar(QStringLiteral("SELECT %1 FROM Gy_InoutSub WHERE InOutMainID = ?").arg(this->kind().quantityColumn),
                          {id})
                  .toString()
                  .toDouble(),
              -5);
    TypeParam &w = this->openView(id);
    EXPECT_EQ(w.billId(), id);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_TRUE(w.OptRed->isChecked());
    EXPECT_FALSE(w.OptRed->isEnabled());
    EXPECT_FALSE(w.OptBlue->isEnabled());
    EXPECT_EQ(this->cell(w, 1, "001"), QStringLiteral("M1"));
    // The line was saved with code A1; this column shows the area's name.
    EXPECT_EQ(this->cell(w, 1, "005"), QStringLiteral("货区A1"));
    EXPECT_EQ(this->cell(w, 1, "007"), QStringLiteral("5"));
    EXPECT_EQ(this->cell(w, 1, "009"), QStringLiteral("50"));
    EXPECT_EQ(this->cell(w, 1, "008"), QStringLiteral("10")); // price stored unsigned
    EXPECT_EQ(this->cell(w, 1, "011"), QString());            // no plan price: empty
    EXPECT_TRUE(w.navigationSet().isEmpty());
    // lastHeaderField is itself a valid index, so the loop includes it.
    for (int i = 0; i <= this->kind().lastHeaderField; ++i)
        EXPECT_FALSE(w.LrText(i)->isEnabled()) << "header field " << i;
    // Whatever would change, audit or leave the document is off in the view; printing with "dy"
    // stays possible.
    for (const char *key : {"xz", "xg", "sc", "zh", "sh", "bc", "fq", "shsh", "shqs", "first", "prev", "next", "last"})
        EXPECT_FALSE(w.button(QString::fromLatin1(key))->isEnabled()) << key;
    for (const char *key : {"dy", "yl", "fh"})
        EXPECT_TRUE(w.button(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_FALSE(w.canEnterGrid());
}

// Typed, saved, audited, refused while audited, unaudited, edited, deleted:
// the stock follows each save and the delete.
TYPED_TEST(DbNoSourceWindow, ADocumentTypedInTheGridIsSavedAuditedEditedAndDeleted)
{
    // Decides the direction of the stock: a quantity of 4 on the opening 100 gives 104 for a
    // receipt and 96 for an issue.
    const bool receipt = this->kind().flow == StockFlow::Receipt;
    const NoSourceHeaderFields &f = this->fields();
    TypeParam &w = this->open({});
    this->acceptWarehouse(w, QStringLiteral("01"));
    EXPECT_FALSE(w.headerText(f.number).isEmpty()); // the previewed number
    this->typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    EXPECT_EQ(this->cell(w, 1, "002"), QStringLiteral("M1"));
    this->typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    this->typeCell(w, 1, QStringLiteral("007"), QStringLiteral("4"));
    this->typeCell(w, 1, QStringLiteral("008"), QStringLiteral("2.5"));
    // The money follows from the two cells typed before it: 4 times 2.5 is 10.00.
    EXPECT_EQ(this->cell(w, 1, "009"), QStringLiteral("10.00"));
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(f.number));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const long long id = w.billId();
    // The queries further down look the document up by this id, so going on without one would
    // prove nothing.
    ASSERT_NE(id, 0);
    EXPECT_EQ(this->stock("M1"), receipt ? QStringLiteral("104") : QStringLiteral("96"));

    // Audited: no edit; the auditor is the operator's name.
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(f.checker), QStringLiteral("张仓管"));
    EXPECT_TRUE(w.Bl_BillChanged);
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(f.checker), QString());

    // Edited: number and warehouse stay, the editor becomes the maker, the
    // new quantity replaces the old one in stock.
    this->conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET Maker = ? WHERE InOutMainID = ?"),
                         {QStringLiteral("李库管"), id});
    // The maker was changed behind the window's back, so the document is loaded again. Only with
    // another name on show can the edit below be seen to put the operator's in its place.
    w.runToolbarAction(QStringLiteral("first"));
    EXPECT_EQ(w.headerText(f.maker), QStringLiteral("李库管"));
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(w.LrText(f.number)->isEnabled());
    EXPECT_FALSE(w.LrText(f.warehouse)->isEnabled());
    EXPECT_TRUE(w.LrText(f.remark)->isEnabled());
    EXPECT_FALSE(w.OptRed->isEnabled());
    EXPECT_EQ(w.headerText(f.maker), QStringLiteral("张仓管"));
    this->typeCell(w, 1, QStringLiteral("007"), QStringLiteral("6"));
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(f.number));
    // The edit replaces the saved 4 by 6 instead of adding to it: 100 and 6 give 106 or 94, where
    // booking both would give 110 or 90.
    EXPECT_EQ(this->stock("M1"), receipt ? QStringLiteral("106") : QStringLiteral("94"));
    EXPECT_EQ(this->conn().scalar(QStringLiteral("SELECT Maker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QStringLiteral("张仓管"));

    // This reply confirms the deletion question, which is the last text the window shows.
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("请确认是否删除当前单据?"));
    EXPECT_EQ(this->conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toInt(), 0);
    EXPECT_EQ(this->stock("M1"), QStringLiteral("100"));
    // The only document of this kind is gone, so the window stands on none and its id is 0.
    EXPECT_EQ(w.billId(), 0);
}

TYPED_TEST(DbNoSourceWindow, AnUnknownMaterialIsRefusedInItsCell)
{
    TypeParam &w = this->open({});
    this->acceptWarehouse(w, QStringLiteral("01"));
    // The refusal comes up while the cell is being typed, so the reply has to be ready before
    // typeCell.
    this->ui->answer(ResultOk);
    this->typeCell(w, 1, QStringLiteral("001"), QStringLiteral("NOPE"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("此物料编码不存在!"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"001"));
}

// The operator may paste more than the layout lets him type: the save names
// the field instead of the line the database would point at.
TYPED_TEST(DbNoSourceWindow, ARemarkTooLongForItsColumnIsRefusedNamingTheField)
{
    const NoSourceHeaderFields &f = this->fields();
    TypeParam &w = this->open({});
    this->acceptWarehouse(w, QStringLiteral("01"));
    this->typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    this->typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    this->typeCell(w, 1, QStringLiteral("007"), QStringLiteral("1"));
    // The field's own limit is lifted, or it would cut the text before the save could judge it.
    // One character decides: 256 are refused, 255 are saved.
    w.LrText(f.remark)->setMaxLength(1000);
    w.setHeaderValue(f.remark, QString(256, u'备'));
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(this->ui->texts().last(), QStringLiteral("备注录入数据超出允许范围!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.LrText(f.remark)->hasFocus());
    EXPECT_EQ(this->conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = ?"),
                                  {this->kind().billCode})
                  .toInt(),
              0);
    // Only the remark is shortened and the same entry saved again, which shows that the refusal
    // left the warehouse and the typed line as they were.
    w.setHeaderValue(f.remark, QString(255, u'备'));
    this->ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

// A number cell holding what no number column takes exactly is refused by
// the save at its line, never stored as the number it starts with.
TYPED_TEST(DbNoSourceWindow, ANumberTheSaveCannotReadExactlyIsRefusedAtItsLine)
{
    struct Case {
        const char *column;
        const char *text;
        const char *message;
    };
    // Each text fails in its own way: an exponent, more digits than can be held, digits followed
    // by letters, and no number at all. The message must name both the line and the column's own
    // caption.
    const Case cases[] = {
        {"007", "1e15", "(第 1 行分录)-数量必须为数字!"},
        {"007", "1234567890123456789012345678901234567890", "(第 1 行分录)-数量必须为数字!"},
        {"008", "12abc", "(第 1 行分录)-单价必须为数字!"},
        {"009", "abc", "(第 1 行分录)-金额必须为数字!"},
    };
    TypeParam &w = this->open({});
    this->acceptWarehouse(w, QStringLiteral("01"));
    this->typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    this->typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    this->typeCell(w, 1, QStringLiteral("007"), QStringLiteral("2"));
    const int row = w.entry->rowOfLine(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString column = QString::fromLatin1(c.column);
        const QString kept = w.entry->cell(row, column);
        // The text is set straight into the cell, past the checks that typing goes through, so the
        // save alone has to catch it.
        w.entry->setCell(row, column, QString::fromLatin1(c.text));
        this->ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(this->ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        // The good value goes back in, so each case has exactly one bad cell; otherwise the next
        // save could stop at the previous case's column.
        w.entry->setCell(row, column, kept);
    }
    EXPECT_EQ(this->conn()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = ?"), {this->kind().billCode})
                  .toInt(),
              0);
}

// Areas belong to a warehouse: changing it empties every line's area.
TYPED_TEST(DbNoSourceWindow, ChangingTheWarehouseEmptiesEveryLinesArea)
{
    TypeParam &w = this->open({});
    this->acceptWarehouse(w, QStringLiteral("01"));
    for (int line : {1, 2}) {
        this->typeCell(w, line, QStringLiteral("001"), QStringLiteral("M1"));
        this->typeCell(w, line, QStringLiteral("005"), QStringLiteral("A1"));
        this->typeCell(w, line, QStringLiteral("007"), QStringLiteral("1"));
    }
    w.entry->HideCellEditors();
    // The code has to be there before the warehouse changes, or the emptiness checked below would
    // hold without anything having been cleared.
    ASSERT_EQ(this->cell(w, 2, "900"), QStringLiteral("A1"));
    this->acceptWarehouse(w, QStringLiteral("02"));
    for (int line : {1, 2}) {
        EXPECT_EQ(this->cell(w, line, "005"), QString()) << line;
        EXPECT_EQ(this->cell(w, line, "900"), QString()) << line;
    }
    EXPECT_TRUE(this->hidden(w, "005"));
    // The draft built from the window is checked as well, because that is what a save would store.
    EXPECT_TRUE(w.draft().lines.at(0).area.isEmpty());
}

TYPED_TEST(DbNoSourceWindow, TheLinesStandBelowTheHeader)
{
    expectLinesBelowHeader(this->open({}));
}

// The plan-price columns and the print layout follow the price mode of the
// warehouse accepted in this window, whatever another window loaded last.
TYPED_TEST(DbNoSourceWindow, ThePlanColumnsFollowTheAcceptedWarehousesPriceMode)
{
    this->conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '02'"),
                         {QStringLiteral("计划价法")});
    this->conn().execute(QStringLiteral("UPDATE gy_material SET PlanPrice = 1.25 WHERE MNumber = 'M1'"));
    TypeParam &w = this->open({});
    // Before a warehouse is accepted the plan columns are hidden. The checks join both columns so
    // that neither may differ: hidden means both, shown means both.
    EXPECT_TRUE(this->hidden(w, "011") && this->hidden(w, "012"));
    this->acceptWarehouse(w, QStringLiteral("02"));
    EXPECT_FALSE(this->hidden(w, "011") || this->hidden(w, "012"));
    EXPECT_TRUE(this->hidden(w, "005")); // 02 keeps no areas
    EXPECT_EQ(w.printLayoutCode(), QStringLiteral("plan"));
    this->typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    // No area is typed, as this warehouse's area column is hidden.
    this->typeCell(w, 1, QStringLiteral("007"), QStringLiteral("4"));
    EXPECT_EQ(this->cell(w, 1, "011"), QStringLiteral("1.25"));
    // Plan money is quantity times the material's plan price: 4 times 1.25 is 5.00.
    EXPECT_EQ(this->cell(w, 1, "012"), QStringLiteral("5.00"));
    this->acceptWarehouse(w, QStringLiteral("01"));
    EXPECT_TRUE(this->hidden(w, "011") && this->hidden(w, "012"));
    EXPECT_FALSE(this->hidden(w, "005"));
    EXPECT_EQ(w.printLayoutCode(), QStringLiteral("default"));
}

// The print layouts of the design: plan prices for a warehouse priced by
// plan, prices and money for any other.
TYPED_TEST(DbNoSourceWindow, PrintsWithThePlanOrTheDefaultLayout)
{
    this->conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"),
                         {QStringLiteral("计划价法")});
    // The two prices differ so that the printed text tells the layouts apart: 4 at 2.5 is 10, and
    // 4 at the plan price of 1.75 is 7.
    NoSourceDraft d = this->nsDraft();
    NoSourceLine l = this->nsLine("M1", "4", "", "10", "2.5");
    l.planPrice = *Decimal::parse(QStringLiteral("1.75"));
    l.planMoney = *Decimal::parse(QStringLiteral("7"));
    d.lines = {l};
    const long long id = this->nsSaved(d);
    // Prints the window opened last, goes through window_ so that it still works after the second
    // openView, and returns the printed page as plain text. When nothing was printed it returns an
    // empty string, on which the checks for expected words fail.
    const auto printed = [&] {
        // Has to exist before the print action runs, as it collects the documents that action
        // sends to a printer.
        test::RecordingPrinters printers;
        this->ui->answer(ResultYes);
        this->window_->runToolbarAction(QStringLiteral("dy"));
        EXPECT_EQ(printers.documents.size(), 1);
        if (printers.documents.isEmpty())
            return QString();
        // The directory is removed when the lambda returns, so the PDF must be read before then.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("单据.pdf"));
        EXPECT_TRUE(writePdf(printers.documents[0], pdf, 1, printers.documents[0].pageCount()));
        QProcess p;
        // Needs pdftotext on the search path. The final "-" sends the text to standard output, and
        // -layout keeps the columns side by side.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    this->openView(id);
    QString text = printed();
    for (const QString &t : {this->kind().caption, QStringLiteral("成品库"), QStringLiteral("计划价"),
                             QStringLiteral("计划金额"), QStringLiteral("1.75"), QStringLiteral("货区A1")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("单价"))) << text.toStdString();

    // The stored document is untouched and only the warehouse changes its price mode, so the
    // second print shows that the layout follows the mode in force now.
    this->conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"),
                         {QStringLiteral("移动平均法")});
    this->openView(id);
    text = printed();
    for (const char *t : {"单价", "金额", "2.5", "M1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // Needed beside the check for 金额, which would also be found inside the plan layout's 计划金额.
    EXPECT_FALSE(text.contains(QStringLiteral("计划"))) << text.toStdString();
}

// A document saved with M1 in area A1, then M1 marked neither sold,
// produced nor made in the mill and A1 given areas below it on another
// workstation: reopened from a list, 修改 and the other line's quantity
// changed, 保存 saves it with its first line as stored.
TYPED_TEST(DbNoSourceWindow, AStoredLineWhoseMaterialLostItsKindOrWhoseAreaIsNoLeafIsSavedAsItWas)
{
    NoSourceDraft d = this->nsDraft();
    d.lines = {this->nsLine("M1", "2"), this->nsLine("M3", "1")};
    d.lines[1].area = QStringLiteral("A2");
    // M3 is not in the fixture's stock, so a kind that checks stock needs some in A2 before the
    // line can be saved.
    if (this->kind().checksStock())
        this->receipt({{"M3", "10", "A2"}});
    const long long id = this->nsSaved(d);
    // Changed only after the save, since the first line has to be stored while material and area
    // were still valid.
    this->conn().execute(
        QStringLiteral("UPDATE gy_material SET issale = 0, isproduce = 0, isinthemill = 0 WHERE MNumber = 'M1'"));
    this->conn().execute(QStringLiteral("UPDATE KF_MArea SET endflag = 0 WHERE MArea = 'A1'"));
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
    TypeParam &w = this->open(how);
    ASSERT_EQ(w.billId(), id);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    this->typeCell(w, 2, QStringLiteral("007"), QStringLiteral("3"));
    // Replies for up to three messages, more than a successful save shows; if the save is refused,
    // the assertion below prints what was said.
    this->ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << this->ui->texts().join(u'|').toStdString();
    // Read back through the store, not from the grid, so the comparison is with what the database
    // now holds.
    const std::optional<NoSourceDraft> stored = this->kindStore().load(id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->lines.size(), 2);
    EXPECT_EQ(stored->lines[0].material + u'|' + stored->lines[0].area + u'|' + stored->lines[0].quantity.toString(),
              QStringLiteral("M1|A1|2"));
    EXPECT_EQ(stored->lines[1].quantity.toString(), QStringLiteral("3"));
}

// --------------------------------------------------------------- one kind each

using DbProductInWindow = DbNoSourceWindow<KF_FrmProductIn>;
using DbOtherInWindow = DbNoSourceWindow<KF_FrmOtherIn>;
using DbOtherOutWindow = DbNoSourceWindow<KF_FrmOtherOut>;

// A stored batch and expiry date show whatever the options say now: hidden,
// they would be lost by the next save. The issue never shows an expiry date.
TEST_F(DbProductInWindow, AStoredBatchAndExpiryShowWhateverTheOptionsSayNow)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET isbzqgl = 1 WHERE MNumber = 'M2'"));
    setOption("KF_Quan", 1);
    // The session holds option values of its own, and those are what the loop below switches to
    // vary the display.
    session_.params.StockOptions[KF_Quan] = 1;
    NoSourceDraft d = nsDraft();
    d.produceDate = QDate(2024, 4, 1);
    NoSourceLine l = nsLine("M2", "3", "B7");
    l.invalidDate = QDate(2025, 1, 31);
    d.lines = {l};
    const long long id = nsSaved(d);
    // A document without batch or expiry date, kept for comparison at the end.
    NoSourceDraft plain = nsDraft();
    plain.lines = {nsLine("M1", "1")};
    const long long other = nsSaved(plain);

    // Both options are switched on and then off, and the expectations stay the same in either
    // round.
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        session_.params.StockOptions[KF_Batch] = on;
        session_.params.StockOptions[KF_Quan] = on;
        KF_FrmProductIn &w = openView(id);
        EXPECT_EQ(cell(w, 1, "006"), QStringLiteral("B7"));
        EXPECT_EQ(cell(w, 1, "010"), QStringLiteral("2025-01-31"));
        EXPECT_FALSE(hidden(w, "006") || hidden(w, "010"));
        EXPECT_EQ(w.headerText(fields().produceDate), QStringLiteral("2024-04-01"));
    }
    // Without a stored batch or date, the options decide again.
    KF_FrmProductIn &w = openView(other);
    // The loop ended with both options at 0, and with nothing stored to force them open both
    // columns are hidden.
    EXPECT_TRUE(hidden(w, "006") && hidden(w, "010"));
    EXPECT_EQ(w.headerText(fields().produceDate), QString());
}

// The finished goods' material cell takes a material of its kind only; one
// entered and checked, then marked of no kind on another workstation before
// 保存, is refused by the save in the cell's words at its cell.
TEST_F(DbProductInWindow, AMaterialEnteredThatLostItsKindBeforeTheSaveIsRefusedInTheCellsWords)
{
    KF_FrmProductIn &w = open({});
    acceptWarehouse(w, QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("2"));
    // The line was accepted in full while the material was still valid, so the refusal below can
    // only come from the save.
    ASSERT_EQ(cell(w, 1, "007"), QStringLiteral("2"));
    conn().execute(
        QStringLiteral("UPDATE gy_material SET issale = 0, isproduce = 0, isinthemill = 0 WHERE MNumber = 'M1'"));
    // Remembers how many messages there were, so that the comparison covers exactly those the save
    // adds: one, and no second complaint.
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料编码不存在!")});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(1));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"001"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = ?"), {kProductInBillCode})
                  .toInt(),
              0);
}

TEST_F(DbOtherOutWindow, TheIssueNeverShowsAnExpiryDate)
{
    // Switched on so that the option itself gives no reason to hide the column; it must stay
    // hidden in a stored document and in a new entry alike.
    session_.params.StockOptions[KF_Quan] = 1;
    NoSourceDraft d = nsDraft();
    d.lines = {nsLine("M2", "3", "B1")};
    const long long id = nsSaved(d);
    KF_FrmOtherOut &w = openView(id);
    EXPECT_EQ(cell(w, 1, "006"), QStringLiteral("B1"));
    EXPECT_TRUE(hidden(w, "010"));
    KF_FrmOtherOut &n = open({});
    EXPECT_TRUE(hidden(n, "010"));
}

TEST_F(DbOtherInWindow, TheOperationTypeFieldRefusesASystemTypeTypedByHand)
{
    expectSystemTypesRefusedByHand(open({}), "盘盈入库", "其它入库");
}

TEST_F(DbOtherOutWindow, TheOperationTypeFieldRefusesASystemTypeTypedByHand)
{
    expectSystemTypesRefusedByHand(open({}), "调拨出库", "其它出库");
}

// A document the system wrote refuses edit and delete by its stored
// operation type, whatever its field shows; the delete asks nothing first.
// Its audit is the storekeeper's as any other's.
TEST_F(DbOtherInWindow, ADocumentOfASystemOperationTypeRefusesEditAndDeleteBeforeAsking)
{
    NoSourceDraft d = nsDraft();
    d.lines = {nsLine("M1", "2")};
    const long long id = nsSaved(d);
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET OperType = ? WHERE InOutMainID = ?"),
                   {QStringLiteral("调拨入库"), id});
    // The window finds the document because it carries the business date and this kind's bill
    // code, and it is the only one that does.
    KF_FrmOtherIn &w = openBrowsing();
    ASSERT_EQ(w.billId(), id);
    EXPECT_EQ(w.headerText(fields().operType), QStringLiteral("调拨入库"));
    // The field now shows a type an operator may enter, so a check reading the field would let the
    // edit through; the refusal must come from the stored row.
    w.setHeaderValue(fields().operType, QStringLiteral("其它入库"));
    for (const char *key : {"xg", "sc"}) {
        SCOPED_TRACE(key);
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        w.runToolbarAction(QString::fromLatin1(key));
        // Exactly one message: the refusal. A confirmation question asked before it would make
        // two.
        ASSERT_EQ(ui->texts().size(), told + 1);
        EXPECT_EQ(ui->texts().last(), kSystemGeneratedMessage);
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toInt(), 1);
    // The refused delete left the booking alone: 100 from the fixture and 2 from this document.
    EXPECT_EQ(stock("M1"), QStringLiteral("102"));
    // Empty before the audit, so the name found afterwards was written by the audit below and not
    // by the refused actions.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QString());
    const qsizetype told = ui->texts().size();
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().size(), told) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QStringLiteral("张仓管"));
    // Auditing books nothing: the save had already put the 2 into stock.
    EXPECT_EQ(stock("M1"), QStringLiteral("102"));
}

// The receipt's quantity takes any value, a negative one included: the minus
// typed reaches the cell. The issue's quantity stays unsigned.
TEST_F(DbOtherInWindow, AMinusTypedInTheQuantityIsAccepted)
{
    KF_FrmOtherIn &w = open({});
    // Warehouse 02 keeps no areas, so the line needs only material and quantity.
    acceptWarehouse(w, QStringLiteral("02"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("-5"));
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("-5"));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
}

TEST_F(DbOtherOutWindow, AMinusTypedInTheQuantityIsRefusedByTheKey)
{
    KF_FrmOtherOut &w = open({});
    acceptWarehouse(w, QStringLiteral("02"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    w.WglrGrid->setFocus();
    // The cell is selected without opening its editor and the key is sent to the grid itself. The
    // minus must be turned away there, so no editor opens and the cell stays empty.
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(u"007"));
    QTest::keyClick(w.WglrGrid, '-');
    EXPECT_FALSE(w.entry->editorVisible());
    EXPECT_EQ(cell(w, 1, "007"), QString());
}
