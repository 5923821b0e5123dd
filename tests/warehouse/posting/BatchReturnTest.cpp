// A red issue's batch line gives back to the batch's source lines what they
// gave out and leaves the rest unassigned: the stock rises by all it brings
// back, no return is refused as a shortage, and its re-save and its delete
// take back exactly what it gave. Batch B1 of M2 came in by one receipt of
// 30 into area A1 of warehouse 01; red sales issues count against a sales
// return of 10, red other issues against nothing.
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
    // What the batch's receipt line has given out, and the stock of B1 in A1 and A2.
    QString state()
    {
        const QString out = RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT AddupIssueQuan FROM Gy_InoutSub "
                                                                                   "WHERE InOutMainID = ? AND InOutSubID = 1"),
                                                                    {receipt_}))
                                .toString();
        return QStringLiteral("out %1, A1 %2, A2 %3").arg(out, stock("M2", "A1", "B1"), stock("M2", "A2", "B1"));
    }

    long long receipt_ = 0;
    long long return_ = 0;
};

TEST_F(DbBatchReturn, AGiveBackBeyondWhatTheSourcesGaveOutIsLeftUnassignedAndTakenBackExactly)
{
    receipt_ = receipt({{"M2", "30", "A1", "B1"}});
    return_ = delivery({{"M2", "-10"}}, true);
    struct Step {
        const char *what; // "blue 5": a sales issue of 5 from A1; "red 5 A2"; "again 7": the red saved again
                          // at 7; "delete red", "delete blue"
        const char *state;
    };
    struct Case {
        const char *name;
        QVector<Step> steps;
    };
    const QVector<Case> cases{
        {"into another area than it came from",
         {{"red 5 A2", "out 0, A1 30, A2 5"}, {"delete red", "out 0, A1 30, A2 0"}}},
        {"more than went out",
         {{"blue 5", "out 5, A1 25, A2 0"},
          {"red 7 A1", "out 0, A1 32, A2 0"},
          {"delete red", "out 5, A1 25, A2 0"},
          {"delete blue", "out 0, A1 30, A2 0"}}},
        {"raised from what went out",
         {{"blue 5", "out 5, A1 25, A2 0"},
          {"red 5 A1", "out 0, A1 30, A2 0"},
          {"again 7", "out 0, A1 32, A2 0"},
          {"again 3", "out 2, A1 28, A2 0"},
          {"again 7", "out 0, A1 32, A2 0"},
          {"delete red", "out 5, A1 25, A2 0"},
          {"delete blue", "out 0, A1 30, A2 0"}}},
        {"within what went out",
         {{"blue 5", "out 5, A1 25, A2 0"}, {"red 3 A1", "out 2, A1 28, A2 0"}, {"delete red", "out 5, A1 25, A2 0"},
          {"delete blue", "out 0, A1 30, A2 0"}}},
    };
    for (const bool sales : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(sales ? "red sales issue, " : "red other issue, ") + c.name);
            long long blue = 0, redId = 0;
            for (const Step &step : c.steps) {
                const QStringList w = QString::fromLatin1(step.what).split(u' ');
                SCOPED_TRACE(step.what);
                if (w[0] == u"blue") {
                    SellOutDraft d = draft();
                    d.lines = {line("M2", w[1].toLatin1().constData(), "A1", "B1")};
                    blue = saved(d);
                } else if (w[0] == u"red" || w[0] == u"again") {
                    // The quantity cell asks the same judgement: nothing short.
                    const QByteArray q = w[1].toLatin1();
                    StockLine l{1, QStringLiteral("M2"), w[0] == u"red" ? w[2] : QStringLiteral("A1"), QStringLiteral("B1"),
                                -dec(q.constData())};
                    EXPECT_TRUE(StockPosting::judgeSave(conn(), StockFlow::Issue, redId, QStringLiteral("01"), {l},
                                                        QStringLiteral("M2"))
                                    .empty());
                    redId = red(sales, q.constData(), w.value(2).toLatin1().constData(), w[0] == u"again" ? redId : 0);
                } else if (w[1] == u"red") {
                    ASSERT_TRUE(removeRed(sales, redId));
                    redId = 0;
                } else {
                    ASSERT_TRUE(store().remove(blue));
                }
                EXPECT_EQ(state(), QString::fromLatin1(step.state));
            }
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_BatchLeft")).toInt(), 0);
        }
    }
}
