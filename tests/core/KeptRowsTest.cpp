#include "core/KeptRows.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "support/DbTest.h"

using namespace ly;

namespace {

// Suppliers S8 and S9 of one name, materials M1 and M2.
class DbKeptRows : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char *s : {"S8", "S9"})
            conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(s)},
                                                            {QStringLiteral("SupplierName"), QStringLiteral("同名电子")}});
        for (const char *m : {"M1", "M2"})
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                            {QStringLiteral("MName"), QString::fromLatin1(m) + QStringLiteral("芯片")}});
    }

    // A supplier field that shows names and takes suppliers not stopped.
    static KeptFieldRow supplier(const QString &code)
    {
        FieldLayout f;
        f.index = 4;
        f.check = ContentCheck::Exists;
        f.shows = FieldShows::Name;
        f.codeColumn = QStringLiteral("SupplierCode");
        f.nameColumn = QStringLiteral("SupplierName");
        f.judgeBase = QStringLiteral("SELECT SupplierCode, SupplierName FROM Gy_Supplier "
                                     "WHERE (SupplierCode = @ OR SupplierName = @) AND StopFlag = 0");
        f.judgeTable = QStringLiteral("Gy_Supplier");
        f.errorMessage = QStringLiteral("此供应商不存在!");
        return {f, QStringLiteral("同名电子"), code, std::nullopt};
    }
    static KeptColumnRows materials(const QVector<std::pair<int, QString>> &cells)
    {
        return {QStringLiteral("001"),
                {QStringLiteral("gy_material"), QStringLiteral("MNumber"), QStringLiteral("stopflag = ?"), {0},
                 QStringLiteral("此物料不存在!"), {}},
                cells};
    }
};

} // namespace

// A field's row is confirmed by the code it keeps: S9 stopped is refused in
// the field's words at the field, though S8 of its name still passes.
TEST_F(DbKeptRows, AFieldIsConfirmedByTheCodeItKeepsAndRefusedInItsOwnWords)
{
    Transaction t(conn());
    EXPECT_TRUE(confirmKeptRows(conn(), {{supplier(QStringLiteral("S9"))}, {}}));
    conn().execute(QStringLiteral("UPDATE Gy_Supplier SET StopFlag = 1 WHERE SupplierCode = 'S9'"));
    const BillOutcome o = confirmKeptRows(conn(), {{supplier(QStringLiteral("S8")), supplier(QStringLiteral("S9"))}, {}});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("此供应商不存在!"));
    EXPECT_EQ(o.focus, BillOutcome::HeaderField);
    EXPECT_EQ(o.field, 4);
}

// A column's cells in one statement whatever their number; the first line
// whose row is gone or no longer taken is refused at its cell.
TEST_F(DbKeptRows, AColumnIsConfirmedInOneStatementAndRefusedAtItsFirstLineGone)
{
    Transaction t(conn());
    const KeptRows kept{{}, {materials({{1, QStringLiteral("M1")}, {2, QStringLiteral("m2")}, {3, QStringLiteral("M1")}})}};
    const unsigned long long before = conn().statementCount();
    EXPECT_TRUE(confirmKeptRows(conn(), kept));
    EXPECT_EQ(conn().statementCount() - before, 1u);
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M2'"));
    const BillOutcome o = confirmKeptRows(conn(), kept);
    EXPECT_EQ(o.message, QStringLiteral("此物料不存在!"));
    EXPECT_EQ(o.focus, BillOutcome::LineCell);
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(o.column, QStringLiteral("001"));
}

// A rule that tells a row gone from one its condition no longer takes, in
// one statement still: M2 stopped is refused in the second words, M3 never
// on file in the first, each at its first line.
TEST_F(DbKeptRows, AColumnTellsARowGoneFromOneNoLongerTaken)
{
    Transaction t(conn());
    KeptColumnRows column = materials({{1, QStringLiteral("M1")}, {2, QStringLiteral("M2")}, {3, QStringLiteral("M2")}});
    column.rule.unadmittedMessage = QStringLiteral("此物料已停用!");
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M2'"));
    const unsigned long long before = conn().statementCount();
    BillOutcome o = confirmKeptRows(conn(), {{}, {column}});
    EXPECT_EQ(conn().statementCount() - before, 1u);
    EXPECT_EQ(o.message, QStringLiteral("此物料已停用!"));
    EXPECT_EQ(o.line, 2);
    column.cells = {{1, QStringLiteral("M3")}, {2, QStringLiteral("M2")}};
    o = confirmKeptRows(conn(), {{}, {column}});
    EXPECT_EQ(o.message, QStringLiteral("此物料不存在!"));
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(o.column, QStringLiteral("001"));
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 0 WHERE MNumber = 'M2'"));
    column.cells = {{1, QStringLiteral("M2")}};
    EXPECT_TRUE(confirmKeptRows(conn(), {{}, {column}}));
}

// On PostgreSQL the rows a save confirmed stay until it ends: another
// workstation's delete of the supplier or of the material waits for it.
TEST_F(DbKeptRows, ARowConfirmedIsNotDeletedBeforeTheSaveEnds)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transaction holds the whole file";
    const std::unique_ptr<Connection> observer = openSecond();
    struct Case {
        KeptRows kept;
        QString sql, code;
    };
    for (const Case &c : {Case{{{supplier(QStringLiteral("S9"))}, {}},
                               QStringLiteral("DELETE FROM Gy_Supplier WHERE SupplierCode = ?"), QStringLiteral("S9")},
                          Case{{{}, {materials({{1, QStringLiteral("M2")}})}},
                               QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), QStringLiteral("M2")}}) {
        SCOPED_TRACE(c.sql.toStdString());
        Transaction t(conn());
        ASSERT_TRUE(confirmKeptRows(conn(), c.kept));
        const QString sql = c.sql, value = c.code;
        auto deleted = onWorkstation(params(), [sql, value](Connection &c) { return c.execute(sql, {value}); });
        EXPECT_TRUE(waitForQueuedSessions(*observer, 1));
        t.rollback();
        EXPECT_EQ(deleted.get(), 1);
    }
}

// Whether a field's row is held is its layout row's word (judge_table):
// without it another workstation takes the supplier's row at once, with it
// that waits for the save; a table the workstations may not lock (the
// operators) is read unlocked rather than refused.
TEST_F(DbKeptRows, AFieldsRowIsHeldWhereItsLayoutNamesTheTableItReads)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transaction holds the whole file";
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("007")},
                                                   {QStringLiteral("czymc"), QStringLiteral("赵六")}});
    const std::unique_ptr<Connection> other = openSecond();
    const QString take = QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode = 'S9' FOR UPDATE NOWAIT");
    KeptFieldRow unheld = supplier(QStringLiteral("S9"));
    unheld.field.judgeTable.clear();
    {
        Transaction t(conn());
        ASSERT_TRUE(confirmKeptRows(conn(), {{unheld}, {}}));
        Transaction taken(*other);
        EXPECT_EQ(other->query(take).recordCount(), 1);
    }
    {
        Transaction t(conn());
        ASSERT_TRUE(confirmKeptRows(conn(), {{supplier(QStringLiteral("S9"))}, {}}));
        Transaction taken(*other);
        EXPECT_THROW(other->query(take), std::exception);
    }
    KeptFieldRow op = unheld;
    op.field.judgeBase = QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = @ OR czymc = @");
    op.field.judgeTable = QStringLiteral("Gy_Czygl");
    op.field.codeColumn = QStringLiteral("czybm");
    op.field.nameColumn = QStringLiteral("czymc");
    op.text = QStringLiteral("赵六");
    op.code = QStringLiteral("007");
    Transaction t(conn());
    EXPECT_TRUE(confirmKeptRows(conn(), {{op}, {}}));
}
