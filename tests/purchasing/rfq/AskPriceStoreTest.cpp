/*
 * Tests how price requests are stored and how single cells are checked while a line is being
 * typed. The store tests save drafts built by the fixture, then compare the outcome's message,
 * line or field with the rows in the database, partly through a second connection. The cell tests
 * hand one line at a time to the line rules, which both judge the cell and rewrite it. Messages
 * are compared character for character, so a changed wording or space in the program fails here.
 */
#include "core/FieldChecks.h"
#include "purchasing/rfq/AskPriceFixture.h"

#include "db/Connection.h"
#include "purchasing/rfq/AskPriceLineRules.h"

using ly::AskPriceDraft;
using ly::AskPriceSaveMode;
using ly::BillOutcome;
using ly::Decimal;

class DbAskPriceStore : public AskPriceDbTest {};

TEST_F(DbAskPriceStore, ANewRequestTakesItsNumberAndIdAndStoresTheDateWithoutTimeAndEmptyCellsAsZero)
{
    // Taken before the save so that the number can be compared with the one the saved request
    // receives.
    const QString preview = store().previewNumber();
    EXPECT_FALSE(preview.isEmpty());
    // A preview reserves nothing: the next one is the same, and nothing was written.
    EXPECT_EQ(store().previewNumber(), preview);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")).toInt(), 0);

    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    d.header.setField(ly::AFieldDate, QStringLiteral("2024-04-16 09:30:00")); // a new request's clock text
    d.header.setField(ly::AFieldDepartment, QString(), QStringLiteral("2"));  // a blank field stores no code
    // An empty tax cell is the case that must end up as 0 in the table and not as NULL.
    d.lines[0].setCell(u"006", QString());
    d.lines[0].setCell(u"007", QStringLiteral("1.234567"));
    d.lines[0].setCell(u"008", QStringLiteral("2024/5/1"));
    // The save writes the new id and number into d, which the queries below rely on.
    const BillOutcome o = store().save(d, AskPriceSaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    ASSERT_GT(d.id, 0);
    EXPECT_EQ(d.header.fieldText(ly::AFieldNumber), preview);
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + preview);
    // Once the number is used by a stored request, the preview has to move on to another one.
    EXPECT_NE(store().previewNumber(), preview);

    auto h = conn().query(QStringLiteral("SELECT * FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {d.id});
    ASSERT_EQ(h.recordCount(), 1);
    EXPECT_EQ(h.date(u"AskPriceDate"), QDate(2024, 4, 16));
    EXPECT_EQ(h.trimmed(u"SupplierCode"), QStringLiteral("S001"));
    // The draft carried department code "2" with a blank text. The text decides, so the code is
    // dropped; otherwise the row would keep a department that the user sees as empty.
    EXPECT_TRUE(h.isNull(u"DeptCode"));
    EXPECT_TRUE(h.isNull(u"PayCode"));
    EXPECT_EQ(h.trimmed(u"Maker"), QStringLiteral("张经理"));
    EXPECT_EQ(h.trimmed(u"lianxiren"), QStringLiteral("张三"));

    auto l = conn().query(QStringLiteral("SELECT * FROM Cg_AskPriceSub WHERE AskPriceMainID = ? ORDER BY AskPriceSubID"),
                          {d.id});
    ASSERT_EQ(l.recordCount(), 2);
    l.moveFirst();
    // Line ids count from 1 in the order of the draft's lines.
    EXPECT_EQ(l.toInt(u"AskPriceSubID"), 1);
    // Checked together with isNull below, so that a stored zero is told apart from a missing
    // value.
    EXPECT_EQ(l.dec(u"TaxMoney"), Decimal());
    EXPECT_FALSE(l.isNull(u"TaxMoney"));
    EXPECT_EQ(l.dec(u"Price"), Decimal::parse(u"1.234567").value()); // as typed, never rounded
    // The cell was typed as 2024/5/1, so slashes and a month or day of one digit are accepted as
    // well.
    EXPECT_EQ(l.date(u"GiveDate"), QDate(2024, 5, 1));
    // An untouched date has no zero to fall back on and is stored as NULL, unlike the empty tax
    // above.
    EXPECT_TRUE(l.isNull(u"AvailPeriod"));
    l.moveNext();
    EXPECT_EQ(l.toInt(u"AskPriceSubID"), 2);
    EXPECT_EQ(l.trimmed(u"MNumber"), QStringLiteral("P002"));

    // Loaded back as the window shows it.
    const AskPriceDraft back = loaded(conn(), d.id);
    // The clock text 09:30:00 was dropped on saving, so the loaded date is the bare day.
    EXPECT_EQ(back.header.fieldText(ly::AFieldDate), QStringLiteral("2024-04-16"));
    EXPECT_EQ(back.header.fieldText(ly::AFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(back.header.fieldCode(ly::AFieldSupplier), QStringLiteral("S001"));
    // The draft held only the code P001; the material's name is there after loading.
    EXPECT_EQ(back.lines[0].cell(u"002"), QStringLiteral("LM358DR"));
    // An empty number does not survive the round trip: it was saved as 0 and comes back as the
    // text "0". The empty date in 009 does come back empty.
    EXPECT_EQ(back.lines[0].cell(u"006"), QStringLiteral("0"));
    EXPECT_EQ(back.lines[0].cell(u"008"), QStringLiteral("2024-05-01"));
    EXPECT_EQ(back.lines[0].cell(u"009"), QString());
}

// The refusals before the transaction, each with its exact message, and
// nothing written by any of them.
TEST_F(DbAskPriceStore, RefusalsNameTheirLineAndWriteNothing)
{
    // Each change spoils one thing in an otherwise valid draft of two lines. A line of 0 means
    // that the outcome's line is not compared for this case.
    struct Case {
        const char *what;
        std::function<void(AskPriceDraft &)> change;
        QString message;
        int line;
    };
    const QList<Case> cases = {
        {"date before the business date", [](AskPriceDraft &d) { d.header.setField(ly::AFieldDate, QStringLiteral("2024-04-14")); },
         QStringLiteral("询价日期不能小于系统日期!"), 0},
        {"no lines", [](AskPriceDraft &d) { d.lines.clear(); }, QStringLiteral("单据分录行数不能为零!"), 0},
        {"material not purchasable", [](AskPriceDraft &d) { d.lines[1].setCell(u"001", QStringLiteral("P003")); },
         QStringLiteral("(第 2 条单据分录)-此物料编码不存在或不具备采购属性!"), 2},
        {"material empty", [](AskPriceDraft &d) { d.lines[0].setCell(u"001", QString()); },
         QStringLiteral("(第 1 条单据分录)-此物料编码不存在或不具备采购属性!"), 1},
        {"quantity no number", [](AskPriceDraft &d) { d.lines[1].setCell(u"005", QStringLiteral("12abc")); },
         QStringLiteral("(第 2 条单据分录)-需求数量必须为数字!"), 2},
        {"price with an exponent", [](AskPriceDraft &d) { d.lines[0].setCell(u"007", QStringLiteral("1e15")); },
         QStringLiteral("(第 1 条单据分录)-单价必须为数字!"), 1},
        {"delivery before the request", [](AskPriceDraft &d) { d.lines[0].setCell(u"008", QStringLiteral("2024-04-14")); },
         QStringLiteral("交货日期不能小于询价日期!"), 0},
        {"a day no date column holds", [](AskPriceDraft &d) { d.lines[0].setCell(u"008", QStringLiteral("1600-01-01")); },
         ly::invalidDateMessage(QDate::currentDate()), 0},
        {"valid-until before the request", [](AskPriceDraft &d) { d.lines[1].setCell(u"009", QStringLiteral("2024-4-1")); },
         QStringLiteral("报价有效期不能小于询价日期!"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case; otherwise the changes would add up and an earlier fault would
        // hide the later one.
        AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
        c.change(d);
        const BillOutcome o = store().save(d, AskPriceSaveMode::New, {});
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        if (c.line > 0) {
            EXPECT_EQ(o.line, c.line);
        }
    }
    // Counted once after the loop, which covers all the cases: a single header row left by one of
    // them makes this fail.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")).toInt(), 0);

    // A delivery date on the request's own day passes, also with a time of day in the request date.
    AskPriceDraft d = draft();
    // Compared with its time, 17:00 on the 15th would lie after a delivery on the 15th, which has
    // no time and starts at midnight. The save passes because only the days are compared.
    d.header.setField(ly::AFieldDate, QStringLiteral("2024-04-15 17:00:00"));
    d.lines[0].setCell(u"008", QStringLiteral("2024-04-15"));
    EXPECT_TRUE(store().save(d, AskPriceSaveMode::New, {}));
}

TEST_F(DbAskPriceStore, RequiredFieldsAndColumnsFollowTheLayoutRules)
{
    // The two kinds of rule build their message differently. A header rule brings just the field's
    // label, and the text "不能为空!" is added to it. A column rule brings the complete sentence, and
    // the line number is put in front of it.
    ly::AskPriceSaveRules rules;
    rules.header = {{ly::AFieldSupplier, QStringLiteral("供应商"), 1}};
    rules.columns = {{QStringLiteral("005"), 2, QStringLiteral("需求数量不能为零!")}};
    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    d.header.setField(ly::AFieldSupplier, QString());
    BillOutcome o = store().save(d, AskPriceSaveMode::New, rules);
    EXPECT_EQ(o.message, QStringLiteral("供应商不能为空!"));
    // The outcome also names the header field, so a caller can tell which one the message is
    // about.
    EXPECT_EQ(o.field, int(ly::AFieldSupplier));

    d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    d.lines[1].setCell(u"005", QString());
    o = store().save(d, AskPriceSaveMode::New, rules);
    EXPECT_EQ(o.message, QStringLiteral("(第 2 条单据分录)-需求数量不能为零!"));
}

TEST_F(DbAskPriceStore, ALineValueOutOfRangeNamesItsLineAndAHeaderValueIsToldAsTheHeaders)
{
    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    // One character more than fits, on the second line, so the message has to find the right line.
    // The expected text has two spaces before the 2.
    d.lines[1].setCell(u"014", QString(41, u'x')); // batch holds 40
    BillOutcome o = store().save(d, AskPriceSaveMode::New, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));

    // Whichever header column cannot hold its text, on a new request and on
    // an edited one, which keeps what it stored.
    const struct {
        int field;
        int length;
    } over[] = {{ly::AFieldAddress, 201}, {ly::AFieldRemark, 256}, {ly::AFieldContact, 300}};
    for (const auto &c : over) {
        SCOPED_TRACE(c.field);
        d = draft();
        // The line of this draft is valid, so the refusal can come only from the header text and
        // must not be told as a line's fault.
        d.header.setField(c.field, QString(c.length, u'x'));
        o = store().save(d, AskPriceSaveMode::New, {});
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("单据表头录入数据超出允许范围!"));
        // The refused save must leave no header row behind, even for a number it had already
        // drawn.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")).toInt(), 0);
    }

    // The failed saves gave their number back.
    d = draft();
    const QString preview = store().previewNumber();
    ASSERT_TRUE(store().save(d, AskPriceSaveMode::New, {}));
    EXPECT_EQ(d.header.fieldText(ly::AFieldNumber), preview);

    // A copy, so that d goes on holding the header as it was stored and can serve as the expected
    // value below.
    AskPriceDraft edited = d;
    edited.header.setField(ly::AFieldRemark, QString(256, u'x'));
    o = store().save(edited, AskPriceSaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("单据表头录入数据超出允许范围!"));
    // COALESCE turns NULL into an empty text, so the comparison holds whether a blank remark is
    // stored as NULL or as an empty string.
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(Remark, '') FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {d.id})
                  .toString(),
              d.header.fieldText(ly::AFieldRemark).trimmed());
}

TEST_F(DbAskPriceStore, AnEditKeepsIdAndNumberReplacesTheLinesAndStoresAClearedCodeAsNull)
{
    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    const long long id = saveNew(d);
    const QString number = d.header.fieldText(ly::AFieldNumber);
    AskPriceDraft e = loaded(conn(), id);
    // The text is blanked while code B01 is left in the field, as when a user clears the box. The
    // column must become NULL on an edit too, not keep the old code.
    e.header.setField(ly::AFieldPerson, QString(), QStringLiteral("B01"));
    // Loaded as P001, P002; removing the first and appending P001 gives P002, P001. The material
    // codes are the same as before, so only the order shows that the stored lines were really
    // replaced.
    e.lines.removeFirst();
    e.lines.append(draft({QStringLiteral("P001")}).lines);
    ASSERT_TRUE(store().save(e, AskPriceSaveMode::Edit, {}));
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(lineCodes(id), (QStringList{QStringLiteral("P002"), QStringLiteral("P001")}));
    EXPECT_EQ(value(QStringLiteral("SELECT AskPriceNum FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {id}).toString(),
              number);
    EXPECT_TRUE(value(QStringLiteral("SELECT PersonCode FROM Cg_AskPriceMain WHERE AskPriceMainID = ?"), {id}).isNull());
    // The new lines are numbered from 1 again. Had the numbering gone on after the old lines, the
    // highest id would be 4.
    EXPECT_EQ(value(QStringLiteral("SELECT MAX(AskPriceSubID) FROM Cg_AskPriceSub WHERE AskPriceMainID = ?"), {id}).toInt(), 2);
}

// Two workstations edit one request: the second save is refused instead of
// replacing the first one's lines; a request deleted meanwhile is told.
TEST_F(DbAskPriceStore, EditRacesAreRefusedWithTheirMessages)
{
    AskPriceDraft d = draft({QStringLiteral("P001"), QStringLiteral("P002")});
    const long long id = saveNew(d);
    // A second connection stands for the other workstation.
    auto other = openSecond();
    // Both copies are loaded before either is saved, so both start from the same stored state.
    // Loading mine after the other save would remove the conflict.
    AskPriceDraft mine = loaded(conn(), id);
    AskPriceDraft theirs = loaded(*other, id);
    theirs.lines.removeLast();
    ASSERT_TRUE(store(*other).save(theirs, AskPriceSaveMode::Edit, {}));
    // Saving the same draft object again works only if the first save brought it up to date with
    // the stored request. Otherwise this would be refused like the outdated copy below.
    ASSERT_TRUE(store(*other).save(theirs, AskPriceSaveMode::Edit, {})); // a saved copy goes on saving

    BillOutcome o = store().save(mine, AskPriceSaveMode::Edit, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    // One line is left, as the other workstation saved it; the refused save did not bring P002
    // back.
    EXPECT_EQ(lineCodes(id), QStringList{QStringLiteral("P001")});

    // Loaded again so that this copy is current and the deletion alone stands in the way of the
    // save. The message then has to speak of a deleted request and not of a changed one.
    mine = loaded(conn(), id);
    ASSERT_TRUE(store(*other).remove(id));
    o = store().save(mine, AskPriceSaveMode::Edit, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("此采购询价单已被其他用户删除!"));
    // Covers both steps: the deletion took the lines with it, and the refused save did not write
    // them again.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceSub")).toInt(), 0);
    EXPECT_FALSE(store().load(id).has_value());
    // Removing it again removes nothing and is no failure.
    EXPECT_TRUE(store().remove(id));
}

TEST_F(DbAskPriceStore, DeletingARequestLeavesItsSupplierQuotes)
{
    AskPriceDraft d = draft();
    const long long id = saveNew(d);
    // The quote is inserted directly, linked to the request by its id, so the test depends on no
    // other code that makes quotes.
    conn().insertRow(QStringLiteral("Cg_BaojiaBill"), {{QStringLiteral("BaojiaID"), 1},
                                                       {QStringLiteral("AskPriceMainID"), id},
                                                       {QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                       {QStringLiteral("MNumber"), QStringLiteral("P001")},
                                                       {QStringLiteral("Price"), QStringLiteral("10")}});
    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")).toInt(), 0);
    // The quote stays and keeps the id of a request that no longer exists, so code reading quotes
    // cannot count on finding their request.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_BaojiaBill WHERE AskPriceMainID = ?"), {id}).toInt(), 1);
}

// ---------------------------------------------------------------- cell checks

class DbAskPriceLineRules : public AskPriceDbTest {};

TEST_F(DbAskPriceLineRules, MaterialsResolveByExactCodeThenByAUniqueName)
{
    // The rules look materials up through this connection, so they see the rows inserted by the
    // fixture.
    ly::AskPriceLineRules rules(conn());
    ly::AskPriceHeader h = draft().header;
    // The code is what cell 001 must contain after the check. A resolved name is replaced by its
    // code and p002 becomes P002, while a refused text stays as it was typed.
    struct Case {
        QString typed;
        bool ok;
        bool lookup;
        QString code;
    };
    // The name of one purchasable material gives its code; a name two share
    // opens the lookup; a material not purchasable is refused by code and by name.
    const QList<Case> cases = {{QStringLiteral("P002"), true, false, QStringLiteral("P002")},
                               {QStringLiteral("p002"), true, false, QStringLiteral("P002")},
                               {QStringLiteral("LM358DR"), true, false, QStringLiteral("P001")},
                               {QStringLiteral("TWIN"), false, true, QStringLiteral("TWIN")},
                               {QStringLiteral("T001"), true, false, QStringLiteral("T001")},
                               {QStringLiteral("P003"), false, false, QStringLiteral("P003")},
                               {QStringLiteral("样品"), false, false, QStringLiteral("样品")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ly::AskPriceLine l;
        l.setCell(u"001", c.typed);
        // The check works on the line itself: besides its result it may rewrite the cell and fill
        // others, which is why the line is read again afterwards.
        const ly::AskPriceCellCheck r = rules.checkCell(l, u"001", h);
        EXPECT_EQ(bool(r.outcome), c.ok);
        EXPECT_EQ(r.openLookup, c.lookup);
        EXPECT_EQ(l.cell(u"001"), c.code);
        if (!c.ok) {
            // A shared name gets the same message as an unknown material; openLookup alone tells
            // the two apart.
            EXPECT_EQ(r.outcome.message, QStringLiteral("此物料编码不存在或不具备采购属性!"));
        } else {
            // The unit comes from the material's row, since the line held nothing but the typed
            // text.
            EXPECT_EQ(l.cell(u"004"), QStringLiteral("REEL"));
        }
    }
    // An emptied material empties name, model and unit and passes.
    ly::AskPriceLine l;
    // Cell 001 is left unset, which counts as emptied, and the other cells hold remains of an
    // earlier material. Without clearing them the line would show a name and unit that belong to
    // no code.
    l.setCell(u"002", QStringLiteral("x"));
    l.setCell(u"004", QStringLiteral("y"));
    EXPECT_TRUE(rules.checkCell(l, u"001", h).outcome);
    EXPECT_EQ(l.cell(u"002"), QString());
    EXPECT_EQ(l.cell(u"004"), QString());
}

TEST_F(DbAskPriceLineRules, NumberAndDateCellsAreRewrittenAndChecked)
{
    // The second argument is the day that the invalid date message shows as its sample. Fixing it
    // keeps the expected texts the same on whatever day the test runs.
    ly::AskPriceLineRules rules(conn(), QDate(2024, 6, 1));
    ly::AskPriceHeader h = draft().header;
    // The time of day must not matter: a delivery on 2024/4/15 has to pass although the request is
    // dated 10:00 on that day.
    h.setField(ly::AFieldDate, QStringLiteral("2024-04-15 10:00:00"));
    // The last field is the cell's text after the check, which can differ from the typed one even
    // when the cell is refused.
    struct Case {
        const char16_t *code;
        QString typed;
        QString message; // empty: passes
        QString after;
    };
    // A value that can be read is put into its plain form before it is judged: 12.50 becomes 12.5,
    // and the refused -5.0 and 2024-4-14 still turn into -5 and 2024-04-14. A text that is not
    // accepted as a number or date stays as typed, and so does 1600-3-3. Negative values have
    // their own message for each column, while text that is no number gets one message for all.
    const QList<Case> cases = {
        {u"005", QStringLiteral("12.50"), {}, QStringLiteral("12.5")},
        {u"005", QString(), {}, QString()}, // an emptied cell passes as 0
        {u"005", QStringLiteral("-5.0"), QStringLiteral("需求数量不能小于零!"), QStringLiteral("-5")},
        {u"006", QStringLiteral("-1"), QStringLiteral("税额不能小于零!"), QStringLiteral("-1")},
        {u"007", QStringLiteral("-0.5"), QStringLiteral("单价不能小于零!"), QStringLiteral("-0.5")},
        {u"007", QStringLiteral("abc"), QStringLiteral("请输入数字!"), QStringLiteral("abc")},
        {u"007", QStringLiteral("1e15"), QStringLiteral("请输入数字!"), QStringLiteral("1e15")},
        {u"008", QStringLiteral("2024/4/15"), {}, QStringLiteral("2024-04-15")},
        {u"008", QStringLiteral("2024-4-14"), QStringLiteral("交货日期不能小于询价日期!"), QStringLiteral("2024-04-14")},
        {u"008", QStringLiteral("1600-3-3"), QStringLiteral("非法公历日期!(格式:2024-06-01)"), QStringLiteral("1600-3-3")},
        {u"009", QStringLiteral("2024-04-01"), QStringLiteral("报价有效期不能小于询价日期!"), QStringLiteral("2024-04-01")},
        {u"009", QStringLiteral("xyz"), QStringLiteral("非法公历日期!(格式:2024-06-01)"), QStringLiteral("xyz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QString::fromUtf16(c.code) + u' ' + c.typed).toStdString());
        ly::AskPriceLine l;
        l.setCell(c.code, c.typed);
        const ly::AskPriceCellCheck r = rules.checkCell(l, c.code, h);
        // An empty expected message doubles as the sign that the cell passes, so both checks read
        // the same field.
        EXPECT_EQ(bool(r.outcome), c.message.isEmpty());
        EXPECT_EQ(r.outcome.message, c.message);
        EXPECT_EQ(l.cell(c.code), c.after);
    }
    // Without a request date no date is compared.
    h.setField(ly::AFieldDate, QString());
    ly::AskPriceLine l;
    // Long before the request date used above, so this cell would be refused if the cleared date
    // were still compared.
    l.setCell(u"008", QStringLiteral("2000-01-01"));
    EXPECT_TRUE(rules.checkCell(l, u"008", h).outcome);
}
