#include "warehouse/transfer/TransferFixture.h"
#include "core/DocumentOpen.h"
#include "warehouse/WarehouseWindowFixture.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/transfer/TransferList.h"
#include "widgets/Grid.h"

#include <QRadioButton>

#include <string>

using namespace ly;

class DbTransferList
    : public WarehouseListTest<WarehouseWindowTest<TransferDbTest, QWidget>, KF_FrmDBDcxjg,
                               &registerTransferListWindows> {
protected:
    void SetUp() override
    {
        WarehouseListTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    }
    QueryDialog &openList()
    {
        list_ = std::make_unique<KF_FrmDBDcxjg>();
        list_->show();
        QueryDialog *q = list_->queryDialog();
        EXPECT_NE(q, nullptr);
        return *q;
    }
    QStringList query(QueryDialog &q, std::initializer_list<std::tuple<int, const char *, const char *>> set, int option = 0)
    {
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        for (const auto &[field, text, tag] : set)
            q.field(field)->setValue(QString::fromUtf8(text), QString::fromUtf8(tag));
        q.Opt_Check[option]->setChecked(true);
        list_->Sub_Query(0);
        return column(QStringLiteral("id"));
    }
};

// The list finds transfers by each side's warehouse and area and by the
// audit state, and deletes one through the store, which takes back both
// generated documents.
TEST_F(DbTransferList, TheListFindsTransfersBySideAndDeletesThroughTheStore)
{
    TransferDraft to02 = trDraft("01", "02");
    to02.lines = {trLine("M1", "2"), trLine("M2", "1", "A1", "B2", "P1")};
    const long long a = trSaved(to02);
    TransferDraft to03 = trDraft("01", "03");
    to03.lines = {trLine("M1", "3", "A1", "")};
    const long long b = trSaved(to03);
    trStore().audit(b);
    const QString sa = QString::number(a), sb = QString::number(b);

    QueryDialog &q = openList();
    using F = KF_FrmDBDCxtj;
    EXPECT_EQ(query(q, {}), (QStringList{sa, sa, sb}));
    EXPECT_EQ(query(q, {{F::Warehouse2, "维修库", "03"}}), (QStringList{sb}));
    EXPECT_EQ(query(q, {{F::Area2, "货区B2", "B2"}}), (QStringList{sa}));
    EXPECT_EQ(query(q, {{F::Warehouse1, "成品库", "01"}}, 1), (QStringList{sa, sa}));
    EXPECT_EQ(query(q, {}, 2), (QStringList{sb}));
    EXPECT_EQ(column(QStringLiteral("002")), (QStringList{QStringLiteral("维修库")}));

    query(q, {});
    Grid &g = *list_->CxbbGrid;
    g.setRow(g.Rows() - 1); // the audited one
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该调拨单已审核或记帐,不能删除!"));
    EXPECT_EQ(ui->messages().last().icon, IconInformation);
    g.setRow(g.FixedRows());
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{sb}));
    EXPECT_FALSE(trStore().load(a).has_value());
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("7"));
    expectDocumentsAddUp("after the list's delete");
}

// The dialog's ranges in their order and words: dates and numbers compare
// as texts (9 to 10 is reversed), amounts and quantities as numbers, and an
// upper bound of 0 is none; an amount or quantity end of more digits than a
// stored figure holds is refused as the reports refuse it.
TEST_F(DbTransferList, TheDialogRefusesReversedRangesInItsOrder)
{
    static const std::string forty = "1" + std::string(39, '0'), nines(40, '9');
    const char *k40Digits = forty.c_str(), *k40Nines = nines.c_str();
    QueryDialog &q = openList();
    using F = KF_FrmDBDCxtj;
    struct Range {
        std::initializer_list<std::pair<int, const char *>> set;
        const char *message; // empty: accepted
    };
    const Range ranges[] = {
        {{{F::DateFrom, "2024-04-16"}, {F::DateTo, "2024-04-15"}}, "查询单据日期范围应由小到大!"},
        {{{F::NumberFrom, "9"}, {F::NumberTo, "10"}}, "查询单据号应由小到大!"},
        {{{F::NumberFrom, "10"}, {F::NumberTo, "9"}}, ""},
        {{{F::AmountFrom, "50"}, {F::AmountTo, "5"}}, "查询金额范围应由小到大!"},
        {{{F::AmountFrom, "50"}, {F::AmountTo, "0"}}, ""},
        {{{F::QuantityFrom, "5"}, {F::QuantityTo, "4"}}, "查询数量范围应由小到大!"},
        // Both reversed: the amount is told first.
        {{{F::QuantityFrom, "5"}, {F::QuantityTo, "4"}, {F::AmountFrom, "50"}, {F::AmountTo, "5"}},
         "查询金额范围应由小到大!"},
        {{{F::NumberFrom, "9"}, {F::NumberTo, "10"}, {F::DateFrom, "2024-04-16"}, {F::DateTo, "2024-04-15"}},
         "查询单据日期范围应由小到大!"},
        // An end longer than any stored figure is refused, whichever end it
        // is, before any order; ends that fit compare exactly, however long.
        {{{F::AmountFrom, k40Digits}, {F::AmountTo, "5"}}, "录入数据超出允许范围!"},
        {{{F::QuantityFrom, "5"}, {F::QuantityTo, k40Digits}}, "录入数据超出允许范围!"},
        {{{F::DateFrom, "2024-04-16"}, {F::DateTo, "2024-04-15"}, {F::AmountFrom, k40Digits}},
         "录入数据超出允许范围!"},
        {{{F::AmountFrom, "123456789012345"}, {F::AmountTo, "123456789012344"}}, "查询金额范围应由小到大!"},
        {{{F::NumberFrom, k40Nines}, {F::NumberTo, "10"}}, "查询单据号应由小到大!"},
    };
    for (const Range &r : ranges) {
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        QString trace;
        for (const auto &[field, text] : r.set) {
            q.field(field)->setValue(QString::fromLatin1(text));
            trace += QString::fromLatin1(text) + u' ';
        }
        SCOPED_TRACE(trace.toStdString());
        const bool refused = *r.message != 0;
        if (refused)
            ui->answer(ResultOk);
        EXPECT_EQ(q.CheckQueryRanges(), !refused);
        if (refused) {
            EXPECT_EQ(ui->texts().last(), QString::fromUtf8(r.message));
        }
    }
}

// With both warehouse fields empty, each side keeps to the operator's
// warehouses (a side naming none passes): a transfer is listed when both of
// its sides are his, for every set of rights; and one he may not list is
// not deleted from the list either, its stock left as it was.
TEST_F(DbTransferList, EachSideKeepsToTheOperatorsWarehousesAndTheListDeletesOnlyWhatItShows)
{
    struct Move {
        const char *from, *to, *area2;
    };
    QStringList ids;
    for (const Move &m : {Move{"01", "02", "B1"}, Move{"01", "03", ""}, Move{"02", "03", ""}}) {
        TransferDraft d = trDraft(m.from, m.to);
        // 02's stock is what the first one brought into B1.
        d.lines = {trLine("M1", "1", std::string(m.from) == "01" ? "A1" : "B1", m.area2)};
        ids << QString::number(trSaved(d));
    }
    const QString t12 = ids.value(0), t13 = ids.value(1), t23 = ids.value(2);
    struct Case {
        QStringList rights;
        QStringList listed;
    };
    const QString w1 = QStringLiteral("01"), w2 = QStringLiteral("02"), w3 = QStringLiteral("03");
    const Case cases[] = {
        {{}, {}},         {{w1}, {}},          {{w2}, {}},
        {{w1, w2}, {t12}}, {{w2, w3}, {t23}}, {{w1, w2, w3}, {t12, t13, t23}},
    };
    QueryDialog &q = openList();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights.join(u',').toStdString());
        grantWarehouses(c.rights);
        EXPECT_EQ(query(q, {}), c.listed);
    }

    // Listed while he could, then his right on 01 taken away: the list's
    // delete refuses the transfer out of 01 in the field's words.
    grantWarehouses({w1, w2});
    EXPECT_EQ(query(q, {}), QStringList{t12});
    grantWarehouses({w2});
    const QString before = stock("M1", "A1", "", "01") + u'|' + stock("M1", "B1", "", "02");
    Grid &g = *list_->CxbbGrid;
    g.setRow(g.FixedRows());
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此仓库不存在!"));
    EXPECT_TRUE(trStore().load(t12.toLongLong()).has_value());
    EXPECT_EQ(stock("M1", "A1", "", "01") + u'|' + stock("M1", "B1", "", "02"), before);
}
