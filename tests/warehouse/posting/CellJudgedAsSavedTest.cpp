// Every issue window's quantity cell asks the save's own judgement: the cell
// and the save of the same rows refuse the same edits with the same figure
// (what the place held before the save), and take the others, whichever
// window, colour and kind of line.
#include "warehouse/transfer/TransferFixture.h"

#include "core/DocumentOpen.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "warehouse/material-issue/MaterialIssueWindowFixture.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/transfer/TransferWindow.h"
#include "widgets/Grid.h"

#include <type_traits>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

const QString kShortage = QStringLiteral("您要出库的数量大于现存量,现存量为:");

// A line of a stored issue: its material, quantity and batch.
struct Line {
    QString material;
    const char *quantity;
    QString batch = {};
};

} // namespace

// One issue window on the transfer fixture (warehouse 01 with areas A1 and
// A2, 02 with B1 and B2), each case on materials of its own in 01/A1; the
// stored issue is made by the window's store, edited in the window.
template <class W>
class DbCellJudgedAsSaved : public WarehouseWindowTest<TransferDbTest, W> {
protected:
    static constexpr bool kTransfer = std::is_same_v<W, KF_FrmDBD>;

    void SetUp() override
    {
        WarehouseWindowTest<TransferDbTest, W>::SetUp();
        this->grantWarehouses({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
        addMaterialIssueCodes(this->conn());
    }

    static QString quantityCell()
    {
        if constexpr (kTransfer)
            return QStringLiteral("008");
        else if constexpr (std::is_same_v<W, KF_FrmOtherOut>)
            return QStringLiteral("007");
        else
            return QStringLiteral("011");
    }
    static QString priceCell() { return kTransfer ? QStringLiteral("010") : QStringLiteral("008"); }

    QString material(bool batch)
    {
        const QString code = QStringLiteral("J%1").arg(++materials_);
        this->conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code},
                                                               {QStringLiteral("MName"), code},
                                                               {QStringLiteral("ispcgl"), batch ? 1 : 0},
                                                               {QStringLiteral("issale"), 1},
                                                               {QStringLiteral("isPurchase"), 1},
                                                               {QStringLiteral("SaleInvCon1"), 1},
                                                               {QStringLiteral("SaleInvCon2"), 1}});
        return code;
    }
    // Goods of 01/A1 moved by an other receipt (`in`) or an other issue (a
    // red one with `red`, which gives goods back).
    void move(bool in, const QString &m, const char *quantity, const QString &batch = {}, bool red = false)
    {
        NoSourceDraft d = this->nsDraft(red);
        NoSourceLine l = this->nsLine("", quantity, "A1");
        l.material = m;
        l.batch = batch;
        d.lines = {l};
        this->nsSaved(in ? otherInKind() : otherOutKind(), d);
    }
    QString onHand(const QString &m, const QString &batch = {})
    {
        return this->stock(m.toLatin1().constData(), "A1", batch.toLatin1().constData());
    }

    // The window's kind of issue saved by its store from 01/A1; the id its
    // window opens (a transfer's own).
    long long stored(const QVector<Line> &lines, bool red)
    {
        const auto fill = [&](auto &l, const Line &x) {
            l.material = x.material;
            l.batch = x.batch;
            l.area = QStringLiteral("A1");
            l.quantity = dec(x.quantity);
            l.price = dec("2");
            l.money = l.quantity * l.price;
        };
        if constexpr (kTransfer) {
            TransferDraft d = this->trDraft();
            for (const Line &x : lines) {
                TransferLine l = this->trLine("", x.quantity);
                l.material = x.material;
                l.batch = x.batch;
                d.lines.append(l);
            }
            return this->trSaved(d);
        } else if constexpr (std::is_same_v<W, KF_FrmOtherOut>) {
            NoSourceDraft d = this->nsDraft(red);
            for (const Line &x : lines)
                fill(d.lines.emplace_back(), x);
            return this->nsSaved(otherOutKind(), d);
        } else if constexpr (std::is_same_v<W, KF_FrmMateOut>) {
            MaterialIssueDraft d;
            d.red = red;
            d.warehouse = QStringLiteral("01");
            d.date = QDate(2024, 4, 15);
            for (const Line &x : lines)
                fill(d.lines.emplace_back(), x);
            const BillOutcome o = MaterialIssueStore(this->conn(), this->context()).save(d);
            EXPECT_TRUE(o) << o.message.toStdString();
            return d.id;
        } else {
            SellOutDraft d = this->draft(red);
            for (const Line &x : lines)
                fill(d.lines.emplace_back(), x);
            return this->saved(d);
        }
    }
    // What the save answers for the rows the window shows, as 保存 hands
    // them to the store.
    BillOutcome saveShown(W &w)
    {
        auto d = w.draft();
        if constexpr (kTransfer)
            return this->trStore().save(d);
        else if constexpr (std::is_same_v<W, KF_FrmOtherOut>)
            return this->nsStore(otherOutKind()).save(d);
        else if constexpr (std::is_same_v<W, KF_FrmMateOut>)
            return MaterialIssueStore(this->conn(), this->context()).save(d);
        else
            return this->store().save(d);
    }

    W &edit(long long id)
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::View;
        how.Lng_OpenBillID = id;
        W &w = this->open(how);
        w.runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        return w;
    }
    // `text` typed into cell `key` of line `line`: what the cell told.
    QStringList typed(W &w, int line, const QString &key, const QString &text)
    {
        const qsizetype told = this->ui->texts().size();
        this->ui->answer(ResultOk);
        this->typeCell(w, line, key, text);
        const QStringList out = this->ui->texts().mid(told);
        w.entry->HideCellEditors();
        return out;
    }
    QStringList saveInWindow(W &w)
    {
        const qsizetype told = this->ui->texts().size();
        this->ui->answer(ResultOk, 3);
        w.runToolbarAction(QStringLiteral("bc"));
        return this->ui->texts().mid(told);
    }

    int materials_ = 0;
};

using IssueWindows = ::testing::Types<KF_FrmOtherOut, KF_FrmMateOut, KF_FrmSellOut, KF_FrmDBD>;
TYPED_TEST_SUITE(DbCellJudgedAsSaved, IssueWindows);

// What a stored issue's line meets when its quantity (or only its price) is
// typed again: the cell tells what the save of the same rows tells, at that
// line's quantity cell, or takes it, and the window's 保存 then saves it.
TYPED_TEST(DbCellJudgedAsSaved, TheQuantityCellRefusesWhatTheSaveRefusesWithTheSameFigure)
{
    enum Setting { RedLine, NegativeStock, NothingOnHand, RedBatchLine, BatchLine, GivenBack };
    struct Case {
        const char *name;
        Setting setting;
        const char *typed; // nullptr: only the price typed
        const char *refusedWith; // nullptr: taken
        const char *stockAfter;  // the place's stock once the window saved it
    };
    const Case cases[] = {
        // A red line of 20 whose goods went out again, 2 left.
        {"a red line lowered within what is left", RedLine, "18", nullptr, "0"},
        {"a red line lowered beyond what is left", RedLine, "17", "2", nullptr},
        {"a red line's price", RedLine, nullptr, nullptr, "2"},
        // An issue of 4 and one of 3 left -3 while negative stock was allowed.
        {"a lowering at negative stock gives goods back", NegativeStock, "3", nullptr, "-2"},
        {"a raise at negative stock", NegativeStock, "5", "-3", nullptr},
        {"a price at negative stock", NegativeStock, nullptr, nullptr, "-3"},
        // An issue of 4 that took all there was.
        {"a raise with nothing on hand", NothingOnHand, "5", "0", nullptr},
        {"the same quantity with nothing on hand", NothingOnHand, "4", nullptr, "0"},
        // A red batch line of 5 gave a batch back, then 3 went out again.
        {"a red batch line's price", RedBatchLine, nullptr, nullptr, "2"},
        {"a red batch line lowered within what is left", RedBatchLine, "3", nullptr, "0"},
        {"a red batch line raised", RedBatchLine, "6", nullptr, "3"},
        {"a red batch line lowered beyond what is left", RedBatchLine, "2", "2", nullptr},
        // A batch issue of 5 out of 20.
        {"a batch line raised beyond its place", BatchLine, "21", "15", nullptr},
        {"a batch line raised to all its place holds", BatchLine, "20", nullptr, "0"},
        // A batch of 21 given 5 back by a red other issue beyond what went
        // out, then an issue of 1: all 25 the stock shows go out.
        {"a batch line raised to what a give-back brought in", GivenBack, "26", nullptr, "0"},
        {"a batch line raised beyond what the stock shows", GivenBack, "27", "25", nullptr},
    };
    for (const Case &c : cases) {
        const bool red = c.setting == RedLine || c.setting == RedBatchLine;
        if (this->kTransfer && red)
            continue; // a transfer has no red lines
        SCOPED_TRACE(c.name);
        const bool batch = c.setting == RedBatchLine || c.setting == BatchLine || c.setting == GivenBack;
        const QString m = this->material(batch);
        const QString b = batch ? QStringLiteral("B1") : QString();
        long long id = 0;
        switch (c.setting) {
        case RedLine:
            id = this->stored({{m, "20"}}, true);
            this->move(false, m, "18");
            break;
        case NegativeStock:
            this->move(true, m, "4");
            this->setOption("KF_Allow", 1);
            id = this->stored({{m, "4"}}, false);
            this->move(false, m, "3");
            this->setOption("KF_Allow", 0);
            break;
        case NothingOnHand:
            this->move(true, m, "4");
            id = this->stored({{m, "4"}}, false);
            break;
        case RedBatchLine:
            this->move(true, m, "10", b);
            this->move(false, m, "10", b);
            id = this->stored({{m, "5", b}}, true);
            this->move(false, m, "3", b);
            break;
        case BatchLine:
            this->move(true, m, "20", b);
            id = this->stored({{m, "5", b}}, false);
            break;
        case GivenBack:
            this->move(true, m, "21", b);
            this->move(false, m, "5", b, true);
            id = this->stored({{m, "1", b}}, false);
            break;
        }
        const std::map<QString, QString> before = this->stockTotals();
        TypeParam &w = this->edit(id);
        const QStringList told = c.typed ? this->typed(w, 1, this->quantityCell(), QString::fromLatin1(c.typed))
                                         : this->typed(w, 1, this->priceCell(), QStringLiteral("3"));
        if (c.refusedWith) {
            const QString message = kShortage + QString::fromLatin1(c.refusedWith);
            EXPECT_EQ(told, QStringList{message});
            EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(this->quantityCell()));
            const BillOutcome saved = this->saveShown(w);
            EXPECT_EQ(saved.message, message);
            EXPECT_EQ(saved.focus, BillOutcome::LineCell);
            EXPECT_EQ(saved.line, 1);
            EXPECT_EQ(saved.column, this->quantityCell());
            EXPECT_EQ(this->stockTotals(), before);
            continue;
        }
        EXPECT_EQ(told, QStringList{});
        const QStringList saved = this->saveInWindow(w);
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_TRUE(saved.last().startsWith(QStringLiteral("单据存盘完毕!"))) << saved.join(u'|').toStdString();
        EXPECT_EQ(this->onHand(m, b), QString::fromLatin1(c.stockAfter));
    }
    this->expectDocumentsAddUp("after every edit");
}

// The rows a save is judged on are the rows shown, each with the stored line
// it shows: a line deleted above moves the lines up, and the cell and the
// save still judge and name the line that lowers the place; a plain line
// beside a red batch line whose goods went out again saves its price.
TYPED_TEST(DbCellJudgedAsSaved, TheLinesAreJudgedAsShownWhateverRowsWereDeleted)
{
    const QString x = this->material(false), m = this->material(false);
    this->move(true, x, "1");
    this->move(true, m, "4");
    const long long id = this->stored({{x, "1"}, {m, "4"}}, false);
    TypeParam &w = this->edit(id);
    w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(this->quantityCell()));
    this->ui->answer(ResultOk);
    w.entry->DeleteRow();
    ASSERT_EQ(w.entry->lineCount(), 1);
    EXPECT_EQ(w.draft().lines[0].material, m);
    EXPECT_EQ(this->typed(w, 1, this->quantityCell(), QStringLiteral("5")), QStringList{kShortage + QStringLiteral("0")});
    const BillOutcome saved = this->saveShown(w);
    EXPECT_EQ(saved.message, kShortage + QStringLiteral("0"));
    EXPECT_EQ(saved.line, 1);
    EXPECT_EQ(saved.column, this->quantityCell());
    EXPECT_EQ(this->typed(w, 1, this->quantityCell(), QStringLiteral("3")), QStringList{});
    const QStringList done = this->saveInWindow(w);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_TRUE(done.last().startsWith(QStringLiteral("单据存盘完毕!"))) << done.join(u'|').toStdString();
    EXPECT_EQ(this->onHand(x), QStringLiteral("1"));
    EXPECT_EQ(this->onHand(m), QStringLiteral("1"));

    if (this->kTransfer)
        return; // a transfer has no red lines
    this->window_.reset();
    const QString plain = this->material(false), batched = this->material(true);
    const QString b = QStringLiteral("B1");
    this->move(true, batched, "10", b);
    this->move(false, batched, "10", b);
    const long long red = this->stored({{plain, "2"}, {batched, "5", b}}, true);
    this->move(false, batched, "4", b);
    TypeParam &r = this->edit(red);
    EXPECT_EQ(this->typed(r, 1, this->priceCell(), QStringLiteral("3")), QStringList{});
    const QStringList again = this->saveInWindow(r);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(again.last().startsWith(QStringLiteral("单据存盘完毕!"))) << again.join(u'|').toStdString();
    EXPECT_EQ(this->onHand(batched, b), QStringLiteral("1"));
    this->expectDocumentsAddUp("after the edits");
}

// A quantity cell judges its line with every other line of its material as
// the save posts them, whichever lines stand between: two lines of one
// material that together take more than is on hand are refused at the cell
// as at the save, with the same figure, and taken once they fit.
TYPED_TEST(DbCellJudgedAsSaved, TheQuantityCellCountsTheOtherLinesOfItsMaterial)
{
    const QString m = this->material(false), other = this->material(false);
    this->move(true, m, "4");
    this->move(true, other, "10");
    const long long id = this->stored({{m, "2"}, {other, "1"}, {m, "1"}}, false);
    TypeParam &w = this->edit(id);
    // 2 + 3 of m against the 3 stored: 2 more, with 1 on hand.
    const QStringList refused{kShortage + QStringLiteral("1")};
    EXPECT_EQ(this->typed(w, 3, this->quantityCell(), QStringLiteral("3")), refused);
    const BillOutcome saved = this->saveShown(w);
    EXPECT_EQ(saved.message, refused.first());
    EXPECT_EQ(saved.line, 3);
    // 2 + 2: the 1 on hand.
    EXPECT_EQ(this->typed(w, 3, this->quantityCell(), QStringLiteral("2")), QStringList{});
    const QStringList done = this->saveInWindow(w);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_TRUE(done.last().startsWith(QStringLiteral("单据存盘完毕!"))) << done.join(u'|').toStdString();
    EXPECT_EQ(this->onHand(m), QStringLiteral("0"));
    EXPECT_EQ(this->onHand(other), QStringLiteral("9"));
    this->expectDocumentsAddUp("after the edit");
}

// The rows a window shows read back as the lines it loaded: a price typed
// into one line of a stored issue is the only line its save writes again
// (the others keep a mark in a column no save writes), whatever the window.
TYPED_TEST(DbCellJudgedAsSaved, ThePriceTypedIntoOneLineIsTheOnlyLineTheSaveWritesAgain)
{
    QVector<Line> lines;
    for (int i = 0; i < 4; ++i) {
        const QString m = this->material(false);
        this->move(true, m, "10");
        lines.append({m, "2"});
    }
    const long long id = this->stored(lines, false);
    const long long issue = this->kTransfer ? this->conn()
                                                  .scalar(QStringLiteral("SELECT OutMainId FROM KF_MoveMain "
                                                                         "WHERE MoveMainID = ?"),
                                                          {id})
                                                  .toLongLong()
                                            : id;
    // Due as issued, as the windows save it (the other issue shows no due
    // quantity: its save writes the quantity there).
    this->conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceYear = 1, QuanIssue = FactIssueQuan "
                                        "WHERE InOutMainID = ?"),
                         {issue});
    const QVariant price = this->conn().scalar(QStringLiteral("SELECT Price FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                              "AND InOutSubID = 1"),
                                               {issue});
    TypeParam &w = this->edit(id);
    EXPECT_EQ(this->typed(w, 2, this->priceCell(), QStringLiteral("3")), QStringList{});
    const QStringList saved = this->saveInWindow(w);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.last().startsWith(QStringLiteral("单据存盘完毕!"))) << saved.join(u'|').toStdString();
    const RecordSet rs = this->conn().query(QStringLiteral("SELECT InOutSubID, BalanceYear, Price FROM Gy_InoutSub "
                                                           "WHERE InOutMainID = ? ORDER BY InOutSubID"),
                                            {issue});
    ASSERT_EQ(rs.recordCount(), 4);
    for (int r = 0; r < rs.recordCount(); ++r) {
        SCOPED_TRACE(r + 1);
        // A transfer changes its generated issue's lines in place.
        EXPECT_EQ(rs.isNull(r, 1), r == 1 && !this->kTransfer);
        EXPECT_EQ(rs.dec(r, 2), r == 1 ? dec("3") : RecordSet::variantDecimal(price));
    }
    this->expectDocumentsAddUp("after the save");
}
