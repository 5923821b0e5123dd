/*
 * Edits the bill number settings in their window as an operator would, then compares the grid, the
 * messages and the rows of Gy_BillNumber in the database. The fixture opens a loaded window for
 * each test; type() fills one cell's editor, and leaving the row or calling FinishCellEdit() makes
 * the window check and write the edit. Answers to message boxes must be queued on a
 * ScriptedResponder before the step that raises them. The last test carries the saved settings on
 * into NextBillNumber and compares whole bill numbers.
 */
#include "basedata/BillNumberWindow.h"

#include "OrgFixture.h"
#include "basedata/BillNumberRules.h"
#include "widgets/Grid.h"
#include "core/Numbering.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }
const QString kLengthMessage = u8("前缀长度+代码长度不能大于总长度!");

} // namespace

class DbBillNumberWindow : public OrgWindowTest {
protected:
    void SetUp() override
    {
        OrgWindowTest::SetUp();
        win_ = std::make_unique<Gy_BillNumber>();
        win_->loadWindow();
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, the reverse of the order in SetUp.
        win_.reset();
        OrgWindowTest::TearDown();
    }

    // The search starts below the fixed rows, so the header cannot match, and looks only in column
    // 002, which holds the bill code.
    int rowOf(const QString &billCode) const { return win_->WglrGrid->FindRow(billCode, win_->WglrGrid->FixedRows(), win_->colOf(u"002")); }
    // Moves to the cell and types into its editor, as the operator would.
    void type(const QString &billCode, QStringView key, const QString &typed)
    {
        Grid &g = *win_->WglrGrid;
        g.setRow(rowOf(billCode));
        g.setCol(win_->colOf(key));
        win_->ShowCellEditor();
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // and reports its own failures after this one.
        ASSERT_TRUE(win_->editorOpen()) << billCode.toStdString();
        // List columns such as 004 and 008 open the combo box, the others the text field. The
        // typed text must equal a whole list entry, because findText gives -1 otherwise and the
        // combo would end up with no selection.
        if (!win_->YdCombo->isHidden())
            win_->YdCombo->setCurrentIndex(win_->YdCombo->findText(typed));
        else
            win_->Ydtext->setText(typed);
    }
    // Leaves the row for the first data row of another bill code.
    void leaveRow(const QString &other = QStringLiteral("3301"))
    {
        // The change of row is what finishes the edit and writes it, so the other bill code has to
        // differ from the one being edited.
        win_->WglrGrid->setRow(rowOf(other));
    }
    QString stored(const char *column, const QString &billCode)
    {
        // A column name cannot be a bound parameter, so it is put into the text; the bill code is
        // bound.
        return text(QStringLiteral("SELECT %1 FROM Gy_BillNumber WHERE BillCode = ?").arg(QString::fromLatin1(column)),
                    {billCode});
    }

    ScriptedResponder ui_;
    std::unique_ptr<Gy_BillNumber> win_;
};

TEST_F(DbBillNumberWindow, ShowsEveryBillCodeWithItsSettings)
{
    const int r = rowOf(QStringLiteral("1401"));
    // Row 0 is the header, so a row that was really found is above 0.
    ASSERT_GT(r, 0);
    EXPECT_EQ(win_->cell(r, u"001"), u8("XS_OrderBillMain"));
    EXPECT_EQ(win_->cell(r, u"004"), u8("0--单据方式"));
    EXPECT_EQ(win_->cell(r, u"005"), u8("XSD"));
    EXPECT_EQ(win_->cell(r, u"008"), u8("2--月流水号"));
    EXPECT_EQ(win_->cell(r, u"009"), u8("1"));
    EXPECT_EQ(win_->Lab_OperStatus->text(), u8("2"));
}

// Prefix length plus code length against the total length, finished in any of
// the three cells.
TEST_F(DbBillNumberWindow, LengthRule)
{
    struct Case {
        const char *key, *typed;
        const char *prefix, *codeLength, *total; // the row before the edit
        bool accepted;
    };
    // The sum may equal the total but not exceed it: code length 8 with prefix ABC gives 11,
    // refused for a total of 10 and accepted for 11. The row that starts with 3 + 8 against 10
    // already breaks the rule, and raising the total to 11 must be able to repair it. Clearing the
    // code length counts as 0, so 0 + 0 against an empty total passes.
    const Case cases[] = {
        {"005", "ABC", "XX", "8", "10", false}, // 3 + 8 > 10
        {"006", "8", "ABC", "6", "10", false},
        {"007", "10", "ABC", "8", "11", false}, // lowering the total alone is checked too
        {"005", "ABC", "XX", "8", "11", true},  // 3 + 8 = 11
        {"007", "11", "ABC", "8", "10", true},
        {"005", "A", "", "0", "", false},       // an empty total refuses any prefix
        {"006", "1", "", "0", "", false},       // ... and any code length
        {"006", "", "", "3", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        // The starting row is written past the window, which lets a case begin with values the
        // window itself would refuse. An empty text becomes 0 through toInt(), so the empty totals
        // are stored as 0.
        conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET Profix = ?, CodeLen = ?, totallen = ? WHERE BillCode = '1102'"),
                       {u8(c.prefix), QString::fromLatin1(c.codeLength).toInt(), QString::fromLatin1(c.total).toInt()});
        // The window is built anew because one already open would still show the values of the
        // case before.
        win_ = std::make_unique<Gy_BillNumber>();
        win_->loadWindow();
        // A responder for this case alone, so the message count below starts from zero.
        ScriptedResponder ui;
        type(QStringLiteral("1102"), QString::fromLatin1(c.key), u8(c.typed));
        if (!c.accepted)
            ui.answer(ResultOk);
        EXPECT_EQ(win_->FinishCellEdit(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(ui.messages().isEmpty());
            // The key of the edited cell picks the column to read back: 005 is Profix, 006 CodeLen
            // and 007 totallen. A cleared length is stored as 0, not as an empty text.
            EXPECT_EQ(stored(QString::fromLatin1(c.key) == u"005" ? "Profix" : QString::fromLatin1(c.key) == u"006" ? "CodeLen" : "totallen",
                             QStringLiteral("1102")),
                      QString::fromLatin1(c.typed).isEmpty() ? QStringLiteral("0") : u8(c.typed));
            continue;
        }
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages().last().text, kLengthMessage);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_TRUE(win_->editorOpen()) << "the cell's editor opens again";
        EXPECT_EQ(win_->WglrGrid->Col(), win_->colOf(QString::fromLatin1(c.key)));
        EXPECT_EQ(stored("Profix", QStringLiteral("1102")), u8(c.prefix)) << "nothing refused is written";
        // The refused text still stands in the open editor, so the editor is put away and the
        // window dropped before the next case sets up its row.
        win_->HideCellEditors();
        win_.reset();
    }
}

// A row is read-only once a document of its bill type is stored, whatever
// the id counter says: an id taken by a save that then failed leaves it
// editable.
TEST_F(DbBillNumberWindow, RowsOfABillTypeWithADocumentAreReadOnly)
{
    // Tries the prefix cell of a row and closes the editor again, so that no edit is open when the
    // next call changes the row.
    const auto opensEditor = [this](const QString &code) {
        Grid &g = *win_->WglrGrid;
        g.setRow(rowOf(code));
        g.setCol(win_->colOf(u"005"));
        win_->ShowCellEditor();
        const bool open = win_->editorOpen();
        win_->HideCellEditors();
        return open;
    };
    NextBillId(conn(), QStringLiteral("1201")); // the warehouse documents' family now stands at 2
    win_->LoadRecords();
    EXPECT_TRUE(opensEditor(QStringLiteral("1201")));
    EXPECT_TRUE(opensEditor(QStringLiteral("1206")));

    // One document of 1201 is enough to lock its whole family: 1206 and 1212 have no document of
    // their own here, yet their editors must stay shut after the reload.
    conn().insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), 1},
                                                      {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                      {QStringLiteral("BillNum"), QStringLiteral("CGR24040001")}});
    win_->LoadRecords();
    for (const QString &code : {QStringLiteral("1201"), QStringLiteral("1206"), QStringLiteral("1212")})
        EXPECT_FALSE(opensEditor(code)) << code.toStdString();
    // A read-only row simply opens no editor; it gives no message.
    EXPECT_TRUE(ui_.messages().isEmpty());
    EXPECT_TRUE(opensEditor(QStringLiteral("1207"))) << "another family";
    // Typing still works in a row outside the locked family, so the lock has not spread to the
    // whole grid.
    type(QStringLiteral("1101"), u"005", QStringLiteral("P"));
    EXPECT_TRUE(win_->editorOpen());
}

// Every bill type the installation numbers is one whose documents the rule
// knows where to find: none of them counts as having documents unseen.
TEST_F(DbBillNumberWindow, EveryInstalledBillTypeHasItsDocumentsTable)
{
    // With nothing passed as documents found, a known bill type is editable. A bill type added to
    // the installation but not to the rule would fail here under its own name.
    for (RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT BillType FROM Gy_BillNumber")); !rs.eof(); rs.moveNext())
        EXPECT_TRUE(billNumberRowEditable(rs.trimmed(u"BillType"), {})) << rs.trimmed(u"BillType").toStdString();
}

TEST_F(DbBillNumberWindow, ModeAndSerialKindWrittenBack)
{
    // Only the digit before the dashes is stored: "1--单据方式+仓库方式" becomes "1". Glida is checked as
    // well because the row's other settings must survive a change of the mode.
    type(QStringLiteral("1202"), u"004", u8("1--单据方式+仓库方式"));
    leaveRow();
    EXPECT_EQ(stored("BillCodeMode", QStringLiteral("1202")), u8("1"));
    EXPECT_EQ(stored("Glida", QStringLiteral("1202")), u8("2"));

    // Changing only the prefix keeps the mode and the serial kind the row shows.
    type(QStringLiteral("1202"), u"008", u8("1--年流水号"));
    leaveRow();
    type(QStringLiteral("1202"), u"005", QStringLiteral("RK"));
    leaveRow();
    // After the prefix edit the row must still hold mode 1 from the first edit and serial kind 1
    // from the second, not the 2 it started with.
    EXPECT_EQ(stored("BillCodeMode", QStringLiteral("1202")), u8("1"));
    EXPECT_EQ(stored("Glida", QStringLiteral("1202")), u8("1"));
    EXPECT_EQ(stored("Profix", QStringLiteral("1202")), u8("RK"));
    EXPECT_TRUE(ui_.messages().isEmpty());
}

TEST_F(DbBillNumberWindow, FailedWriteKeepsTheRowMarked)
{
    // Makes every update of the table fail while reads go on working. PostgreSQL needs a function
    // for the trigger to call, whereas SQLite takes the body inside the trigger.
    if (isPostgres()) {
        executeAsOwner(QStringLiteral("CREATE FUNCTION refuse_bn() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
                                      "END $$ LANGUAGE plpgsql"));
        executeAsOwner(QStringLiteral("CREATE TRIGGER refuse_bn BEFORE UPDATE ON Gy_BillNumber FOR EACH ROW "
                                      "EXECUTE FUNCTION refuse_bn()"));
    } else {
        executeAsOwner(QStringLiteral("CREATE TRIGGER refuse_bn BEFORE UPDATE ON Gy_BillNumber "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    type(QStringLiteral("1103"), u"005", QStringLiteral("DH"));
    ui_.answer(ResultOk);
    leaveRow();
    EXPECT_EQ(ui_.texts(), QStringList{u8("存盘过程中出现未知错误,程序自动恢复保存前状态!")});
    EXPECT_FALSE(win_->RowSaved());
    EXPECT_EQ(win_->cell(rowOf(QStringLiteral("1103")), u"005"), u8("DH")) << "the grid keeps what was typed";

    // PostgreSQL drops a trigger by name and table, SQLite by name alone.
    executeAsOwner(QStringLiteral("DROP TRIGGER refuse_bn") + (isPostgres() ? QStringLiteral(" ON Gy_BillNumber") : QString()));
    // Nothing is typed again: going back to the marked row and finishing is enough to write the DH
    // that the grid kept.
    win_->WglrGrid->setRow(rowOf(QStringLiteral("1103")));
    EXPECT_TRUE(win_->FinishCellEdit());
    EXPECT_EQ(stored("Profix", QStringLiteral("1103")), u8("DH"));
}

// The numbers of a June 2026 date from settings saved in this window.
TEST_F(DbBillNumberWindow, NumbersFromTheSavedSettings)
{
    struct Case {
        const char *billCode, *mode, *serialKind, *prefix, *codeLength, *warehouse;
        int serial;
        const char *number;
    };
    // The code length covers what follows the prefix, warehouse included: RK with length 10 is 01
    // + 2026 + 0015. The monthly kind differs by bill: 1103 gives 2606 + 0007, 1401 puts an A
    // before three serial digits (2606 + A012), and 1204 writes the year in full, 02 + 202606,
    // which leaves two digits for serial 3.
    const Case cases[] = {
        {"1101", "0--单据方式", "0--长流水号", "CG", "6", "", 458, "CG000458"},
        {"1102", "0--单据方式", "1--年流水号", "PO", "8", "", 5, "PO20260005"},
        {"1103", "0--单据方式", "2--月流水号", "DH", "8", "", 7, "DH26060007"},
        {"1401", "0--单据方式", "2--月流水号", "SO", "8", "", 12, "SO2606A012"},
        {"1201", "1--单据方式+仓库方式", "1--年流水号", "RK", "10", "01", 15, "RK0120260015"},
        {"1204", "1--单据方式+仓库方式", "2--月流水号", "CK", "10", "02", 3, "CK0220260603"},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.billCode);
        // The total length comes first, because moving on to the next cell finishes the edit
        // before it and applies the length rule. The longest case needs 2 + 10 = 12, well within
        // 20.
        type(code, u"007", QStringLiteral("20"));
        type(code, u"004", u8(c.mode));
        type(code, u"008", u8(c.serialKind));
        type(code, u"005", QString::fromLatin1(c.prefix));
        type(code, u"006", QString::fromLatin1(c.codeLength));
        ASSERT_TRUE(win_->FinishCellEdit()) << c.billCode;
    }
    EXPECT_TRUE(ui_.messages().isEmpty());
    // A fixed date keeps the year and month parts the same whenever the test runs.
    const QDate june(2026, 6, 15);
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.billCode);
        const QString wh = QString::fromLatin1(c.warehouse);
        NextBillNumber(conn(), code, NumberTake::Take, wh, june); // makes the counter row
        // The preview shows NowNumber itself, so setting 458 yields CG000458 without taking that
        // many numbers first.
        conn().execute(QStringLiteral("UPDATE Gy_Maxnum SET NowNumber = ? WHERE BillCode = ?"), {c.serial, code});
        EXPECT_EQ(NextBillNumber(conn(), code, NumberTake::Preview, wh, june).number, QString::fromLatin1(c.number))
            << c.billCode;
    }
}
