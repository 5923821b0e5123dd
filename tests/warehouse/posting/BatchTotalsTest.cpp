// A batch's running totals are what its documents on file say, whatever
// order they were saved, changed, audited, unaudited and deleted in: of what
// a batch's lines draw on it (issues, red receipts; less what red issues give
// back), its source lines have given out the part above zero, oldest first
// (opening stock lines, then receipt lines), each up to what it brought in,
// and the batch holds the part below; the register names every blue receipt
// line and opening stock line with a batch; and what the batch can give is
// what its stock shows (the opening stock's once the initialisation is
// complete), every issue refused beyond that figure and taken within it.
#include "warehouse/material-issue/MaterialIssueWindowFixture.h"
#include "warehouse/no-source/NoSourceFixture.h"

#include "support/EarlierSet.h"
#include "warehouse/closing/StockInitialisation.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/no-source/NoSourceLineRules.h"
#include "warehouse/opening/OpeningStock.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/sell-out/SellOutLineRules.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

const QString kShortage = QStringLiteral("您要出库的数量大于现存量,现存量为:");

// An action that went through, or what it was refused with.
testing::AssertionResult done(const BillOutcome &o)
{
    if (o)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << o.message.toStdString();
}

enum class Kind { Receipt, OtherIssue, MaterialIssue, SalesIssue, Opening };

bool isIssue(Kind k) { return k == Kind::OtherIssue || k == Kind::MaterialIssue || k == Kind::SalesIssue; }

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Receipt:
        return "other receipt";
    case Kind::OtherIssue:
        return "other issue";
    case Kind::MaterialIssue:
        return "material issue";
    case Kind::SalesIssue:
        return "sales issue";
    case Kind::Opening:
        return "opening stock";
    }
    return "";
}

// One line of a batch document as the test draws it.
struct Drawn {
    QString area, batch;
    Decimal quantity;
};

} // namespace

// The sales issue's account set with the material issue's codes and a sales
// return of C1 large enough for every red sales issue.
class DbBatchTotals : public NoSourceDbTest {
protected:
    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        addMaterialIssueCodes(conn());
        return_ = delivery({{"M2", "-100000"}}, true);
    }

    // A document of `kind` saved new (id 0) or over stored document `id`
    // with the lines `lines` of M2 in `warehouse`: a stored document's
    // lines as loaded, each showing its stored line, changed to them.
    BillOutcome save(Kind kind, bool red, long long &id, const QVector<Drawn> &lines, const char *warehouse = "01")
    {
        const auto fill = [&](auto &d, auto &&make) {
            const auto stored = d.lines;
            d.lines.clear();
            for (const Drawn &x : lines) {
                auto l = d.lines.size() < stored.size() ? stored.at(d.lines.size()) : make(x);
                l.material = QStringLiteral("M2");
                l.area = x.area;
                l.batch = x.batch;
                l.quantity = x.quantity;
                l.price = dec("2");
                l.money = l.quantity * l.price;
                d.lines.append(l);
            }
        };
        BillOutcome o;
        switch (kind) {
        case Kind::Receipt:
        case Kind::OtherIssue: {
            const NoSourceDocumentKind &k = kind == Kind::Receipt ? otherInKind() : otherOutKind();
            NoSourceDraft d = id ? *nsStore(k).load(id) : nsDraft(red, warehouse);
            fill(d, [](const Drawn &) { return NoSourceLine{}; });
            o = nsStore(k).save(d);
            id = o ? d.id : id;
            break;
        }
        case Kind::MaterialIssue: {
            MaterialIssueStore s(conn(), context());
            MaterialIssueDraft d;
            if (id) {
                d = *s.load(id);
            } else {
                d.red = red;
                d.warehouse = QString::fromLatin1(warehouse);
                d.date = QDate(2024, 4, 15);
            }
            fill(d, [](const Drawn &) { return MaterialIssueLine{}; });
            o = s.save(d);
            id = o ? d.id : id;
            break;
        }
        case Kind::SalesIssue: {
            SellOutDraft d = id ? *store().load(id) : draft(red);
            if (!id) {
                d.warehouse = QString::fromLatin1(warehouse);
                if (red)
                    d.consignBillId = return_;
            }
            fill(d, [&](const Drawn &) { return line("M2", "1", "", "", red ? 1 : 0); });
            o = store().save(d);
            id = o ? d.id : id;
            break;
        }
        case Kind::Opening:
            o = opening(id, lines, warehouse);
            break;
        }
        return o;
    }
    BillOutcome act(Kind kind, const char *action, long long id)
    {
        const QString a = QString::fromLatin1(action);
        const auto run = [&](auto &&s) {
            return a == u"delete" ? s.remove(id) : a == u"audit" ? s.audit(id) : s.unaudit(id);
        };
        switch (kind) {
        case Kind::Receipt:
            return run(nsStore(otherInKind()));
        case Kind::OtherIssue:
            return run(nsStore(otherOutKind()));
        case Kind::MaterialIssue:
            return run(MaterialIssueStore(conn(), context()));
        case Kind::SalesIssue:
            break;
        case Kind::Opening:
            return removeOpening(id);
        }
        return run(store());
    }

    // An opening stock bill of M2 saved new (id 0) or over stored bill `id`
    // with the lines `lines`.
    BillOutcome opening(long long &id, const QVector<Drawn> &lines, const char *warehouse = "01")
    {
        OpeningStockStore s(conn(), context());
        OpeningStockDraft d;
        if (id) {
            const std::optional<OpeningStockDraft> stored = s.load(id);
            if (!stored)
                return BillOutcome::refused(kOpeningStockVanishedMessage);
            d = *stored;
            d.lines.clear();
        } else {
            d.warehouse = QString::fromLatin1(warehouse);
            d.date = QDate(2024, 1, 1);
        }
        for (const Drawn &x : lines) {
            OpeningStockLine l;
            l.material = QStringLiteral("M2");
            l.area = x.area;
            l.batch = x.batch;
            l.quantity = x.quantity;
            l.price = dec("2");
            l.money = l.quantity * l.price;
            d.lines.append(l);
        }
        const BillOutcome o = s.save(d);
        id = o ? d.id : id;
        return o;
    }
    BillOutcome removeOpening(long long id) { return OpeningStockStore(conn(), context()).remove(id); }
    // Every warehouse's opening closed and the initialisation completed: the
    // opening stock goes into stock.
    BillOutcome initialise()
    {
        for (const char *wh : {"01", "02"})
            conn().callProc(QStringLiteral("KF_SP_StartCheck"), {QString::fromLatin1(wh), QStringLiteral("张仓管"), 1});
        return StockInitialisation(conn()).complete();
    }

    QString stockOf(const Drawn &l, const char *warehouse = "01")
    {
        return stock("M2", l.area.toLatin1().constData(), l.batch.toLatin1().constData(), warehouse);
    }

    // Every batch total against what the stored lines say, worked out here
    // from the lines alone.
    void expectBatchesAsTheirDocumentsSay(const std::string &when)
    {
        SCOPED_TRACE(when);
        using Key = std::tuple<QString, QString, QString>;           // warehouse, material, batch
        using Line = std::tuple<int, long long, long long>;           // 0 opening / 1 receipt, header, line
        struct Batch {
            std::map<Line, Decimal> sources; // what each brought in, oldest first
            Decimal drawn, opening;
        };
        std::map<Key, Batch> batches;
        std::map<Line, Decimal> givenOut; // every receipt line's AddupIssueQuan, opening line's IssueQuan
        QStringList registerRows;
        const auto keyOf = [](const RecordSet &rs, int r, int at) {
            return Key{rs.text(r, at).trimmed().toUpper(), rs.text(r, at + 1).trimmed().toUpper(),
                       rs.text(r, at + 2).trimmed().toUpper()};
        };
        const auto lineName = [](const Line &l) {
            return QStringLiteral("%1|%2|%3").arg(std::get<0>(l)).arg(std::get<1>(l)).arg(std::get<2>(l));
        };
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT m.InOutMainID, s.InOutSubID, m.BillCode, m.WhCode, s.MNumber, s.BatchNum, s.FactReceiptQuan, "
            "s.FactIssueQuan, s.AddupIssueQuan FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QString code = rs.text(r, 2).trimmed(), batch = rs.text(r, 5).trimmed();
            const bool receipt = code == u"1201" || code == u"1202" || code == u"1203";
            const Line line{1, rs.toInt64(r, 0), rs.toInt64(r, 1)};
            if (receipt)
                givenOut[line] = rs.dec(r, 8);
            if (batch.isEmpty())
                continue;
            Batch &b = batches[keyOf(rs, r, 3)];
            const Decimal in = rs.dec(r, 6);
            if (receipt && in.sign() > 0) {
                b.sources[line] = in;
                registerRows << lineName(line);
            } else {
                b.drawn += receipt ? -in : rs.dec(r, 7);
            }
        }
        // The opening stock lines come first; their goods are in stock once
        // the initialisation is complete.
        const bool initialised = conn()
                                     .query(QStringLiteral("SELECT 1 FROM Gy_AccInformation WHERE SystemCode = 'KF' "
                                                           "AND ItemCode = 'KFInit' AND TRIM(ItemValue) = '1'"))
                                     .recordCount() > 0;
        const RecordSet start = conn().query(QStringLiteral(
            "SELECT o.StartMainId, o.StartSubId, m.WhCode, o.MNumber, o.BatchNum, o.Quan, o.IssueQuan "
            "FROM Kf_StartSub o JOIN Kf_StartMain m ON m.StartMainId = o.StartMainId"));
        for (int r = 0; r < start.recordCount(); ++r) {
            const Line line{0, start.toInt64(r, 0), start.toInt64(r, 1)};
            givenOut[line] = start.dec(r, 6);
            if (start.text(r, 4).trimmed().isEmpty())
                continue;
            Batch &b = batches[keyOf(start, r, 2)];
            b.sources[line] = start.dec(r, 5);
            if (!initialised)
                b.opening += start.dec(r, 5);
            registerRows << lineName(line);
        }
        std::map<Line, Decimal> expectedOut;
        for (const auto &[line, out] : givenOut)
            expectedOut[line] = Decimal();
        std::map<QString, QString> expectedLeft, expectedGive;
        for (const auto &[key, b] : batches) {
            Decimal rest = std::max(b.drawn, Decimal()), in;
            for (const auto &[line, quantity] : b.sources) {
                expectedOut[line] = std::min(rest, quantity);
                rest -= expectedOut[line];
                in += quantity;
            }
            const QString name = std::get<0>(key) + u'|' + std::get<1>(key) + u'|' + std::get<2>(key);
            if (b.drawn.sign() < 0)
                expectedLeft[name] = (-b.drawn).toString();
            if (!(in - b.drawn - b.opening).isZero())
                expectedGive[name] = (in - b.drawn - b.opening).toString();
        }
        for (const auto &[line, out] : givenOut)
            EXPECT_EQ(out.toString(), expectedOut[line].toString())
                << (std::get<0>(line) ? "receipt " : "opening ") << std::get<1>(line) << " line " << std::get<2>(line);
        const auto read = [&](const QString &sql) {
            std::map<QString, QString> out;
            const RecordSet got = conn().query(sql);
            for (int r = 0; r < got.recordCount(); ++r)
                if (const Decimal v = got.dec(r, 3); !v.isZero())
                    out[QStringList{got.text(r, 0).trimmed().toUpper(), got.text(r, 1).trimmed().toUpper(),
                                    got.text(r, 2).trimmed().toUpper()}
                            .join(u'|')] = v.toString();
            return out;
        };
        EXPECT_EQ(read(QStringLiteral("SELECT WhCode, MNumber, BatchNum, LeftQuan FROM KF_BatchUnassigned")), expectedLeft);
        // What a batch can give is what its stock shows.
        EXPECT_EQ(read(QStringLiteral("SELECT WhCode, MNumber, BatchNum, SUM(EndQuan) FROM Kf_NowQuan "
                                      "WHERE BatchNum <> '' GROUP BY WhCode, MNumber, BatchNum")),
                  expectedGive);
        QStringList registered;
        const RecordSet reg = conn().query(QStringLiteral("SELECT isqc, FatherTableNum, SubTableNum FROM KF_Batch"));
        for (int r = 0; r < reg.recordCount(); ++r)
            registered << lineName(Line{reg.toInt64(r, 0) == 0 ? 0 : 1, reg.toInt64(r, 1), reg.toInt64(r, 2)});
        registerRows.sort();
        registered.sort();
        EXPECT_EQ(registered, registerRows);
        expectDocumentsAddUp(when.c_str());
    }

    // Whether a line of opening bill `id` has given something out.
    bool openingIssued(long long id)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartSub WHERE StartMainId = ? AND IssueQuan <> 0"),
                             {id})
                   .toInt() > 0;
    }
    // An opening bill's save or delete goes through until the initialisation
    // and while its batches have given out nothing of it.
    static void expectOpeningAction(const BillOutcome &o, bool issued, bool initialised, const std::string &told)
    {
        if (initialised)
            EXPECT_EQ(o.message, kOpeningStockInitDoneMessage) << told;
        else if (issued)
            EXPECT_EQ(o.message, kOpeningStockBatchIssuedMessage) << told;
        else
            EXPECT_TRUE(o) << told;
    }

    long long return_ = 0;
};

// The cases as they were met: a give-back's goods go out with the rest of
// the batch at the quantity cell and at 保存 of every issue, refused only
// beyond what the stock shows, with that figure; a blue issue deleted or
// lowered before the red one leaves nothing given out that no document
// says, nor anything held unassigned.
TEST_F(DbBatchTotals, TheBatchGivesWhatItsStockShowsWhateverOrderItsDocumentsCameIn)
{
    for (const Kind kind : {Kind::OtherIssue, Kind::MaterialIssue, Kind::SalesIssue}) {
        SCOPED_TRACE(kindName(kind));
        const QString b = QStringLiteral("G%1").arg(int(kind));
        long long in = 0, red = 0, issue = 0;
        ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{{}, b, dec("21")}}, "02")));
        ASSERT_TRUE(done(save(Kind::OtherIssue, true, red, {{{}, b, dec("5")}}, "02")));
        const Drawn all{{}, b, dec("26")};
        ASSERT_EQ(stockOf(all, "02"), QStringLiteral("26"));
        // The quantity cell and the save: 27 is beyond what the stock shows.
        const auto atCell = [&](const char *quantity) {
            const StockLine l{1, QStringLiteral("M2"), QString(), b, dec(quantity)};
            const ShownStockLines shown{[&](const QString &) { return QVector<StockLine>{l}; }, 1};
            const std::optional<Decimal> s = stockShortAtLine(conn(), StockFlow::Issue, QStringLiteral("02"), 0, shown, l);
            return s ? s->toString() : QString();
        };
        EXPECT_EQ(atCell("27"), QStringLiteral("26"));
        EXPECT_EQ(atCell("24"), QString());
        long long refused = 0;
        const BillOutcome beyond = save(kind, false, refused, {{{}, b, dec("27")}}, "02");
        EXPECT_EQ(beyond.message, kShortage + QStringLiteral("26"));
        EXPECT_EQ(refused, 0);
        const BillOutcome taken = save(kind, false, issue, {{{}, b, dec("24")}}, "02");
        EXPECT_TRUE(taken) << taken.message.toStdString();
        EXPECT_EQ(stockOf(all, "02"), QStringLiteral("2"));
        expectBatchesAsTheirDocumentsSay("the give-back issued");
    }

    struct Case {
        const char *name;
        bool lowered; // the blue lowered to 1 rather than deleted before the red goes
    };
    for (const Case &c : {Case{"the blue deleted before the red", false}, Case{"the blue lowered", true}}) {
        for (const Kind kind : {Kind::OtherIssue, Kind::MaterialIssue, Kind::SalesIssue}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kindName(kind));
            const QString b = QStringLiteral("D%1%2").arg(int(kind)).arg(c.lowered ? 1 : 0);
            long long in = 0, blue = 0, red = 0;
            ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{QStringLiteral("A1"), b, dec("30")}})));
            ASSERT_TRUE(done(save(kind, false, blue, {{QStringLiteral("A1"), b, dec("5")}})));
            ASSERT_TRUE(done(save(kind, true, red, {{QStringLiteral("A1"), b, dec("7")}})));
            if (c.lowered) {
                ASSERT_TRUE(done(save(kind, false, blue, {{QStringLiteral("A1"), b, dec("1")}})));
            } else {
                ASSERT_TRUE(done(act(kind, "delete", blue)));
            }
            expectBatchesAsTheirDocumentsSay("before the red goes");
            ASSERT_TRUE(done(act(kind, "delete", red)));
            expectBatchesAsTheirDocumentsSay("after");
            const Drawn rest{QStringLiteral("A1"), b, c.lowered ? dec("29") : dec("30")};
            EXPECT_EQ(stockOf(rest), rest.quantity.toString());
            // All of it goes out again, and the receipt can then be lowered
            // to nothing given out but what the documents say.
            long long out = 0;
            const BillOutcome all = save(kind, false, out, {rest});
            EXPECT_TRUE(all) << all.message.toStdString();
            ASSERT_TRUE(done(act(kind, "delete", out)));
            if (c.lowered) {
                ASSERT_TRUE(done(act(kind, "delete", blue)));
            }
            const BillOutcome lowered = save(Kind::Receipt, false, in, {{QStringLiteral("A1"), b, dec("1")}});
            EXPECT_TRUE(lowered) << lowered.message.toStdString();
            expectBatchesAsTheirDocumentsSay("the receipt lowered");
        }
    }
}

// A batch whose receipts have all gone still holds what a give-back left in
// it: its stock shows it, and an issue of every kind takes it, refused only
// beyond it, with that figure.
TEST_F(DbBatchTotals, ABatchWhoseReceiptsHaveGoneGivesWhatAGiveBackLeftInIt)
{
    for (const Kind kind : {Kind::OtherIssue, Kind::MaterialIssue, Kind::SalesIssue}) {
        SCOPED_TRACE(kindName(kind));
        const QString b = QStringLiteral("N%1").arg(int(kind));
        long long in = 0, red = 0, refused = 0, issue = 0;
        ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{{}, b, dec("21")}}, "02")));
        ASSERT_TRUE(done(save(Kind::OtherIssue, true, red, {{{}, b, dec("5")}}, "02")));
        ASSERT_TRUE(done(act(Kind::Receipt, "delete", in)));
        const Drawn all{{}, b, dec("5")};
        ASSERT_EQ(stockOf(all, "02"), QStringLiteral("5"));
        expectBatchesAsTheirDocumentsSay("the receipt gone");
        EXPECT_TRUE(BatchHasStockToIssue(conn(), QStringLiteral("02"), QStringLiteral("M2"), b));
        const BillOutcome beyond = save(kind, false, refused, {{{}, b, dec("6")}}, "02");
        EXPECT_EQ(beyond.message, kShortage + QStringLiteral("5"));
        const BillOutcome taken = save(kind, false, issue, {all}, "02");
        EXPECT_TRUE(taken) << taken.message.toStdString();
        EXPECT_EQ(stockOf(all, "02"), QStringLiteral("0"));
        expectBatchesAsTheirDocumentsSay("what the give-back left issued");
        // Nothing left: the batch is no more.
        EXPECT_FALSE(BatchHasStockToIssue(conn(), QStringLiteral("02"), QStringLiteral("M2"), b));
        long long more = 0;
        EXPECT_EQ(save(kind, false, more, {{{}, b, dec("1")}}, "02").message, QStringLiteral("(第 1 行分录)-此批号不存在!"));
    }
}

// A batch whose goods have all gone out takes a give-back: a red issue's
// batch cell of every kind takes it as its save does, where a blue one is
// refused "此批号不存在!" as there is nothing left to issue.
TEST_F(DbBatchTotals, ARedIssuesBatchCellTakesABatchWhoseGoodsHaveAllGoneOut)
{
    for (const Kind kind : {Kind::OtherIssue, Kind::MaterialIssue, Kind::SalesIssue}) {
        SCOPED_TRACE(kindName(kind));
        const QString a1 = QStringLiteral("A1"), b = QStringLiteral("G%1").arg(int(kind));
        long long in = 0, out = 0, back = 0;
        ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{a1, b, dec("4")}})));
        ASSERT_TRUE(done(save(kind, false, out, {{a1, b, dec("4")}})));
        EXPECT_FALSE(BatchHasStockToIssue(conn(), QStringLiteral("01"), QStringLiteral("M2"), b));
        const auto cell = [&](bool red) {
            QMap<QString, QString> c{{QStringLiteral("001"), QStringLiteral("M2")}, {QStringLiteral("005"), a1},
                                     {QStringLiteral("900"), a1}, {QStringLiteral("006"), b},
                                     {QStringLiteral("901"), QStringLiteral("True")}};
            const QString key = QStringLiteral("006");
            switch (kind) {
            case Kind::SalesIssue:
                return checkSellOutCell(conn(), context(), SellOutLineContext{QStringLiteral("01"), true, red}, c, key);
            case Kind::MaterialIssue:
                return checkMaterialIssueCell(conn(), context(), MaterialIssueLineContext{QStringLiteral("01"), true, red},
                                              c, key);
            default:
                return checkNoSourceCell(conn(), otherOutKind(), context(),
                                         NoSourceLineContext{QStringLiteral("01"), QDate(2024, 4, 15), QDate(2024, 4, 15), red},
                                         c, key);
            }
        };
        EXPECT_EQ(cell(false).message, QStringLiteral("此批号不存在!"));
        const BillOutcome red = cell(true);
        EXPECT_TRUE(red) << red.message.toStdString();
        ASSERT_TRUE(done(save(kind, true, back, {{a1, b, dec("1")}})));
        expectBatchesAsTheirDocumentsSay("given back");
        EXPECT_TRUE(cell(false)) << "what was given back can go out again";
    }
}

// An opening stock line gives out first whenever it was entered: saved
// after a receipt of its batch went out, it takes that issue over, and its
// bill then stays as it is until the issue goes; the initialisation brings
// its goods into stock, where an issue takes them all.
TEST_F(DbBatchTotals, AnOpeningLineGivesOutFirstWheneverItWasEntered)
{
    const QString a1 = QStringLiteral("A1"), b = QStringLiteral("O1");
    long long in = 0, issue = 0, other = 0, bill = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{a1, b, dec("30")}})));
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, {{a1, b, dec("10")}})));
    ASSERT_TRUE(done(opening(bill, {{a1, b, dec("20")}})));
    expectBatchesAsTheirDocumentsSay("the opening entered after the issue");
    EXPECT_EQ(opening(bill, {{a1, b, dec("25")}}).message, kOpeningStockBatchIssuedMessage);
    EXPECT_EQ(removeOpening(bill).message, kOpeningStockBatchIssuedMessage);
    ASSERT_TRUE(done(act(Kind::MaterialIssue, "delete", issue)));
    expectBatchesAsTheirDocumentsSay("the issue gone");
    ASSERT_TRUE(done(opening(bill, {{a1, b, dec("25")}})));
    ASSERT_TRUE(done(removeOpening(bill)));
    bill = 0;
    ASSERT_TRUE(done(save(Kind::OtherIssue, false, other, {{a1, b, dec("5")}})));
    ASSERT_TRUE(done(opening(bill, {{a1, b, dec("25")}, {QStringLiteral("A2"), b, dec("1")}})));
    expectBatchesAsTheirDocumentsSay("entered again");
    ASSERT_TRUE(done(initialise()));
    expectBatchesAsTheirDocumentsSay("initialised");
    EXPECT_EQ(stockOf({a1, b, {}}), QStringLiteral("50"));
    long long all = 0;
    EXPECT_EQ(save(Kind::SalesIssue, false, all, {{a1, b, dec("51")}}).message, kShortage + QStringLiteral("50"));
    EXPECT_TRUE(done(save(Kind::SalesIssue, false, all, {{a1, b, dec("50")}})));
    expectBatchesAsTheirDocumentsSay("all of it issued");
}

// A document of many batches (more than a statement looks up one by one)
// spreads each as a document of one would: the opening bill entered after
// the issue takes it over, batch by batch, and gives it back when lowered.
TEST_F(DbBatchTotals, ManyBatchesInOneDocumentSpreadAsOneWould)
{
    const QString a1 = QStringLiteral("A1");
    QVector<Drawn> received, issued, opened, lowered;
    for (int n = 1; n <= 20; ++n) {
        const QString b = QStringLiteral("MB%1").arg(n, 2, 10, QLatin1Char('0'));
        received.append({a1, b, dec("5")});
        issued.append({a1, b, dec("3")});
        opened.append({a1, b, dec("2")});
        lowered.append({a1, b, n % 2 ? dec("1") : dec("2")});
    }
    long long in = 0, issue = 0, bill = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, in, received)));
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, issued)));
    ASSERT_TRUE(done(opening(bill, opened)));
    const auto given = [&](const char *sql, long long id) {
        QStringList out;
        const RecordSet rs = conn().query(QString::fromLatin1(sql), {id});
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.dec(r, 0).toString();
        out.removeDuplicates();
        return out.join(u',');
    };
    const char *receiptOut = "SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? ORDER BY InOutSubID";
    EXPECT_EQ(given("SELECT IssueQuan FROM Kf_StartSub WHERE StartMainId = ? ORDER BY StartSubId", bill),
              QStringLiteral("2"));
    EXPECT_EQ(given(receiptOut, in), QStringLiteral("1"));
    expectBatchesAsTheirDocumentsSay("many batches");
    ASSERT_TRUE(done(act(Kind::MaterialIssue, "delete", issue)));
    ASSERT_TRUE(done(opening(bill, lowered)));
    issue = 0;
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, issued)));
    EXPECT_EQ(given(receiptOut, in), QStringLiteral("2,1"));
    expectBatchesAsTheirDocumentsSay("many batches, lowered");
}

// An opening bill saved after its batch's issue, as the earlier rule left
// it: the issue still drawn on the receipt and the opening line giving out
// nothing. The upgrade gives the issue to the opening line, says the two
// rows it corrected, and corrects nothing once there.
TEST_F(DbBatchTotals, TheUpgradeGivesAnOpeningLineEnteredLateWhatItGivesOut)
{
    const QString a1 = QStringLiteral("A1"), b = QStringLiteral("O2");
    long long in = 0, issue = 0, bill = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, in, {{a1, b, dec("30")}})));
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, {{a1, b, dec("10")}})));
    ASSERT_TRUE(done(opening(bill, {{a1, b, dec("20")}})));
    owner().execute(QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = 10 WHERE InOutMainID = ?"), {in});
    owner().execute(QStringLiteral("UPDATE Kf_StartSub SET IssueQuan = 0 WHERE StartMainId = ?"), {bill});
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 94), params().database, 94),
              QStringLiteral("更正数据 2 行。"));
    expectBatchesAsTheirDocumentsSay("after the upgrade");
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 94), params().database, 94),
              QStringLiteral("更正数据 0 行。"));
}

// A receipt line is given out in its turn whatever order the receipts were
// saved and changed in: raised once a later receipt gave out what it had no
// room for, it gives that out itself, as had it been raised first; the
// receipt that gave it out can then go.
TEST_F(DbBatchTotals, AReceiptRaisedGivesOutInItsTurn)
{
    const QString a1 = QStringLiteral("A1"), b = QStringLiteral("R1");
    long long older = 0, newer = 0, issue = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, older, {{a1, b, dec("30")}})));
    ASSERT_TRUE(done(save(Kind::Receipt, false, newer, {{a1, b, dec("30")}})));
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, {{a1, b, dec("40")}})));
    const auto out = [&](long long id) {
        return RecordSet::variantDecimal(
                   conn().scalar(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ?"), {id}))
            .toString();
    };
    EXPECT_EQ(out(older) + u'/' + out(newer), QStringLiteral("30/10"));
    ASSERT_TRUE(done(save(Kind::Receipt, false, older, {{a1, b, dec("50")}})));
    EXPECT_EQ(out(older) + u'/' + out(newer), QStringLiteral("40/0"));
    expectBatchesAsTheirDocumentsSay("raised");
    EXPECT_TRUE(done(act(Kind::Receipt, "delete", newer)));
    expectBatchesAsTheirDocumentsSay("the newer receipt deleted");
}

// Batch documents of every kind drawn at random, opening stock bills among
// them, and random orders of their saves, edits, audits, unaudits and
// deletes (a blue issue deleted before the red one that gave its goods back
// among them), the initialisation completed at a step of its own: after
// every step every batch total is what the documents on file say, the stock
// rebuilt from them is the stock kept, and a new issue is refused exactly
// when it asks for more than its place shows, told that figure.
TEST_F(DbBatchTotals, RandomOrdersOfActionsLeaveEveryBatchAsItsDocumentsSay)
{
    const char *fixed = std::getenv("LANYUE_BATCH_SEED");
    const unsigned seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LANYUE_BATCH_SEED repeats it)");
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const auto quantity = [&] {
        // Whole units mostly, now and then a part of one.
        return Decimal(pick(12) + 1) + (pick(4) == 0 ? dec("0.25") : Decimal());
    };
    const auto drawLine = [&] {
        return Drawn{pick(2) ? QStringLiteral("A1") : QStringLiteral("A2"), pick(3) ? QStringLiteral("B1") : QStringLiteral("B2"),
                     quantity()};
    };
    struct Doc {
        Kind kind;
        bool red;
        long long id;
        QVector<Drawn> lines;
        bool audited = false;
    };
    std::vector<Doc> docs;
    // What went through, so that the run is known to have met every action:
    // by action, and the blue issues deleted while a red one saved after
    // them stood.
    std::map<std::string, int> through;
    const Kind issues[] = {Kind::OtherIssue, Kind::MaterialIssue, Kind::SalesIssue};
    // The initialisation is completed at a step drawn from the run's second
    // half: the opening stock goes into stock, and no opening bill is
    // entered, changed or deleted any more.
    const int initialiseAt = 75 + pick(60);
    bool initialised = false;
    for (int step = 0; step < 150; ++step) {
        const int what = docs.empty() ? 0 : pick(10);
        std::string told;
        if (step == initialiseAt) {
            const BillOutcome o = initialise();
            told = "initialisation: " + o.message.toStdString();
            EXPECT_TRUE(o) << told;
            initialised = bool(o);
            ++through["initialised"];
        } else if (what <= 2 && pick(4) == 0) {
            // An opening stock bill of one or two lines, which gives out
            // first whenever it was entered.
            Doc d{Kind::Opening, false, 0, {drawLine()}};
            if (pick(2))
                d.lines.append(drawLine());
            const BillOutcome o = save(d.kind, false, d.id, d.lines);
            told = "opening: " + o.message.toStdString();
            expectOpeningAction(o, false, initialised, told);
            if (o) {
                docs.push_back(d);
                ++through["opening"];
            }
        } else if (what <= 2) {
            // A receipt of one or two lines, now and then a red one (which
            // draws on its batches).
            Doc d{Kind::Receipt, pick(6) == 0, 0, {drawLine()}};
            if (pick(2))
                d.lines.append(drawLine());
            const BillOutcome o = save(d.kind, d.red, d.id, d.lines);
            told = std::string(d.red ? "red " : "") + "receipt: " + o.message.toStdString();
            if (o) {
                docs.push_back(d);
                ++through["receipt"];
            }
        } else if (what <= 5) {
            // A blue or red issue of one line: a blue one taken exactly when
            // its place shows enough, a red one always.
            Doc d{issues[pick(3)], pick(3) == 0, 0, {drawLine()}};
            const QString before = stockOf(d.lines[0]);
            // A batch no source line brought in, and that holds nothing a
            // give-back left in it, is refused by its number's own check
            // first, a red line's too.
            const bool known = conn()
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE WhCode = '01' "
                                                          "AND MNumber = 'M2' AND BatchNum = ?"),
                                           {d.lines[0].batch})
                                   .toInt() > 0 ||
                               conn()
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM KF_BatchUnassigned WHERE WhCode = '01' "
                                                          "AND MNumber = 'M2' AND BatchNum = ? AND LeftQuan > 0"),
                                           {d.lines[0].batch})
                                   .toInt() > 0;
            const BillOutcome o = save(d.kind, d.red, d.id, d.lines);
            told = std::string(d.red ? "red " : "blue ") + kindName(d.kind) + " " + d.lines[0].quantity.toString().toStdString() +
                   ": " + o.message.toStdString();
            if (!known) {
                EXPECT_EQ(before, QStringLiteral("0")) << told;
                EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此批号不存在!")) << told;
            } else if (d.red || *Decimal::parse(before) >= d.lines[0].quantity) {
                EXPECT_TRUE(o) << told;
            } else {
                EXPECT_EQ(o.message, kShortage + before) << told;
            }
            if (o) {
                docs.push_back(d);
                ++through[d.red ? "red issue" : "blue issue"];
            }
        } else {
            // An action on a stored document; the oldest blue issue now and
            // then, so that blue issues go before the red ones after them.
            std::size_t at = std::size_t(pick(int(docs.size())));
            if (what == 9)
                for (std::size_t i = 0; i < docs.size(); ++i)
                    if (isIssue(docs[i].kind) && !docs[i].red) {
                        at = i;
                        break;
                    }
            Doc &d = docs[at];
            if (what == 6 && !d.audited) {
                // A receipt raised now and then, which its issues leave
                // it to be.
                QVector<Drawn> lines = d.lines;
                Drawn &l = lines[pick(int(lines.size()))];
                l.quantity = d.kind == Kind::Receipt && pick(2) ? l.quantity + Decimal(pick(6) + 1) : quantity();
                const bool openingHeld = d.kind == Kind::Opening && openingIssued(d.id);
                const BillOutcome o = save(d.kind, d.red, d.id, lines);
                told = std::string("edit ") + kindName(d.kind) + ": " + o.message.toStdString();
                if (d.kind == Kind::Opening)
                    expectOpeningAction(o, openingHeld, initialised, told);
                if (o) {
                    d.lines = lines;
                    ++through["edit"];
                }
            } else if (what == 7 && d.kind != Kind::Opening) {
                const BillOutcome o = act(d.kind, d.audited ? "unaudit" : "audit", d.id);
                told = std::string(d.audited ? "unaudit " : "audit ") + kindName(d.kind) + ": " + o.message.toStdString();
                EXPECT_TRUE(o) << told;
                if (o) {
                    d.audited = !d.audited;
                    ++through["audit"];
                }
            } else {
                if (d.audited) {
                    EXPECT_TRUE(done(act(d.kind, "unaudit", d.id)));
                    d.audited = false;
                }
                const bool openingHeld = d.kind == Kind::Opening && openingIssued(d.id);
                const BillOutcome o = act(d.kind, "delete", d.id);
                told = std::string("delete ") + (d.red ? "red " : "") + kindName(d.kind) + ": " + o.message.toStdString();
                if (d.kind == Kind::Opening)
                    expectOpeningAction(o, openingHeld, initialised, told);
                if (o) {
                    const bool blueBeforeRed =
                        isIssue(d.kind) && !d.red &&
                        std::any_of(docs.begin() + std::ptrdiff_t(at), docs.end(),
                                    [](const Doc &x) { return isIssue(x.kind) && x.red; });
                    ++through[blueBeforeRed ? "blue deleted before a red" : "delete"];
                    docs.erase(docs.begin() + std::ptrdiff_t(at));
                }
            }
        }
        expectBatchesAsTheirDocumentsSay("step " + std::to_string(step) + ", " + told);
        if (HasFailure())
            return;
    }
    for (const char *action : {"receipt", "opening", "blue issue", "red issue", "edit", "audit", "delete",
                               "blue deleted before a red", "initialised"})
        EXPECT_GT(through[action], 0) << action;
}

// A set an earlier rule left wrong: a receipt line still giving out what a
// blue issue deleted before its red one took, a give-back's rest kept on its
// red line where no issue could take it, two receipt lines of one batch
// giving out other than oldest first, a red receipt line registered as a
// source of its batch, an issue line with something given out. The upgrade
// brings every batch to what its documents say, says how many rows it
// corrected, and the batches then go on as any other: the red receipt line
// deleted gives back what it drew.
TEST_F(DbBatchTotals, TheUpgradeBringsBatchesAnEarlierRuleLeftWrongToWhatTheirDocumentsSay)
{
    const QString a1 = QStringLiteral("A1");
    long long deleted = 0, blue = 0, red = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, deleted, {{a1, QStringLiteral("U1"), dec("30")}})));
    ASSERT_TRUE(done(save(Kind::OtherIssue, false, blue, {{a1, QStringLiteral("U1"), dec("5")}})));
    ASSERT_TRUE(done(save(Kind::OtherIssue, true, red, {{a1, QStringLiteral("U1"), dec("7")}})));
    ASSERT_TRUE(done(act(Kind::OtherIssue, "delete", blue)));
    ASSERT_TRUE(done(act(Kind::OtherIssue, "delete", red)));
    long long given = 0, back = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, given, {{a1, QStringLiteral("U2"), dec("21")}})));
    ASSERT_TRUE(done(save(Kind::OtherIssue, true, back, {{a1, QStringLiteral("U2"), dec("5")}})));
    long long two = 0, issue = 0, redReceipt = 0;
    ASSERT_TRUE(done(save(Kind::Receipt, false, two, {{a1, QStringLiteral("U3"), dec("10")}, {a1, QStringLiteral("U3"), dec("10")}})));
    ASSERT_TRUE(done(save(Kind::MaterialIssue, false, issue, {{a1, QStringLiteral("U3"), dec("12")}})));
    ASSERT_TRUE(done(save(Kind::Receipt, true, redReceipt, {{a1, QStringLiteral("U3"), dec("1")}})));
    expectBatchesAsTheirDocumentsSay("as the documents were saved");

    // What the earlier rule left.
    Connection &c = owner();
    const auto setOut = [&](long long id, int line, const char *out) {
        c.execute(QStringLiteral("UPDATE Gy_InoutSub SET AddupIssueQuan = ? WHERE InOutMainID = ? AND InOutSubID = ?"),
                  {QString::fromLatin1(out), id, line});
    };
    setOut(deleted, 1, "5");
    setOut(two, 1, "4");
    setOut(two, 2, "9");
    setOut(issue, 1, "3");
    c.execute(QStringLiteral("DELETE FROM KF_BatchUnassigned"));
    c.execute(QStringLiteral("CREATE TABLE KF_BatchLeft (InOutMainID BIGINT NOT NULL, InOutSubID INT NOT NULL, "
                             "LeftQuan NUMERIC(19, 6), PRIMARY KEY (InOutMainID, InOutSubID))"));
    c.execute(QStringLiteral("INSERT INTO KF_BatchLeft (InOutMainID, InOutSubID, LeftQuan) VALUES (?, 1, 5)"), {back});
    c.execute(QStringLiteral("INSERT INTO KF_Batch (FatherTableNum, SubTableNum, WhCode, MNumber, BatchNum) "
                             "VALUES (?, 1, '01', 'M2', 'U3')"),
              {redReceipt});

    // The receipt line of U1, the rest of U2, both lines of U3, the red
    // line's registration and the issue line.
    EXPECT_EQ(correctedRowsSaid(upgradedFrom(owner(), admin(), params().database, 90), params().database, 90),
              QStringLiteral("更正数据 6 行。"));
    EXPECT_EQ(conn()
                  .scalar(conn().dialect().isPostgres()
                              ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                               "WHERE lower(table_name) = 'kf_batchleft'")
                              : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                               "AND lower(name) = 'kf_batchleft'"))
                  .toInt(),
              0);
    expectBatchesAsTheirDocumentsSay("after the upgrade");
    const QString out = RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub "
                                                                                 "WHERE InOutMainID = ? AND InOutSubID = 2"),
                                                                  {two}))
                            .toString();
    EXPECT_EQ(out, QStringLiteral("3"));

    // The red receipt line gives its batch back what it drew; all U1 and
    // U2 hold goes out; the U1 receipt can go.
    EXPECT_TRUE(done(act(Kind::Receipt, "delete", redReceipt)));
    long long all1 = 0, all2 = 0;
    EXPECT_TRUE(done(save(Kind::SalesIssue, false, all1, {{a1, QStringLiteral("U1"), dec("30")}})));
    EXPECT_TRUE(done(save(Kind::SalesIssue, false, all2, {{a1, QStringLiteral("U2"), dec("26")}})));
    EXPECT_TRUE(done(act(Kind::SalesIssue, "delete", all1)));
    EXPECT_TRUE(done(act(Kind::Receipt, "delete", deleted)));
    expectBatchesAsTheirDocumentsSay("after the issues");
}
