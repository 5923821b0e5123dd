/*
 * Checks the virtual stock from its column dictionary to the import of workbooks. Most tests share
 * dict_, read once in SetUp(), and build their input from the installed template with workbook()
 * and line(). An import takes two steps: readVirtualSheet() checks the file and returns either its
 * cells or a failure text, and importVirtualSheet() writes those cells all together or not at all.
 * The later tests need no database: they look at the import dialog, at a very long list and at a
 * deeply nested workbook, with the dictionary built in memory.
 */
#include "warehouse/stock/VirtualStock.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "print/XlsxWorkbook.h"
#include "print/WorkbookBytes.h"
#include "support/DbTest.h"
#include "warehouse/stock/StockQueryWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace ly;

namespace {

QString templatePath() { return QStringLiteral(LANYUE_PROGRAM_DIR "/上传库存模板.xlsx"); }

// The order matters: entry i is the title of sheet column i + 1 and belongs to field i in
// installedDictionary(). 库存数量 is entry 6, so it stands in column 7.
const QStringList kTitles{"型号", "品牌", "批号", "封装", "包装", "仓库", "库存数量", "在途数量", "备注", "更新者", "更新日期"};

} // namespace

// The installed dictionary and layout of the virtual stock, and workbooks
// written from the installed template.
class DbVirtualStock : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // Read before a test changes the dictionary or the layout; a test that changes them has to
        // read a dictionary of its own.
        dict_ = readVirtualDictionary(conn());
    }

    // A workbook whose row 1 holds `titles` and whose lines are `rows` (cells
    // typed as a spreadsheet takes them).
    QString workbook(const QStringList &titles, const QVector<QStringList> &rows, const QString &name = "in.xlsx")
    {
        // The template is only read; the filled workbook is saved under another path.
        std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(templatePath());
        XlsxSheet *sheet = book->sheet(QStringLiteral("虚拟库存"));
        // Writes twelve title cells and blanks those beyond the given titles. With three titles,
        // columns 4 to 12 are emptied, so no title of the template remains to the right of them.
        for (int c = 0; c < 12; ++c)
            sheet->setText(1, c + 1, c < titles.size() ? titles[c] : QString());
        // The first line goes to row 2, below the titles, which is why failures name the second
        // line as 第3行. An empty list writes no cells and leaves a blank row.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                sheet->setValue(r + 2, c + 1, rows[r][c]);
        const QString path = dir_.filePath(name);
        book->saveAs(path);
        return path;
    }
    // The cells follow the order of kTitles, so the updater comes before the date although the
    // parameters come the other way round. The remark contains an apostrophe, so each imported
    // line also checks that quotes survive.
    QStringList line(const QString &model, const QString &wh, const QString &quantity, const QString &date = {},
                     const QString &updater = {})
    {
        return {model, "TI", "B1", "SOP8", "T&R", wh, quantity, "0", "它's", updater, date};
    }
    // The condition is pasted into the statement as it stands, so it has to be valid SQL with its
    // own quotes.
    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_Xnikucun WHERE ") + where).toInt();
    }

    QTemporaryDir dir_;
    VirtualDictionary dict_;
};

TEST_F(DbVirtualStock, TheInstalledDictionaryShowsElevenColumnsAndTheTemplateCarriesTheirTitles)
{
    // The key column and the eleven visible ones. visible() leaves the key out, so the titles
    // match the template without it.
    ASSERT_EQ(dict_.columns.size(), 12);
    EXPECT_TRUE(dict_.columns[0].isKey());
    QStringList titles;
    for (const VirtualColumn &c : dict_.visible())
        titles << c.title;
    EXPECT_EQ(titles, kTitles);
    EXPECT_EQ(virtualImportKeyTitles(dict_).first(), "型号");

    const QString out = dir_.filePath("down.xlsx");
    writeVirtualTemplate(templatePath(), out, dict_);
    std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(out);
    // Row 1, column 7 of the written file: the titles start in column 1, because the hidden id
    // takes no column in the sheet.
    EXPECT_EQ(book->sheet(QStringLiteral("虚拟库存"))->text(1, 7), "库存数量");
}

TEST_F(DbVirtualStock, ADictionaryNameThatIsNoColumnIsLeftOutAndNamed)
{
    owner().execute(QStringLiteral("INSERT INTO Xt_Grid_Kf (FieldsName, ColID, FieldsType) VALUES ('Price; DROP', 13, 2)"));
    owner().execute(QStringLiteral("INSERT INTO Xt_Grid (Grid_Code, ColIndex, ColId, ColTitle1, FieldsName) "
                                   "VALUES ('KF_MatList_Out_KC', '013', 13, '价格', 'Price; DROP')"));
    // Read again because dict_ dates from before the two inserts.
    const VirtualDictionary dict = readVirtualDictionary(conn());
    // The odd name is reported in unknown and does not become a column, so the twelve real ones
    // stay usable.
    EXPECT_EQ(dict.columns.size(), 12);
    EXPECT_EQ(dict.unknown, QStringList{"Price; DROP"});
    EXPECT_EQ(unknownDictionaryMessage(dict.unknown), "虚拟库存表中没有以下列,已略过:Price; DROP");

    // A saved column order renumbers the layout; the dictionary follows it by name.
    owner().execute(QStringLiteral("UPDATE Xt_Grid SET ColId = 20 WHERE Grid_Code = 'KF_MatList_Out_KC' "
                                   "AND FieldsName = 'beizhu'"));
    // Only the layout was renumbered. The call looks up each field by name and takes over its
    // layout number: beizhu becomes 20, while Mname, whose layout did not change, stays at 2.
    relinkDictionaryColumns(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColID FROM Xt_Grid_Kf WHERE FieldsName = 'beizhu'")).toInt(), 20);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColID FROM Xt_Grid_Kf WHERE FieldsName = 'Mname'")).toInt(), 2);
}

TEST_F(DbVirtualStock, ANewLineTakesItsIdAndAChangeWritesOnlyTheChangedCells)
{
    // An id of 0 asks for a new line; the result brings back the id it was given.
    const VirtualSaveResult added = saveVirtualLine(conn(), dict_, 0, {{"Mname", "LM358"}, {"endquan", "12.5"},
                                                                       {"gengxinDate", ""}});
    ASSERT_EQ(added.kind, VirtualSaveResult::Inserted);
    EXPECT_GT(added.id, 0);
    const VirtualSaveResult second = saveVirtualLine(conn(), dict_, 0, {{"Mname", "NE555"}});
    EXPECT_NE(second.id, added.id);

    // Another workstation changes the brand; this one changes the quantity only.
    std::unique_ptr<Connection> other = openSecond();
    other->execute(QStringLiteral("UPDATE Kf_Xnikucun SET pinpai = 'ST' WHERE ID = ?"), {added.id});
    // Only the quantity is passed, so only that column is written and the brand set meanwhile by
    // the other connection stays "ST". Writing the whole line would undo it.
    EXPECT_EQ(saveVirtualLine(conn(), dict_, added.id, {{"endquan", "3"}}).kind, VirtualSaveResult::Updated);

    // The lower-case "lm" has to find LM358: the model filter matches part of the name and ignores
    // case. The empty first filter sets no limit.
    const QVector<VirtualLine> lines = queryVirtualLines(conn(), {}, QStringLiteral("lm"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].values.value("pinpai"), "ST");
    EXPECT_EQ(lines[0].values.value("endquan"), "3");
    EXPECT_EQ(lines[0].values.value("gengxinDate"), "");
    // An empty date is stored as NULL, not as an empty text, and the query gives it back as an
    // empty string.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT gengxinDate FROM Kf_Xnikucun WHERE ID = ?"), {added.id}).isNull());

    // Text in a number column is refused as a result value, not by an exception.
    EXPECT_EQ(saveVirtualLine(conn(), dict_, added.id, {{"endquan", "abc"}}).kind, VirtualSaveResult::Refused);

    EXPECT_TRUE(deleteVirtualLine(conn(), added.id));
    const VirtualSaveResult gone = saveVirtualLine(conn(), dict_, added.id, {{"endquan", "4"}});
    EXPECT_EQ(gone.kind, VirtualSaveResult::Gone);
    EXPECT_EQ(gone.message, "该记录已被其他用户删除!");
    // Deleting a line that is already gone answers false, so a caller can tell the two cases
    // apart.
    EXPECT_FALSE(deleteVirtualLine(conn(), added.id));
}

TEST_F(DbVirtualStock, ImportChecksAndWritesAllOrNothing)
{
    // The second line has neither quantity nor date, which the import accepts. The blank third one
    // ends the reading, so AFTER must not arrive.
    const QString good = workbook(kTitles, {line("LM358", "一号库", "12.5", "2024-03-05", "某人"),
                                            line("NE555", "二号库", "", ""),
                                            {},
                                            line("AFTER", "一号库", "1")});
    struct Case {
        const char *what;
        QString path;
        QString failure;
    };
    // The .xls file is never created, so its name alone has to cause the refusal. The others have
    // names of their own because all the workbooks are written before the first is read. "x1" is
    // in the second line, hence row 3 and column 7; the impossible date is in the first, hence row
    // 2 and column 11.
    const QVector<Case> refusals{
        {"an .xls", dir_.filePath("old.xls"), "请选择.xlsx格式的Excel文件!"},
        {"a header that differs", workbook({"型号", "品牌", "批次"}, {line("A", "W", "1")}, "h.xlsx"), "模板错误"},
        {"a bad number cell", workbook(kTitles, {line("A", "W", "1"), line("B", "W", "x1")}, "n.xlsx"),
         "第3行,第7列(数字类型)的数据不能为空或数据类型不匹配"},
        {"a bad date cell", workbook(kTitles, {line("A", "W", "1", "2024-13-45")}, "d.xlsx"),
         "第2行,第11列(日期类型)的数据不能为空或数据类型不匹配"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.what);
        const VirtualSheetRead read = readVirtualSheet(c.path, dict_);
        // A failed read returns no sheet, so there is nothing a caller could pass on to the
        // import.
        EXPECT_FALSE(read.sheet);
        EXPECT_EQ(read.failure, c.failure);
    }

    const VirtualSheetRead read = readVirtualSheet(good, dict_);
    ASSERT_TRUE(read.sheet) << read.failure.toStdString();
    ASSERT_EQ(read.sheet->cells.size(), 2); // the empty model ends the lines
    const VirtualImportResult first = importVirtualSheet(conn(), *read.sheet, VirtualImportMode::Add, {}, "操作员甲");
    EXPECT_TRUE(first.ok());
    EXPECT_EQ(first.message(), "数据成功导入");
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("endquan = 12.5 AND Mname = 'LM358'"), 1);
    // The sheet names 某人 as updater of the first line and nobody for the second. Both get the
    // operator who runs the import.
    EXPECT_EQ(count("gengxin = '操作员甲'"), 2);
    // This is NE555, whose date cell was blank.
    EXPECT_EQ(count("gengxinDate IS NULL"), 1);
    EXPECT_EQ(count("beizhu = '它''s'"), 2);
    EXPECT_EQ(conn().scalar("SELECT gengxinDate FROM Kf_Xnikucun WHERE Mname = 'LM358'").toDateTime().date(),
              QDate(2024, 3, 5));

    // Adding again doubles the lines.
    EXPECT_TRUE(importVirtualSheet(conn(), *read.sheet, VirtualImportMode::Add, {}, "乙").ok());
    // Add compares nothing with the lines already there: 2 + 2.
    EXPECT_EQ(count(), 4);

    // Overwriting by warehouse clears the warehouses of the imported lines
    // only; one refused line (a model too long) leaves everything as it was
    // and is named.
    conn().execute(QStringLiteral("INSERT INTO Kf_Xnikucun (ID, Mname, whname) VALUES (900001, 'KEEP', '三号库')"));
    const QString tooLong = QString(101, QLatin1Char('X'));
    const VirtualSheetRead bad = readVirtualSheet(
        workbook(kTitles, {line("NEW1", "一号库", "1"), line(tooLong, "一号库", "2")}, "o.xlsx"), dict_);
    // The length of the model is not checked while reading; it comes out only when the line is
    // written.
    ASSERT_TRUE(bad.sheet);
    const VirtualImportResult refused =
        importVirtualSheet(conn(), *bad.sheet, VirtualImportMode::Overwrite, QStringLiteral("whname"), "甲");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.refused.size(), 1);
    // The model that is too long is in the second line, and the message names the row of the
    // sheet: 3.
    EXPECT_EQ(refused.message(), "以下 1 行数据不能导入,本次导入已全部取消:\n第3行:录入数据超出允许范围");
    // The four imported lines and KEEP. Both the clearing of 一号库 and the insert of NEW1 have to be
    // undone, or the count would differ.
    EXPECT_EQ(count(), 5);

    const VirtualSheetRead over = readVirtualSheet(workbook(kTitles, {line("NEW1", "一号库", "1")}, "p.xlsx"), dict_);
    ASSERT_TRUE(over.sheet);
    EXPECT_TRUE(importVirtualSheet(conn(), *over.sheet, VirtualImportMode::Overwrite, "whname", "甲").ok());
    // The two LM358 lines of this warehouse are replaced by NEW1. The two NE555 lines and KEEP are
    // in warehouses that the sheet does not mention, so they stay.
    EXPECT_EQ(count("whname = '一号库'"), 1);
    EXPECT_EQ(count("whname = '二号库'"), 2);
    EXPECT_EQ(count("whname = '三号库'"), 1);
}

// A stock list kept by another spreadsheet program imports as that program
// shows it, whatever date system the workbook keeps and whatever prefix its
// parts give their names: a date in a text column as its format shows it, a
// boolean as TRUE, escaped characters as the characters, every day number
// (a date cell, a number typed as text) in the workbook's own date system.
TEST_F(DbVirtualStock, AWorkbookOfAnotherSpreadsheetImportsAsThatSpreadsheetShowsIt)
{
    // date1904 is a boolean attribute, which may be written as 1/true or as false or left empty;
    // each form is paired with a setting of the prefix.
    const struct {
        bool prefixed;
        const char *date1904;
    } books[] = {{false, ""}, {true, "1"}, {false, "true"}, {true, "false"}};
    for (const auto &b : books) {
        SCOPED_TRACE(QStringLiteral("prefixed %1, date1904 \"%2\"").arg(b.prefixed).arg(b.date1904).toStdString());
        const bool from1904 = QByteArray(b.date1904) == "1" || QByteArray(b.date1904) == "true";
        // The 1904 date system counts from a day 1462 later, so 45352 is written as 43890 for the
        // same date. The ten decimals keep the time of day.
        const auto day = [from1904](double serial) {
            return QByteArray::number(from1904 ? serial - 1462 : serial, 'f', 10);
        };
        test::ForeignBook w;
        w.sheetName = "虚拟库存";
        w.prefixed = b.prefixed;
        w.date1904 = b.date1904;
        QByteArray header = R"(<NS:row r="1">)";
        // Each title cell holds the index of its text in the shared strings. These cells carry no
        // reference of their own, so the reader has to place them by their order in the row.
        for (int i = 0; i < kTitles.size(); ++i) {
            w.strings << kTitles[i].toUtf8();
            header += QByteArray(R"(<NS:c t="s"><NS:v>)") + QByteArray::number(i) + "</NS:v></NS:c>";
        }
        // Entries 11 and 12, after the eleven titles; B2 and I2 refer to them. _x005F_ is an
        // escaped underscore, so the first must read as the literal "_x0000_" and not as a NUL
        // character. In the second, _x001B_ and _x000D_ become the control characters themselves.
        w.strings << "_x005F_x0000_" << "Data_x001B_[32m1_x000D_x";
        // C2 and D2 hold the same day number in different styles, so the one date must come out as
        // 2024-03-01 and as 2024/3/1. K2 holds the update time as a date cell and K3 holds the
        // same number as text. The fraction .6041666667 of a day is 14.5 hours, that is 14:30.
        w.rows = header + "</NS:row>" +
                 R"(<NS:row r="2"><NS:c r="A2" t="inlineStr"><NS:is><NS:t>LM358</NS:t></NS:is></NS:c>)"
                 R"(<NS:c r="B2" t="s"><NS:v>11</NS:v></NS:c><NS:c r="C2" s="1"><NS:v>)" + day(45352) +
                 R"(</NS:v></NS:c><NS:c r="D2" s="2"><NS:v>)" + day(45352) +
                 R"(</NS:v></NS:c><NS:c r="E2" t="b"><NS:v>1</NS:v></NS:c>)"
                 R"(<NS:c r="F2" t="inlineStr"><NS:is><NS:t>一号库</NS:t></NS:is></NS:c>)"
                 R"(<NS:c r="G2" s="5"><NS:v>12.5</NS:v></NS:c><NS:c r="H2"><NS:v>0</NS:v></NS:c>)"
                 R"(<NS:c r="I2" t="s"><NS:v>12</NS:v></NS:c><NS:c r="K2" s="3"><NS:v>)" + day(45356.6041666667) +
                 R"(</NS:v></NS:c></NS:row>)"
                 R"(<NS:row r="3"><NS:c r="A3" t="inlineStr"><NS:is><NS:t>NE555</NS:t></NS:is></NS:c>)"
                 R"(<NS:c r="E3" t="b"><NS:v>0</NS:v></NS:c><NS:c r="G3"><NS:v>1</NS:v></NS:c>)"
                 R"(<NS:c r="K3" t="inlineStr"><NS:is><NS:t>)" + day(45356.6041666667) + "</NS:t></NS:is></NS:c></NS:row>";
        const QString path = dir_.filePath(QStringLiteral("foreign.xlsx"));
        test::writeBytes(path, test::foreignPackage(w));

        // Each of the four workbooks brings the same two models, so the lines of the round before
        // have to go or the lookups by model would be ambiguous.
        conn().execute(QStringLiteral("DELETE FROM Kf_Xnikucun"));
        const VirtualSheetRead read = readVirtualSheet(path, dict_);
        ASSERT_TRUE(read.sheet) << read.failure.toStdString();
        ASSERT_TRUE(importVirtualSheet(conn(), *read.sheet, VirtualImportMode::Add, {}, "甲").ok());
        // The model is bound as a value; the column name is pasted into the statement and has to
        // be a real column.
        const auto stored = [&](const char *model, const char *column) {
            return conn()
                .scalar(QStringLiteral("SELECT %1 FROM Kf_Xnikucun WHERE Mname = ?").arg(QLatin1String(column)),
                        {QString::fromLatin1(model)})
                .toString();
        };
        EXPECT_EQ(stored("LM358", "pinpai"), "_x0000_");
        EXPECT_EQ(stored("LM358", "batch"), "2024-03-01");
        EXPECT_EQ(stored("LM358", "fengzhuang"), "2024/3/1");
        EXPECT_EQ(stored("LM358", "baozhuang"), "TRUE");
        EXPECT_EQ(stored("NE555", "baozhuang"), "FALSE");
        EXPECT_EQ(stored("LM358", "whname"), "一号库");
        EXPECT_EQ(count("endquan = 12.5 AND Mname = 'LM358'"), 1);
        EXPECT_EQ(stored("LM358", "beizhu"), QStringLiteral("Data\x1b[32m1\rx"));
        for (const char *model : {"LM358", "NE555"})
            EXPECT_EQ(conn()
                          .query(QStringLiteral("SELECT gengxinDate FROM Kf_Xnikucun WHERE Mname = ?"),
                                 {QString::fromLatin1(model)})
                          .dateTime(0, 0),
                      QDateTime(QDate(2024, 3, 5), QTime(14, 30)))
                << model;
    }
}

// Whatever the database says when it refuses a line, the line is named in
// the program's words: the driver's text (a constraint, a column) never
// reaches the operator, and nothing of the import is kept.
TEST_F(DbVirtualStock, ARefusedLineIsToldInTheProgramsWordsNotTheDrivers)
{
    const QString driverText = QStringLiteral("UNIQUE constraint failed: Kf_Xnikucun.Mname");
    const VirtualSheetRead read = readVirtualSheet(
        workbook(kTitles, {line("OK1", "一号库", "1"), line("DUP", "一号库", "2"), line("ODD", "一号库", "3")}),
        dict_);
    ASSERT_TRUE(read.sheet) << read.failure.toStdString();
    const int before = count();
    // The hook throws while the insert is being traced, so the import sees a failure as if the
    // database had refused the line. Other statements pass, which leaves the transaction handling
    // untouched.
    conn().setStatementTrace([&](const TracedStatement &t) {
        if (!t.sql.startsWith(QStringLiteral("INSERT INTO Kf_Xnikucun")))
            return;
        if (t.values.contains(QStringLiteral("DUP")))
            throw DbError(DbError::Duplicate, driverText);
        if (t.values.contains(QStringLiteral("ODD")))
            throw DbError(DbError::Other, driverText);
    });
    const VirtualImportResult r = importVirtualSheet(conn(), *read.sheet, VirtualImportMode::Add, {}, "甲");
    // The hook refers to local variables of this test, so it is taken off before they go out of
    // scope.
    conn().setStatementTrace({});
    // Both lines are named, so the import goes on after the first refusal to collect the rest. A
    // duplicate has words of its own; another error gets the general ones.
    EXPECT_EQ(r.message(), "以下 2 行数据不能导入,本次导入已全部取消:\n第3行:数据重复\n第4行:数据库操作");
    // OK1 was not refused itself, but it must not stay either.
    EXPECT_EQ(count(), before);
}

// The import's dialog tells the operator how many lines an import should
// keep to, word for word.
TEST(VirtualStockImportDialog, TheNoteOnTheNumberOfLinesIsShown)
{
    KF_FrmNowQuan_Out_Op dialog({QStringLiteral("型号")});
    QStringList texts;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    // Compares the whole text of a label; a label that merely contains the note would not do.
    EXPECT_TRUE(texts.contains(QStringLiteral("注意:导入数据的时间跟电脑的速度、数据的条数有关，导入的数量最好控制在"
                                              "2000条以内，过多的数据会要很长的时间甚至电脑死机也是正常的事。")))
        << texts.join(u'|').toStdString();
}

namespace {

// The installed dictionary as the tests above read it, held in memory: the
// id hidden, then the eleven titles of the template.
VirtualDictionary installedDictionary()
{
    // Listed in the order of kTitles, because the loop below pairs the two by index.
    const struct {
        const char *field;
        VirtualFieldKind kind;
    } fields[] = {{"Mname", VirtualFieldKind::Text},     {"pinpai", VirtualFieldKind::Text},
                  {"batch", VirtualFieldKind::Text},     {"fengzhuang", VirtualFieldKind::Text},
                  {"baozhuang", VirtualFieldKind::Text}, {"whname", VirtualFieldKind::Text},
                  {"endquan", VirtualFieldKind::Number}, {"ztendquan", VirtualFieldKind::Number},
                  {"beizhu", VirtualFieldKind::Text},    {"gengxin", VirtualFieldKind::Text},
                  {"gengxinDate", VirtualFieldKind::Date}};
    VirtualDictionary dict;
    dict.columns << VirtualColumn{QStringLiteral("ID"), VirtualFieldKind::Number, 1, QStringLiteral("000"), {}, true};
    // Column 1 is the id, so the fields start at 2, while the three-digit index starts at 001. For
    // i = 6 this gives endquan, column 8, index "007" and the title 库存数量.
    for (int i = 0; i < 11; ++i)
        dict.columns << VirtualColumn{QString::fromLatin1(fields[i].field), fields[i].kind, i + 2,
                                      QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), kTitles[i], false};
    return dict;
}

} // namespace

// A stock list of 100,000 lines is written from the template and read back
// in seconds: each cell is found through the sheet's index, not by walking
// the rows (which took minutes at this size). The bound is generous; the
// walk it guards against is a hundred times slower.
TEST(VirtualStockLargeList, AHundredThousandLinesAreWrittenAndReadInSeconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("十万行.xlsx"));
    constexpr int kLines = 100000;
    QElapsedTimer clock;
    clock.start();
    {
        // The block frees the workbook before the reading starts, so the second half works from
        // the file alone.
        std::unique_ptr<XlsxWorkbook> book = XlsxWorkbook::open(templatePath());
        XlsxSheet *sheet = book->sheet(QStringLiteral("虚拟库存"));
        for (int r = 0; r < kLines; ++r) {
            // The numbers vary with the row so that the last line can be recognised: r = 99999
            // gives LM99999 and the quantity 99999 % 1000 = 999.
            const QStringList cells{QStringLiteral("LM%1").arg(r), "TI", QStringLiteral("B%1").arg(r % 97), "SOP8",
                                    "T&R", QStringLiteral("%1号库").arg(r % 7), QString::number(r % 1000), "0",
                                    QString(), "某人", "2024-03-05"};
            for (int c = 0; c < cells.size(); ++c)
                sheet->setValue(r + 2, c + 1, cells[c]);
        }
        book->saveAs(path);
    }
    // restart() returns the time so far and begins anew, so the first figure covers opening,
    // filling, saving and freeing the workbook, and the second only the reading.
    const qint64 written = clock.restart();
    const VirtualSheetRead read = readVirtualSheet(path, installedDictionary());
    const qint64 readIn = clock.elapsed();
    ASSERT_TRUE(read.sheet) << read.failure.toStdString();
    ASSERT_EQ(read.sheet->cells.size(), kLines);
    EXPECT_EQ(read.sheet->rows.last(), kLines + 1);
    EXPECT_EQ(read.sheet->cells.last().value(0), QStringLiteral("LM99999"));
    EXPECT_EQ(read.sheet->cells.last().value(6), QStringLiteral("999"));
    EXPECT_EQ(read.sheet->cells.last().value(10), QStringLiteral("2024-03-05"));
    // Milliseconds: one minute for each half.
    EXPECT_LT(written, 60000);
    EXPECT_LT(readIn, 60000);
    std::printf("100,000 lines written in %lld ms, read in %lld ms\n", written, readIn);
}

// The workbook that crashed the import: 3.8 kB nesting 300,000 elements.
// Read in a process of its own, it is refused in the program's words.
TEST(VirtualStockLargeList, AWorkbookNestedTooDeepIsRefusedNotACrash)
{
    // In this style the child starts the program afresh and runs the test again up to the checked
    // statement. It therefore makes its own temporary directory and workbook, and the path it
    // compares is its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("嵌套.xlsx"));
    test::writeBytes(path, test::package({{QString::fromLatin1(test::kSheetPart), test::nested(300000)}}, "虚拟库存"));
    // The repeated elements compress to almost nothing, so the size of the file gives no hint of
    // the depth inside.
    EXPECT_LT(QFileInfo(path).size(), 8192);
    // The child ends with 0 only if no sheet came back and the failure is the expected sentence
    // with the path. A crash would end it by a signal or another code and fail the test. The empty
    // pattern accepts whatever is printed; the text is there to show what was told when the check
    // fails.
    EXPECT_EXIT(
        {
            const VirtualSheetRead read = readVirtualSheet(path, installedDictionary());
            std::fprintf(stderr, "told: %s\n", read.failure.toUtf8().constData());
            std::_Exit(!read.sheet && read.failure == QStringLiteral("文件不是有效的Excel工作簿: ") + path ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
