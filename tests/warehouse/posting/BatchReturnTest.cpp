// A red issue's batch line gives back to the batch's source lines what they
// gave out and leaves the rest unassigned with the batch: the stock rises by
// all it brings back, no return is refused as a shortage, an issue takes
// what the give-back brought in, and whatever order the blue and the red
// documents are saved, lowered and deleted in, the batch ends as the
// documents on file say. Batch B1 of M2 came in by one receipt of 30 into
// area A1 of warehouse 01; red sales issues count against a sales return of
// 10, red other issues against nothing.
#include "warehouse/no-source/NoSourceFixture.h"

#include <functional>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

class DbBatchReturn : public NoSourceDbTest {
protected:
    // A red document of `quantity` of B1 into `area`, of the sales issue or
    // of the other issue; saved again over `id` when it is not 0.
    long long red(bool sales, const char *quantity, const char *area, long long id = 0)
    {
        if (sales) {
            SellOutDraft d = id ? *store().load(id) : draft(true);
            if (id) {
                d.lines[0].quantity = dec(quantity);
                d.lines[0].money = d.lines[0].quantity * d.lines[0].price;
            } else {
                d.consignBillId = return_;
                d.lines = {line("M2", quantity, area, "B1", 1)};
            }
            return saved(d);
        }
        NoSourceDraft d = id ? *nsStore(otherOutKind()).load(id) : nsDraft(true);
        if (id) {
            d.lines[0].quantity = dec(quantity);
            d.lines[0].money = d.lines[0].quantity * d.lines[0].price;
        } else {
            d.lines = {nsLine("M2", quantity, area, "B1")};
        }
        return nsSaved(otherOutKind(), d);
    }
    bool removeRed(bool sales, long long id)
    {
        return sales ? static_cast<bool>(store().remove(id)) : static_cast<bool>(nsStore(otherOutKind()).remove(id));
    }
    // What the batch's receipt line has given out, what the batch holds
    // unassigned, and the stock of B1 in A1 and A2.
    QString state()
    {
        const auto figure = [&](const char *sql, const QVariantList &args) {
            return RecordSet::variantDecimal(conn().scalar(QString::fromLatin1(sql), args)).toString();
        };
        return QStringLiteral("out %1, left %2, A1 %3, A2 %4")
            .arg(figure("SELECT AddupIssueQuan FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = 1", {receipt_}),
                 figure("SELECT SUM(LeftQuan) FROM KF_BatchUnassigned WHERE BatchNum = 'B1'", {}), stock("M2", "A1", "B1"),
                 stock("M2", "A2", "B1"));
    }

    long long receipt_ = 0;
    long long return_ = 0;
};

TEST_F(DbBatchReturn, AGiveBackBeyondWhatTheSourcesGaveOutIsHeldByTheBatchAndTakenBackExactly)
{
    receipt_ = receipt({{"M2", "30", "A1", "B1"}});
    return_ = delivery({{"M2", "-10"}}, true);
    struct Step {
        const char *what; // "blue 5": a sales issue of 5 from A1; "short 36": one refused; "lower 1": the blue
                          // saved again at 1; "red 5 A2"; "again 7": the red saved again at 7; "delete red",
                          // "delete blue"
        const char *state;
    };
    struct Case {
        const char *name;
        QVector<Step> steps;
    };
    const QVector<Case> cases{
        {"into another area than it came from",
         {{"red 5 A2", "out 0, left 5, A1 30, A2 5"}, {"delete red", "out 0, left 0, A1 30, A2 0"}}},
        {"more than went out",
         {{"blue 5", "out 5, left 0, A1 25, A2 0"},
          {"red 7 A1", "out 0, left 2, A1 32, A2 0"},
          {"delete red", "out 5, left 0, A1 25, A2 0"},
          {"delete blue", "out 0, left 0, A1 30, A2 0"}}},
        {"raised from what went out",
         {{"blue 5", "out 5, left 0, A1 25, A2 0"},
          {"red 5 A1", "out 0, left 0, A1 30, A2 0"},
          {"again 7", "out 0, left 2, A1 32, A2 0"},
          {"again 3", "out 2, left 0, A1 28, A2 0"},
          {"again 7", "out 0, left 2, A1 32, A2 0"},
          {"delete red", "out 5, left 0, A1 25, A2 0"},
          {"delete blue", "out 0, left 0, A1 30, A2 0"}}},
        {"within what went out",
         {{"blue 5", "out 5, left 0, A1 25, A2 0"},
          {"red 3 A1", "out 2, left 0, A1 28, A2 0"},
          {"delete red", "out 5, left 0, A1 25, A2 0"},
          {"delete blue", "out 0, left 0, A1 30, A2 0"}}},
        // Whatever went out first, all the stock shows goes out again.
        {"what the give-back brought in goes out",
         {{"red 5 A1", "out 0, left 5, A1 35, A2 0"},
          {"short 36", "out 0, left 5, A1 35, A2 0"},
          {"blue 35", "out 30, left 0, A1 0, A2 0"},
          {"delete blue", "out 0, left 5, A1 35, A2 0"},
          {"delete red", "out 0, left 0, A1 30, A2 0"}}},
        {"the blue deleted before the red",
         {{"blue 5", "out 5, left 0, A1 25, A2 0"},
          {"red 7 A1", "out 0, left 2, A1 32, A2 0"},
          {"delete blue", "out 0, left 7, A1 37, A2 0"},
          {"delete red", "out 0, left 0, A1 30, A2 0"},
          {"short 31", "out 0, left 0, A1 30, A2 0"},
          {"blue 30", "out 30, left 0, A1 0, A2 0"},
          {"delete blue", "out 0, left 0, A1 30, A2 0"}}},
        {"the blue lowered before the red is deleted",
         {{"blue 5", "out 5, left 0, A1 25, A2 0"},
          {"red 7 A1", "out 0, left 2, A1 32, A2 0"},
          {"lower 1", "out 0, left 6, A1 36, A2 0"},
          {"delete red", "out 1, left 0, A1 29, A2 0"},
          {"delete blue", "out 0, left 0, A1 30, A2 0"}}},
    };
    for (const bool sales : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(sales ? "red sales issue, " : "red other issue, ") + c.name);
            long long blue = 0, redId = 0;
            for (const Step &step : c.steps) {
                const QStringList w = QString::fromLatin1(step.what).split(u' ');
                const QByteArray q = w.value(1).toLatin1();
                SCOPED_TRACE(step.what);
                // The quantity cell asks the same judgement as the save: what
                // it finds short is what the save refuses, with the figure the
                // stock shows.
                const auto judged = [&](const Decimal &quantity, long long storedId) {
                    const std::vector<StockShortfall> s =
                        StockPosting::judgeSave(conn(), StockFlow::Issue, storedId, QStringLiteral("01"),
                                                {StockLine{1, QStringLiteral("M2"),
                                                           w[0] == u"red" ? w[2] : QStringLiteral("A1"),
                                                           QStringLiteral("B1"), quantity}},
                                                QStringLiteral("M2"));
                    return s.empty() ? QString() : s.front().available.toString();
                };
                if (w[0] == u"blue" || w[0] == u"short") {
                    const QString before = stock("M2", "A1", "B1");
                    EXPECT_EQ(judged(dec(q.constData()), 0), w[0] == u"short" ? before : QString());
                    SellOutDraft d = draft();
                    d.lines = {line("M2", q.constData(), "A1", "B1")};
                    if (w[0] == u"blue") {
                        blue = saved(d);
                    } else {
                        EXPECT_EQ(store().save(d).message,
                                  QStringLiteral("您要出库的数量大于现存量,现存量为:") + before);
                    }
                } else if (w[0] == u"lower") {
                    EXPECT_EQ(judged(dec(q.constData()), blue), QString());
                    SellOutDraft d = *store().load(blue);
                    d.lines[0].quantity = dec(q.constData());
                    d.lines[0].money = d.lines[0].quantity * d.lines[0].price;
                    saved(d);
                } else if (w[0] == u"red" || w[0] == u"again") {
                    // A give-back is never short.
                    EXPECT_EQ(judged(-dec(q.constData()), redId), QString());
                    redId = red(sales, q.constData(), w.value(2).toLatin1().constData(), w[0] == u"again" ? redId : 0);
                } else if (w[1] == u"red") {
                    ASSERT_TRUE(removeRed(sales, redId));
                    redId = 0;
                } else {
                    ASSERT_TRUE(store().remove(blue));
                }
                EXPECT_EQ(state(), QString::fromLatin1(step.state));
            }
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_BatchUnassigned WHERE LeftQuan <> 0")).toInt(),
                      0);
            expectDocumentsAddUp(c.name);
        }
    }
}
