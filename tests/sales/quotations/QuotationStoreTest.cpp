/*
 * Saves, reloads and edits quotations in a test database, and checks the stored rows as well as
 * the outcome's message. A save first checks the draft and then writes header and lines together,
 * so the refusals here are followed by counts showing that no row was left behind. Saving fills
 * the draft's id and number, which later steps use to find its rows. A loaded draft also carries a
 * row version, and an edit save compares it with the database to notice another user's save.
 * Changes by others are played through a second connection to the same data.
 */
#include "sales/quotations/QuotationFixture.h"

#include "sales/quotations/QuotationActions.h"
#include "templates/ListWindow.h"

using ly::BillOutcome;
using ly::QuotationDraft;
using ly::SaveMode;

class DbQuotationStore : public QuotationDbTest {};

TEST_F(DbQuotationStore, ANewQuotationIsNumberedAndReadsBackAsSaved)
{
    QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002")});
    // The flags belong to the header in the draft but are stored on the line rows, which is why
    // they are read from XS_QuotationSub below.
    d.header.flags = {true, false, true, false};
    d.lines[0].setCell(u"012", QStringLiteral("2024-04-20"));
    d.lines[1].setCell(u"013", QStringLiteral(" 备注 "));
    const BillOutcome o = store().save(d, SaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号：") + d.header.fieldText(ly::QFieldCode));
    EXPECT_FALSE(d.header.fieldText(ly::QFieldCode).isEmpty());
    EXPECT_EQ(header(d.id, QStringLiteral("Maker")), QStringLiteral("张经理"));
    EXPECT_EQ(header(d.id, QStringLiteral("KjYear")), QStringLiteral("2024"));

    // Local amounts x 7; a line without date keeps the 1900 default; sales saved, so purchasing has not seen it.
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT * FROM XS_QuotationSub WHERE QuotationMainId = ? "
                                                   "ORDER BY QuotationSubId"),
                                    {d.id});
    ASSERT_EQ(rs.recordCount(), 2);
    // The line's amount of 117 times the rate 7 gives 819, and the unit price of 11.7 gives 81.9.
    EXPECT_EQ(rs.dec(u"capitalWholeMoney").toString(), QStringLiteral("819"));
    EXPECT_EQ(rs.dec(u"capitalTaxUnitPrice").toString(), QStringLiteral("81.9"));
    // The first and third flag were set, and the sum reaches 2 only when both columns hold 1.
    EXPECT_EQ(rs.toInt(u"changqi") + rs.toInt(u"jiliao"), 2);
    EXPECT_EQ(rs.toInt(u"cg_ck"), 0);
    // Tells a stored 0 from a column that was never filled; the other department's mark below has
    // to stay null.
    EXPECT_FALSE(rs.isNull(u"cg_ck"));
    EXPECT_TRUE(rs.isNull(u"xs_ck"));
    rs.moveNext();
    EXPECT_EQ(rs.date(u"PrepareDate").year(), 1900);

    const std::optional<QuotationDraft> back = store().load(d.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header.fieldText(ly::QFieldCustomer), QStringLiteral("深圳华强电子"));
    EXPECT_EQ(back->header.fieldCode(ly::QFieldExchangeRate), QStringLiteral("0"));
    EXPECT_EQ(back->header.flags, (std::array<bool, 4>{true, false, true, false}));
    ASSERT_EQ(back->lines.size(), 2);
    EXPECT_EQ(back->lines[0].cell(u"012"), QStringLiteral("2024-04-20"));
    // The 1900 default found in the table must not reach the operator: loading turns it back into
    // an empty date.
    EXPECT_EQ(back->lines[1].cell(u"012"), QString());
    EXPECT_EQ(back->lines[1].cell(u"002"), QStringLiteral("NE555DR"));
    EXPECT_EQ(back->lines[1].cell(u"009"), QStringLiteral("117"));

    // An empty customer is stored as none; a purchasing operator's save leaves sales unseen.
    QuotationDraft none = quotation();
    none.header.setField(ly::QFieldCustomer, QString(), QString());
    ASSERT_TRUE(store(QStringLiteral("003")).save(none, SaveMode::New, {}));
    EXPECT_TRUE(value(QStringLiteral("SELECT CusCode FROM XS_QuotationMain WHERE QuotationMainId = ?"), {none.id}).isNull());
    // The roles are swapped for operator 003: now the sales mark is the one stored as 0.
    EXPECT_EQ(value(QStringLiteral("SELECT xs_ck FROM XS_QuotationSub WHERE QuotationMainId = ?"), {none.id}).toInt(), 0);
}

TEST_F(DbQuotationStore, SavingAgainRenumbersResetsTheMarksAndKeepsTheAllocation)
{
    QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    saveQuotation(d);
    const QString number = d.header.fieldText(ly::QFieldCode);
    // Plays the later processing of the first two lines: three status marks plus the buyer and the
    // allocation. M003 stays untouched, so it can show whether values move to the wrong line.
    conn().execute(QStringLiteral("UPDATE XS_QuotationSub SET youdingdan = 1, guanbi = 1, youbaojia = 1, "
                                  "caigou = '王采购', fenpeizhe = '张经理', fenpeiDate = ? WHERE WareCode IN ('M001', 'M002')"),
                   {QDate(2024, 4, 16)});

    // M002 goes, M003 moves to the top, M001 stays.
    std::optional<QuotationDraft> edit = store().load(d.id);
    ASSERT_TRUE(edit);
    // The loaded order is M001, M002, M003, so indexes 2 and 0 give M003 first and M001 second,
    // and M002 is dropped.
    edit->lines = {edit->lines[2], edit->lines[0]};
    const BillOutcome o = store().save(*edit, SaveMode::Edit, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(edit->id, d.id);
    // An edit keeps the number given by the first save; only the line ids start again from 1.
    EXPECT_EQ(header(d.id, QStringLiteral("QuotationCode")), number);
    EXPECT_EQ(header(d.id, QStringLiteral("Maker")), QStringLiteral("张经理"));

    ly::RecordSet rs = conn().query(QStringLiteral("SELECT QuotationSubId, WareCode, youdingdan, guanbi, youbaojia, "
                                                   "caigou, fenpeiDate FROM XS_QuotationSub WHERE QuotationMainId = ? "
                                                   "ORDER BY QuotationSubId"),
                                    {d.id});
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.trimmed(u"WareCode"), QStringLiteral("M003"));
    // M003 now has the place that M001 had with its buyer. An empty buyer here proves that the
    // allocation is carried over by line and not by position.
    EXPECT_EQ(rs.trimmed(u"caigou"), QString());
    rs.moveNext();
    // M001 moved from first to second place, so its id is now 2. Its three marks are back to 0
    // while the buyer and the allocation date came along.
    EXPECT_EQ(rs.toInt(u"QuotationSubId"), 2);
    EXPECT_EQ(rs.trimmed(u"WareCode"), QStringLiteral("M001"));
    EXPECT_EQ(rs.toInt(u"youdingdan") + rs.toInt(u"guanbi") + rs.toInt(u"youbaojia"), 0);
    EXPECT_EQ(rs.trimmed(u"caigou"), QStringLiteral("王采购"));
    EXPECT_EQ(rs.date(u"fenpeiDate"), QDate(2024, 4, 16));
}

TEST_F(DbQuotationStore, ChecksBeforeTheTransactionRefuseWithTheirMessages)
{
    // change spoils one thing in an otherwise valid draft, so the message can come from that one
    // check only.
    struct Case {
        const char *name;
        std::function<void(QuotationDraft &)> change;
        const char *message;
    };
    const std::vector<Case> cases{
        {"no line", [](QuotationDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
        {"rate 0", [](QuotationDraft &d) { d.header.setField(ly::QFieldExchangeRate, QStringLiteral("0"), QStringLiteral("1")); },
         "汇率必须大于零!"},
        {"negative rate",
         [](QuotationDraft &d) { d.header.setField(ly::QFieldExchangeRate, QStringLiteral("-7"), QStringLiteral("0")); },
         "汇率必须大于零!"},
        {"date before the quotation", [](QuotationDraft &d) { d.lines[1].setCell(u"012", QStringLiteral("2024-04-14")); },
         "(第 2 条单据分录)-预发货日期必须大于等于报价单日期!"},
        {"unknown material", [](QuotationDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("M999")); },
         "(第 2 条单据分录)-此存货编码不存在!"},
    };
    for (const Case &c : cases) {
        QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002")});
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_FALSE(o) << c.name;
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.name;
    }
    // The layout's rules: a required header field and a line cell that must not be zero.
    ly::SalesOrderSaveRules rules;
    rules.header = {{ly::QFieldSellType, QStringLiteral("销售类型"), 1}};
    rules.columns = {{QStringLiteral("005"), 2, QStringLiteral("数量不能为零!")}};
    QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002")});
    d.lines[1].setCell(u"005", QStringLiteral("0"));
    EXPECT_EQ(store().save(d, SaveMode::New, rules).message, QStringLiteral("(第 2 条单据分录)-数量不能为零!"));
    d.header.setField(ly::QFieldSellType, QString(), QString());
    // The quantity is still 0 at this point, so both rules are broken and the header's message
    // comes first.
    EXPECT_EQ(store().save(d, SaveMode::New, rules).message, QStringLiteral("销售类型不能为空!"));
    // None of the refused saves above may have left a header row.
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain")), 0);
}

// A figure that is no number as a whole is refused at its line and cell,
// never stored as the number it starts with; "abc" in the quantity is told
// as no number, not as the zero the required rule would read.
TEST_F(DbQuotationStore, AFigureThatIsNoNumberIsRefusedAtItsCellNotSavedAsItsLeadingNumber)
{
    ly::SalesOrderSaveRules rules;
    rules.columns = {{QStringLiteral("005"), 2, QStringLiteral("数量不能为零!")}};
    // caption is the column's name as the message must show it, so the table also ties each column
    // code to its wording.
    const struct {
        const char16_t *code;
        const char *text, *caption;
    } cases[] = {
        {u"005", "12abc", "数量"},     {u"005", "abc", "数量"},       {u"006", "1.2.3", "含税单价"},
        {u"009", "-5abc", "价税合计"}, {u"010", "1.2.3", "无税单价"}, {u"011", "12abc", "无税金额"},
        {u"007", "abc", "税额"},       {u"008", "0.17x", "税率"},     {u"014", "12abc", "参考价"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString() + " " + c.text);
        QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002")});
        d.lines[1].setCell(c.code, QString::fromUtf8(c.text));
        const BillOutcome o = store().save(d, SaveMode::New, rules);
        EXPECT_EQ(o.message, QStringLiteral("(第 2 条单据分录)-%1必须为数字!").arg(QString::fromUtf8(c.caption)));
        // Line and column are returned beside the text so that a caller can go to the cell without
        // parsing the message. The line counts from 1.
        EXPECT_EQ(o.line, 2);
        EXPECT_EQ(o.column, QString::fromUtf16(c.code));
    }
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain")), 0);
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub")), 0);
    // An empty figure is 0, as before.
    QuotationDraft d = quotation();
    // The required rule covers the quantity only, so an empty reference price passes.
    d.lines[0].setCell(u"014", QString());
    ASSERT_TRUE(store().save(d, SaveMode::New, rules));
}

// The lines are written many to a statement, those with a pre-delivery
// date apart from the others: a value that does not fit is still refused at
// its own line, and nothing of the quotation is stored.
TEST_F(DbQuotationStore, AValueThatDoesNotFitIsToldByItsLine)
{
    for (const int bad : {0, 1, 2}) {
        QuotationDraft d = quotation({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
        d.lines[1].setCell(u"012", QStringLiteral("2024-04-20"));
        // A null character inside the text is the value that the save cannot store.
        d.lines[bad].setCell(u"013", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"));
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_EQ(o.message, QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!").arg(bad + 1));
        EXPECT_EQ(o.line, bad + 1);
    }
    EXPECT_EQ(count(QStringLiteral("XS_QuotationMain")), 0);
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub")), 0);
}

TEST_F(DbQuotationStore, AnEditSaveRefusesWhatAnotherUserDidMeanwhile)
{
    const long long id = saveQuotation({QStringLiteral("M001")});
    // This copy is taken before the other user acts, so it holds the version and state from that
    // moment.
    std::optional<QuotationDraft> edit = store().load(id);
    ASSERT_TRUE(edit);
    auto second = openSecond();

    // Another user audits: the save is refused and the audit stays.
    ASSERT_TRUE(ly::QuotationActions(*second, context()).audit(id));
    BillOutcome o = store().save(*edit, SaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(header(id, QStringLiteral("Checker")), QStringLiteral("张经理"));

    // Audited and unaudited meanwhile: the state actions move no version, so
    // the copy loaded before them saves. Saved by another since it was
    // loaded: changed.
    ASSERT_TRUE(ly::QuotationActions(*second, context()).unaudit(id));
    // Loaded before the next save, which makes it the outdated copy: the save of edit moves the
    // version on, and the save of theirs then no longer matches.
    QuotationDraft theirs = *ly::QuotationStore(*second, context()).load(id);
    ASSERT_TRUE(store().save(*edit, SaveMode::Edit, {}));
    o = ly::QuotationStore(*second, context()).save(theirs, SaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));

    // Deleted meanwhile: told, nothing written.
    edit = store().load(id);
    ASSERT_EQ(ly::deleteUnauditedDocument(*second, QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"),
                                          QStringLiteral("QuotationMainId"), QStringLiteral("Checker"), id),
              ly::DocumentDelete::Deleted);
    o = store().save(*edit, SaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub")), 0);
    // Deleting the same id again reports that it is gone instead of succeeding a second time.
    EXPECT_EQ(ly::deleteUnauditedDocument(conn(), QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"),
                                          QStringLiteral("QuotationMainId"), QStringLiteral("Checker"), id),
              ly::DocumentDelete::Gone);
}

// A lock held by another workstation and a lost connection are told by the
// documents' shared messages, whatever the action, and change nothing.
TEST_F(DbQuotationStore, ALockHeldElsewhereAndALostConnectionAreToldByTheSharedMessages)
{
    const long long id = saveQuotation({QStringLiteral("M001")});
    const QuotationDraft loaded = *store().load(id);
    const ly::SalesOrderContext ctx = context();
    // Each entry pairs a name with an action that gets its connection from the helper and returns
    // the message, so the save and the audit are tried under the same failures.
    expectSharedFailureMessages(QStringLiteral("XS_QuotationMain"), QStringLiteral("QuotationMainId"), id, {
        {"edit",
         [&](ly::Connection &c) {
             // A save takes the draft by reference and may change it, so each run works on its own
             // copy and loaded stays usable for the comparison at the end.
             QuotationDraft mine = loaded;
             return ly::QuotationStore(c, ctx).save(mine, SaveMode::Edit, {}).message;
         }},
        {"audit", [&](ly::Connection &c) { return ly::QuotationActions(c, ctx).audit(id).message; }},
    });
    // No checker means that no audit took hold, and the unchanged row version below means that no
    // save did.
    EXPECT_EQ(header(id, QStringLiteral("Checker")), QString());
    EXPECT_EQ(store().load(id)->rowVersion, loaded.rowVersion);
}
