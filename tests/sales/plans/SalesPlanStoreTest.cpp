#include "support/DbTest.h"

#include "core/OperatorRange.h"
#include "db/RecordSet.h"
#include "sales/plans/SalesPlanStore.h"

using namespace ly;

namespace {

constexpr int kYear = 2026;

// A year of `month` in every month of both values (the second doubled).
PlanFigures even(int month)
{
    PlanFigures f;
    for (int m = 1; m <= 12; ++m) {
        f.a[m] = month;
        f.b[m] = 2 * month;
    }
    f.a[0] = 12 * month;
    f.b[0] = 24 * month;
    return f;
}

PlanToSave planOf(PlanKind::Id kind, const PlanCodes &codes, int month, const QString &loadedKey = {},
                  int year = kYear)
{
    return {.kind = kind, .codes = codes, .year = year, .figures = even(month), .loadedKey = loadedKey};
}

struct KindCase {
    PlanKind::Id kind;
    PlanCodes first;
    PlanCodes moved; // the first plan's row with its key cells changed
    const char *duplicate;
    const char *yearA;
    const char *yearB;
};

const KindCase kCases[] = {
    {PlanKind::Department, {"D1", {}, {}, {}}, {"D2", {}, {}, {}}, "存盘过程中出现未知错误,程序自动恢复保存前状态!",
     "年计划额不等于各月计划额总和!", "年计划定额不等于各月计划定额总和!"},
    {PlanKind::Customer, {"D1", {}, "C1", {}}, {"D1", {}, "C2", {}}, "此部门已经有该客户的销售计划!",
     "年计划金额不等于各月计划金额总和!", "年销售定额不等于各月销售定额总和!"},
    {PlanKind::Goods, {"D1", {}, {}, "M1"}, {"D2", {}, {}, "M1"}, "此部门已经有该货物的销售计划!",
     "年计划数量不等于各月计划数量总和!", "年计划金额不等于各月计划金额总和!"},
    {PlanKind::Salesperson, {"D1", "P1", {}, "M1"}, {"D2", "P2", {}, "M1"}, "此销售员已经有该货物的销售计划!",
     "年计划数量不等于各月计划数量总和!", "年计划金额不等于各月计划金额总和!"},
};

} // namespace

// Two sales departments and one other, two customers (the second stopped),
// two sold materials and one that is not, a salesperson in each sales
// department; and a neighbour plan of every kind that no case names, plus
// each case's first key in another year.
class DbSalesPlanStore : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const auto &[code, name, xs] : {std::tuple{"D1", "销售一部", 1}, std::tuple{"D2", "销售二部", 1},
                                             std::tuple{"D3", "仓储部", 0}})
            conn().insertRow(QStringLiteral("Gy_Department"),
                             {{"DeptCode", code}, {"DeptName", QString::fromUtf8(name)}, {"XsFlag", xs}});
        for (const auto &[code, name, stop] : {std::tuple{"C1", "华强电子", 0}, std::tuple{"C2", "明达贸易", 1},
                                               std::tuple{"C3", "远东科技", 0}})
            conn().insertRow(QStringLiteral("Gy_Customer"),
                             {{"CusCode", code}, {"CusName", QString::fromUtf8(name)}, {"stopflag", stop}});
        for (const auto &[code, name, sale, stop] : {std::tuple{"M1", "LM358", 1, 0}, std::tuple{"M2", "NE555", 1, 1},
                                                     std::tuple{"M3", "TL431", 0, 0}})
            conn().insertRow(QStringLiteral("gy_material"),
                             {{"MNumber", code}, {"MName", name}, {"issale", sale}, {"stopflag", stop}});
        for (const auto &[code, name, dept] : {std::tuple{"P1", "张三", "D1"}, std::tuple{"P2", "李四", "D2"},
                                               std::tuple{"P3", "王五", "D3"}})
            conn().insertRow(QStringLiteral("Gy_Person"),
                             {{"PersonCode", code}, {"PersonName", QString::fromUtf8(name)}, {"DeptCode", dept}});
        const PlanToSave neighbours[] = {
            planOf(PlanKind::Department, {"D3", {}, {}, {}}, 7),
            planOf(PlanKind::Customer, {"D2", {}, "C3", {}}, 7),
            planOf(PlanKind::Goods, {"D1", {}, {}, "M2"}, 7),
            planOf(PlanKind::Salesperson, {"D1", "P1", {}, "M2"}, 7),
        };
        for (const PlanToSave &p : neighbours)
            ASSERT_EQ(SalesPlanStore::save(conn(), p).status, PlanSaved::Saved);
        for (const KindCase &c : kCases)
            ASSERT_EQ(SalesPlanStore::save(conn(), planOf(c.kind, c.first, 3, {}, kYear - 1)).status, PlanSaved::Saved);
        neighbours_ = snapshot();
    }

    // Every stored row as "kind|key|year|period|dept|person|cus|ware|money|min|amount|id".
    QStringList snapshot(const QString &exceptKey = {}, const QString &exceptKey2 = {})
    {
        QStringList out;
        const RecordSet rs = conn().query(QStringLiteral(
            "SELECT PlanKind, PlanKey, KjYear, Period, DeptCode, PersonCode, CusCode, WareCode, PlanMoney, "
            "PlanMoneyMin, PlanAmount, PlanID FROM Xs_Plan ORDER BY PlanID"));
        for (int r = 0; r < rs.recordCount(); ++r) {
            if ((rs.text(r, 1) == exceptKey || rs.text(r, 1) == exceptKey2) && rs.toInt64(r, 2) == kYear)
                continue;
            QStringList cells;
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << (rs.isNull(r, c) ? QStringLiteral("NULL") : c >= 8 && c <= 10 ? rs.dec(r, c).toString()
                                                                                        : rs.text(r, c));
            out << cells.join(u'|');
        }
        return out;
    }
    // A plan's rows of the year as "period:a:b" in period order, its stored codes as "dept|person|cus|ware"
    // (NULL for none) and the unused value column's sum.
    struct Stored {
        QStringList periods;
        QStringList codes;
        QString unused;
        long long yearId = 0;
    };
    Stored stored(PlanKind::Id kind, const QString &key)
    {
        const PlanKind &k = PlanKind::of(kind);
        const QString unused = kind == PlanKind::Department || kind == PlanKind::Customer ? QStringLiteral("PlanAmount")
                                                                                          : QStringLiteral("PlanMoneyMin");
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT Period, %1, %2, DeptCode, PersonCode, CusCode, WareCode, %3, PlanID FROM Xs_Plan "
                           "WHERE PlanKind = ? AND PlanKey = ? AND KjYear = ? ORDER BY Period")
                .arg(k.valueA, k.valueB, unused),
            {int(kind), key, kYear});
        Stored s;
        Decimal unusedSum;
        for (int r = 0; r < rs.recordCount(); ++r) {
            s.periods << QStringLiteral("%1:%2:%3").arg(rs.text(r, 0), rs.dec(r, 1).toString(), rs.dec(r, 2).toString());
            QStringList codes;
            for (int c = 3; c <= 6; ++c)
                codes << (rs.isNull(r, c) ? QStringLiteral("NULL") : rs.text(r, c));
            s.codes << codes.join(u'|');
            unusedSum += rs.dec(r, 7);
            if (rs.toInt64(r, 0) == 0)
                s.yearId = rs.toInt64(r, 8);
        }
        s.codes.removeDuplicates();
        s.unused = unusedSum.toString();
        return s;
    }
    static QStringList periodsOf(int month)
    {
        QStringList out{QStringLiteral("0:%1:%2").arg(12 * month).arg(24 * month)};
        for (int m = 1; m <= 12; ++m)
            out << QStringLiteral("%1:%2:%3").arg(m).arg(month).arg(2 * month);
        return out;
    }
    static QString storedCodes(PlanKind::Id kind, const PlanCodes &c)
    {
        auto v = [](const QString &s, bool used) { return used ? s : QStringLiteral("NULL"); };
        return QStringList{v(c.dept, true), v(c.person, kind == PlanKind::Salesperson),
                           v(c.cus, kind == PlanKind::Customer),
                           v(c.ware, kind == PlanKind::Goods || kind == PlanKind::Salesperson)}
            .join(u'|');
    }

    QStringList neighbours_;
};

TEST_F(DbSalesPlanStore, SaveResaveMoveAndDeleteTouchOnlyTheirPlan)
{
    for (const KindCase &c : kCases) {
        SCOPED_TRACE(int(c.kind));
        const QString key = planKeyOf(c.kind, c.first), movedKey = planKeyOf(c.kind, c.moved);
        const PlanSaved first = SalesPlanStore::save(conn(), planOf(c.kind, c.first, 100));
        ASSERT_EQ(first.status, PlanSaved::Saved);
        EXPECT_EQ(first.key, key);
        Stored s = stored(c.kind, key);
        EXPECT_EQ(s.periods, periodsOf(100));
        EXPECT_EQ(s.codes, QStringList{storedCodes(c.kind, c.first)});
        EXPECT_EQ(s.unused, QStringLiteral("0"));
        EXPECT_EQ(s.yearId, first.yearId);

        // Saved again from its row: the same thirteen rows take the new figures.
        const PlanSaved again = SalesPlanStore::save(conn(), planOf(c.kind, c.first, 50, key));
        ASSERT_EQ(again.status, PlanSaved::Saved);
        EXPECT_EQ(stored(c.kind, key).periods, periodsOf(50));
        EXPECT_EQ(again.yearId, first.yearId);

        // The row's key cells changed: the plan moves, nothing stays behind.
        const PlanSaved moved = SalesPlanStore::save(conn(), planOf(c.kind, c.moved, 60, key));
        ASSERT_EQ(moved.status, PlanSaved::Saved);
        EXPECT_EQ(moved.key, movedKey);
        EXPECT_TRUE(stored(c.kind, key).periods.isEmpty());
        s = stored(c.kind, movedKey);
        EXPECT_EQ(s.periods, periodsOf(60));
        EXPECT_EQ(s.codes, QStringList{storedCodes(c.kind, c.moved)});
        EXPECT_EQ(snapshot(movedKey), neighbours_) << "other plans, and this key's other year, untouched";

        EXPECT_EQ(SalesPlanStore::remove(conn(), c.kind, movedKey, kYear, std::nullopt), PlanDeleted::Deleted);
        EXPECT_TRUE(stored(c.kind, movedKey).periods.isEmpty());
        EXPECT_EQ(SalesPlanStore::remove(conn(), c.kind, movedKey, kYear, std::nullopt), PlanDeleted::Vanished);
        EXPECT_EQ(SalesPlanStore::remove(conn(), c.kind, QString(), kYear, std::nullopt), PlanDeleted::NoKey);
        EXPECT_EQ(snapshot(), neighbours_);
    }
}

TEST_F(DbSalesPlanStore, DuplicatesAndYearsNotTheMonthsWriteNothing)
{
    for (const KindCase &c : kCases) {
        SCOPED_TRACE(int(c.kind));
        const QString key = planKeyOf(c.kind, c.first), movedKey = planKeyOf(c.kind, c.moved);
        ASSERT_EQ(SalesPlanStore::save(conn(), planOf(c.kind, c.first, 100)).status, PlanSaved::Saved);
        ASSERT_EQ(SalesPlanStore::save(conn(), planOf(c.kind, c.moved, 40)).status, PlanSaved::Saved);
        const QStringList before = snapshot();

        PlanToSave yearA = planOf(c.kind, c.first, 90, key);
        yearA.figures.a[0] = 1;
        PlanToSave yearB = planOf(c.kind, c.first, 90, key);
        yearB.figures.b[12] = 1;
        // Codes typed in other case are the same key.
        PlanCodes lower = c.first;
        lower.dept = lower.dept.toLower();
        const struct {
            const char *what;
            PlanToSave plan;
            PlanSaved::Status status;
            const char *message;
        } refusals[] = {
            {"a new row of a stored key", planOf(c.kind, lower, 90), PlanSaved::Duplicate, c.duplicate},
            {"a row moved onto a stored key", planOf(c.kind, c.first, 90, movedKey), PlanSaved::Duplicate, c.duplicate},
            {"year not the months (first)", yearA, PlanSaved::YearA, c.yearA},
            {"year not the months (second)", yearB, PlanSaved::YearB, c.yearB},
        };
        for (const auto &r : refusals) {
            SCOPED_TRACE(r.what);
            const PlanSaved s = SalesPlanStore::save(conn(), r.plan);
            EXPECT_EQ(s.status, r.status);
            EXPECT_EQ(s.message, QString::fromUtf8(r.message));
            EXPECT_EQ(snapshot(), before);
        }
        SalesPlanStore::remove(conn(), c.kind, key, kYear, std::nullopt);
        SalesPlanStore::remove(conn(), c.kind, movedKey, kYear, std::nullopt);
    }
}

// A stored customer plan is a document of its customer: a salesperson outside
// management re-saves or deletes only the plans of his own customers (P1's
// C1; his stopped C2 too), every other refused as the customer field refuses
// it and left whole; management takes them all.
TEST_F(DbSalesPlanStore, ASalespersonActsOnlyOnThePlansOfHisOwnCustomers)
{
    for (const auto &[op, explain] : {std::pair("P1", "业务员"), std::pair("P2", "业务员"), std::pair("M1", "管理层")})
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", op}, {"czymc", op}, {"Explain", QString::fromUtf8(explain)}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'P1' WHERE CusCode IN ('C1', 'C2')"));
    for (const char *customer : {"C1", "C2"}) {
        SCOPED_TRACE(customer);
        const PlanSaved first = SalesPlanStore::save(conn(), planOf(PlanKind::Customer, {"D1", {}, customer, {}}, 3));
        ASSERT_EQ(first.status, PlanSaved::Saved) << first.message.toStdString();
        const QStringList before = snapshot();
        PlanToSave resave = planOf(PlanKind::Customer, {"D1", {}, customer, {}}, 4, first.key);
        resave.rangeOf = QStringLiteral("P2");
        const PlanSaved refused = SalesPlanStore::save(conn(), resave);
        EXPECT_EQ(refused.status, PlanSaved::OutOfRange);
        EXPECT_EQ(refused.message, kCustomerOutOfRangeMessage);
        EXPECT_EQ(SalesPlanStore::remove(conn(), PlanKind::Customer, first.key, kYear, QStringLiteral("P2")),
                  PlanDeleted::OutOfRange);
        EXPECT_EQ(snapshot(), before);
        for (const char *op : {"M1", "P1"}) {
            resave.rangeOf = QString::fromLatin1(op);
            EXPECT_EQ(SalesPlanStore::save(conn(), resave).status, PlanSaved::Saved) << op;
        }
        EXPECT_EQ(SalesPlanStore::remove(conn(), PlanKind::Customer, first.key, kYear, QStringLiteral("P1")),
                  PlanDeleted::Deleted);
    }
}

TEST_F(DbSalesPlanStore, RowRulesFindCodesByNameAndCountStoppedPlans)
{
    EXPECT_EQ(PlanRowRules::department(conn(), QStringLiteral("销售二部"))->code, QStringLiteral("D2"));
    EXPECT_FALSE(PlanRowRules::department(conn(), QStringLiteral("D3"))) << "not a sales department";
    EXPECT_EQ(PlanRowRules::customer(conn(), QStringLiteral("明达贸易"))->code, QStringLiteral("C2")) << "stopped too";
    EXPECT_EQ(PlanRowRules::material(conn(), QStringLiteral("NE555"))->more, (QStringList{QString(), QString()}));
    EXPECT_FALSE(PlanRowRules::material(conn(), QStringLiteral("M3"))) << "not sold";
    const std::optional<PlanRowRules::Found> p = PlanRowRules::salesperson(conn(), QStringLiteral("李四"), {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->more, (QStringList{QStringLiteral("D2"), QStringLiteral("销售二部")}));
    EXPECT_FALSE(PlanRowRules::salesperson(conn(), QStringLiteral("P2"), QStringLiteral("D1"))) << "another department";
    EXPECT_FALSE(PlanRowRules::salesperson(conn(), QStringLiteral("P3"), {})) << "not of a sales department";

    // A plan of a stopped customer or material is a duplicate all the same.
    ASSERT_EQ(SalesPlanStore::save(conn(), planOf(PlanKind::Customer, {"D1", {}, "C2", {}}, 5)).status,
              PlanSaved::Saved);
    const QString stoppedCustomer = planKeyOf(PlanKind::Customer, {"D1", {}, "C2", {}});
    EXPECT_TRUE(PlanRowRules::hasOtherPlan(conn(), PlanKind::Customer, stoppedCustomer, kYear, {}));
    EXPECT_FALSE(PlanRowRules::hasOtherPlan(conn(), PlanKind::Customer, stoppedCustomer, kYear, stoppedCustomer))
        << "the row's own plan";
    EXPECT_TRUE(PlanRowRules::hasOtherPlan(conn(), PlanKind::Goods, planKeyOf(PlanKind::Goods, {"D1", {}, {}, "M2"}),
                                           kYear, {}));
    EXPECT_FALSE(PlanRowRules::hasOtherPlan(conn(), PlanKind::Customer, stoppedCustomer, kYear + 1, {}));
}

TEST(SalesPlanRules, YearAgainstMonthsComparesDecimals)
{
    PlanFigures f;
    for (int m = 1; m <= 12; ++m) {
        f.a[m] = *Decimal::parse(u"0.1");
        f.b[m] = *Decimal::parse(u"1398101.33");
    }
    f.a[0] = *Decimal::parse(u"1.2");
    f.b[0] = *Decimal::parse(u"16777215.96");
    EXPECT_EQ(PlanRowRules::yearMismatch(f), std::nullopt) << "exact where single precision is not";
    f.b[0] = *Decimal::parse(u"16777215.97");
    EXPECT_EQ(PlanRowRules::yearMismatch(f), 1);
    f.a[5] = 0;
    EXPECT_EQ(PlanRowRules::yearMismatch(f), 0);
    EXPECT_EQ(planKeyOf(PlanKind::Salesperson, {"d9", " p1 ", {}, "m1"}), QStringLiteral("P1\x1FM1"));
    EXPECT_EQ(planKeyOf(PlanKind::Customer, {"D1", {}, " ", {}}), QString());
}

// Two workstations at once: the unique key and the row locks keep one set
// of thirteen rows whatever the order.
TEST_F(DbSalesPlanStore, TwoWorkstationsKeepOnePlan)
{
    const PlanCodes codes{"D1", {}, "C1", {}};
    const QString key = planKeyOf(PlanKind::Customer, codes);
    auto count = [&] {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Plan WHERE PlanKind = 2 AND PlanKey = ? "
                                            "AND KjYear = ?"),
                             {key, kYear}).toInt();
    };
    // Two new rows of one key: one is saved, the other told.
    QVector<PlanSaved::Status> outcomes(2);
    EXPECT_EQ(runOnWorkstations(params(), 2,
                                [&](Connection &c, int w) {
                                    outcomes[w] = SalesPlanStore::save(c, planOf(PlanKind::Customer, codes, 10 + w)).status;
                                }),
              QStringList());
    EXPECT_EQ(outcomes.count(PlanSaved::Saved), 1);
    EXPECT_EQ(outcomes.count(PlanSaved::Duplicate), 1);
    EXPECT_EQ(count(), 13);

    // Two saves of the plan from the same load: the later one's figures, one set.
    EXPECT_EQ(runOnWorkstations(params(), 2,
                                [&](Connection &c, int w) {
                                    outcomes[w] =
                                        SalesPlanStore::save(c, planOf(PlanKind::Customer, codes, 20 + w, key)).status;
                                }),
              QStringList());
    EXPECT_EQ(outcomes.count(PlanSaved::Saved), 2);
    const QStringList periods = stored(PlanKind::Customer, key).periods;
    EXPECT_TRUE(periods == periodsOf(20) || periods == periodsOf(21)) << periods.join(u' ').toStdString();

    // A save racing a delete: the plan is whole or gone, never half.
    for (int round = 0; round < 3; ++round) {
        QVector<int> done(2);
        EXPECT_EQ(runOnWorkstations(params(), 2,
                                    [&](Connection &c, int w) {
                                        if (w == 0)
                                            done[0] = SalesPlanStore::save(c, planOf(PlanKind::Customer, codes, 30, key))
                                                          .status;
                                        else
                                            done[1] = int(SalesPlanStore::remove(c, PlanKind::Customer, key, kYear, std::nullopt));
                                    }),
                  QStringList());
        const int n = count();
        EXPECT_TRUE(n == 0 || n == 13) << n;
        if (n == 13) {
            EXPECT_EQ(stored(PlanKind::Customer, key).periods, periodsOf(30));
        }
        if (n == 0) {
            ASSERT_EQ(SalesPlanStore::save(conn(), planOf(PlanKind::Customer, codes, 30)).status, PlanSaved::Saved);
        }
    }
    EXPECT_EQ(snapshot(key), neighbours_);
}
