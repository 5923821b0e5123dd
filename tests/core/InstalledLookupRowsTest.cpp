#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "core/TextInputLayout.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/StoredQuery.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The account set of the demo's reference rows, with rows in the states the
// installed checks tell apart that the demo lacks: a stopped material, a
// charge, a stopped supplier and purchase plans at every step of their use.
class DbInstalledLookups : public DbTest {
protected:
    DbInstalledLookups() { startFrom(demoReferenceSet(QDate(2024, 4, 15))); }
    void SetUp() override
    {
        DbTest::SetUp();
        Connection &c = conn();
        for (const auto &[code, stop, charge] : {std::tuple("ZZ01", 1, 0), std::tuple("ZZ02", 0, 1)})
            c.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QString::fromUtf8(code)}, {QStringLiteral("MName"), QStringLiteral("停用件") + QString::fromUtf8(code)},
                         {QStringLiteral("stopflag"), stop}, {QStringLiteral("ischarge"), charge},
                         {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1}});
        c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("ZZS")},
                                                    {QStringLiteral("SupplierName"), QStringLiteral("停用供应商")},
                                                    {QStringLiteral("StopFlag"), 1}});
        struct Plan {
            int id;
            const char *checker, *transmitter;
            int split, finish;
        };
        for (const Plan &p : {Plan{1, "张经理", "王采购", 0, 0}, Plan{2, "", "", 0, 0}, Plan{3, "张经理", "", 0, 0},
                              Plan{4, "张经理", "王采购", 2, 0}, Plan{5, "张经理", "王采购", 0, 1}})
            c.insertRow(QStringLiteral("Cg_PurPlanMain"),
                        {{QStringLiteral("PurPlanMainID"), p.id}, {QStringLiteral("PurPlanNum"), QStringLiteral("JH0%1").arg(p.id)},
                         {QStringLiteral("PurPlanDate"), QStringLiteral("2024-04-01")},
                         {QStringLiteral("Checker"), QString::fromUtf8(p.checker)},
                         {QStringLiteral("transmitter"), QString::fromUtf8(p.transmitter)},
                         {QStringLiteral("SplitUniteFlag"), p.split}, {QStringLiteral("FinishFlag"), p.finish},
                         {QStringLiteral("KjYear"), 2024}, {QStringLiteral("Period"), 4}});
    }

    // The column of a lookup's list that holds its layout's column `key`.
    QString listColumn(const QString &gridCode, const QString &key)
    {
        return conn()
            .scalar(QStringLiteral("SELECT FieldsName FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = ?"), {gridCode, key})
            .toString()
            .trimmed();
    }
};

} // namespace

// Every installed field whose lookup is the general code lookup and whose
// check asks the database: each row its lookup lists, picked, passes the
// field's check and stays the row picked. Lookups started from another
// field's value ("= @") and checks against another field ("#") depend on
// that value and are left to their windows.
TEST_F(DbInstalledLookups, EveryFieldsLookupListsOnlyRowsItsFieldTakes)
{
    Connection &c = conn();
    const RecordSet fields = c.query(QStringLiteral("SELECT Text_Group_Code, text_index FROM Xt_text_input "
                                                    "WHERE help_flag = 1 AND help_type = 0 AND judge_type = 1 "
                                                    "ORDER BY Text_Group_Code, text_index"));
    QStringList refused, compared;
    for (int i = 0; i < fields.recordCount(); ++i) {
        const QString group = fields.text(i, 0).trimmed();
        const int index = int(fields.toInt64(i, 1));
        const TextInputLayout layout = LoadTextInput(c, group);
        const FieldLayout *f = layout.field(index);
        ASSERT_NE(f, nullptr);
        const QString where = group + u'.' + QString::number(index) + u' ' + f->helpCode;
        if (f->judgeBase.contains(u'#'))
            continue;
        const std::optional<LookupDefinition> def = LoadHelpDefinition(c, f->helpCode);
        ASSERT_TRUE(def) << where.toStdString();
        if (def->sqlString.contains(QStringLiteral("= @")))
            continue;
        const QString codeColumn = listColumn(def->gridCode, def->codeField);
        const QString nameColumn = listColumn(def->gridCode, def->nameField);
        const BoundQuery listed = bindStoredQuery(c.dialect(), StoredQuery{def->sqlString, {}}, QString(), AtPlaceholder::Prefix);
        const RecordSet rows = c.query(listed.sql, listed.args);
        compared << group + u'.' + QString::number(index);
        const int codeAt = rows.fieldIndex(codeColumn), nameAt = rows.fieldIndex(nameColumn);
        ASSERT_GE(codeAt, 0) << where.toStdString();
        ASSERT_GE(nameAt, 0) << where.toStdString();
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QString code = rows.text(r, codeAt).trimmed();
            const QString name = rows.text(r, nameAt).trimmed();
            const bool showsName = f->shows == FieldShows::Name;
            const FieldCheckOutcome o =
                checkFieldContent(c, *f, showsName ? name : code, QDate(2024, 4, 15), std::nullopt,
                                  showsName ? std::optional<QString>(code) : std::nullopt);
            const bool kept = !showsName || f->codeColumn.isEmpty() ||
                              (o.tag && o.tag->compare(code, Qt::CaseInsensitive) == 0);
            if (!o.passed || !kept)
                refused << where + QStringLiteral(": ") + code + u' ' + name;
        }
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    // Among them the fields whose lookups listed rows they refused before.
    for (const char *f : {"Tr_RoadLading.3", "Cg_orderinput.2", "Cg_GoodsInput.2", "Kf_MArea.2", "Xs_P_DeptPlanQuery.0"})
        EXPECT_TRUE(compared.contains(QString::fromUtf8(f))) << f;
}

// Every installed check that names the table it reads (judge_table) reads
// that table alone, and a save confirming it takes the row's lock there as
// the workstations' login (PostgreSQL), the statement as written accepting
// it, or reads it unlocked where the login may not lock it (the operators');
// one that names none reads no table as it is, whether it could be held or
// not.
TEST_F(DbInstalledLookups, EveryCheckThatHoldsItsRowReadsTheTableItNames)
{
    Connection &c = conn();
    const RecordSet fields =
        c.query(QStringLiteral("SELECT DISTINCT Text_Group_Code, text_index FROM Xt_text_input WHERE judge_type = 1"));
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    QStringList wrong;
    QSet<QString> confirmed;
    int held = 0;
    for (int i = 0; i < fields.recordCount(); ++i) {
        const QString group = fields.text(i, 0).trimmed();
        const FieldLayout f = *LoadTextInput(c, group).field(int(fields.toInt64(i, 1)));
        const QString where = group + u'.' + QString::number(f.index) + u' ';
        QStringList tables;
        for (auto m = from.globalMatch(f.judgeBase); m.hasNext();)
            tables << m.next().captured(1);
        if (f.judgeTable.isEmpty()) {
            const TableDef *read = tables.size() == 1 ? c.catalog().table(tables.first()) : nullptr;
            if (read && !f.judgeBase.contains(QStringLiteral("DISTINCT")))
                wrong << where + QStringLiteral("reads ") + tables.first() + QStringLiteral(" and names it not");
            continue;
        }
        ++held;
        if (tables.size() != 1 || tables.first().compare(f.judgeTable, Qt::CaseInsensitive) != 0) {
            wrong << where + QStringLiteral("names ") + f.judgeTable + QStringLiteral(" but reads ") + tables.join(u',');
            continue;
        }
        if (confirmed.contains(f.judgeBase))
            continue;
        confirmed.insert(f.judgeBase);
        Transaction t(c);
        try {
            const BillOutcome o = confirmKeptRows(c, {{KeptFieldRow{f, QStringLiteral("无此行"), std::nullopt, {}}}, {}});
            if (o || o.message != f.errorMessage)
                wrong << where + QStringLiteral("confirms a row it has not");
        } catch (const std::exception &e) {
            wrong << where + QString::fromUtf8(e.what());
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    EXPECT_GT(held, 100);
}
