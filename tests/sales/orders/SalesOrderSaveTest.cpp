/*
 * Runs the sales order store against a test database and checks what it leaves in the tables. A
 * test builds a draft, passes it to save, and compares the returned BillOutcome, the stored rows
 * and often the order as loaded again. save writes the id, the order number and the normalised
 * conversion flag back into the draft, so later edits and lookups go on with that same draft. The
 * code given to context sets the role: 003 behaves as the buyer, 002 as a clerk without margins,
 * and the default sees margins. Changes by other users are played through a second connection or
 * by direct SQL.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "db/Decimal.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderStore.h"

using ly::BillOutcome;
using ly::Connection;
using ly::Decimal;
using ly::SalesOrderDraft;
using ly::SalesOrderStore;
using ly::SaveMode;

// The empty subclass gives these tests a suite name of their own on top of the shared fixture.
class DbSalesOrderSave : public SalesOrderDbTest {};

TEST_F(DbSalesOrderSave, ANewOrderTakesNumberAndIdAndLoadsBackAsEntered)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    // The blanks around the remark are dropped on saving: the column is read untrimmed below and
    // holds 加急 alone.
    d.header.Remark = QStringLiteral("  加急 ");
    d.header.Jiliao = true;
    // Only the second line gets a planned date, batch and supplier. The first stays without a
    // date, so one order covers both the filled and the empty case.
    d.lines[1].PrepareDate = QStringLiteral("2024-04-15");
    d.lines[1].Batch = QStringLiteral("2401");
    d.lines[1].Gongyingshang = QStringLiteral("艾睿电子");

    SalesOrderStore store(conn(), context());
    const BillOutcome o = store.save(d, SaveMode::New, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_GT(d.id, 0);
    EXPECT_FALSE(d.header.OrderCode.isEmpty());
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号：") + d.header.OrderCode);

    // Year 2024 and period 4 agree with the order date of 2024-04-15. Empty values are not all
    // stored alike: the missing quotation id becomes 0, while the missing deposit is NULL.
    ly::RecordSet h = conn().query(QStringLiteral("SELECT * FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id});
    ASSERT_EQ(h.recordCount(), 1);
    EXPECT_EQ(h.trimmed(u"OrderCode"), d.header.OrderCode);
    EXPECT_EQ(h.toInt(u"KjYear"), 2024);
    EXPECT_EQ(h.toInt(u"Period"), 4);
    EXPECT_EQ(h.trimmed(u"Maker"), QStringLiteral("张经理"));
    EXPECT_EQ(h.date(u"Makerdate"), QDate(2024, 4, 15));
    EXPECT_EQ(h.trimmed(u"Checker"), QString());
    EXPECT_EQ(h.toInt64(u"QuotationMainID"), 0);
    EXPECT_EQ(h.trimmed(u"ContractCode"), QString());
    EXPECT_EQ(h.text(u"Remark"), QStringLiteral("加急"));
    EXPECT_TRUE(h.isNull(u"Ernest"));
    // Saving marks the order's own customer, C001. C002 must stay at 0, which shows that the
    // update is limited to that one customer.
    EXPECT_EQ(value(QStringLiteral("SELECT POdingdan FROM Gy_Customer WHERE CusCode = 'C001'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT POdingdan FROM Gy_Customer WHERE CusCode = 'C002'")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId = ?"), {d.id}), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT WareCode FROM XS_OrderBillSub WHERE OrderBillMainId = ? AND OrderBillSubId = 2"),
                    {d.id})
                  .toString(),
              QStringLiteral("M002"));
    // A date left empty has to be stored as NULL. Loading turns it back into an empty string, as
    // the last check of this test shows.
    EXPECT_TRUE(value(QStringLiteral("SELECT PrepareDate FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                     "AND OrderBillSubId = 1"),
                      {d.id})
                    .isNull());

    // The next order gets another id and number.
    SalesOrderDraft next = draft();
    ASSERT_TRUE(store.save(next, SaveMode::New, {}));
    EXPECT_NE(next.id, d.id);
    EXPECT_NE(next.header.OrderCode, d.header.OrderCode);

    // Loading fills in names beside the codes and gives numbers without trailing zeros: the rate
    // comes back as 7 and the price as 11.7, with 10 pieces making 117. The quotation id stored as
    // 0 comes back as empty text, so zero does not reach the draft as if it were a real id.
    const auto loaded = store.load(d.id);
    ASSERT_TRUE(loaded);
    const ly::SalesOrderHeader &lh = loaded->draft.header;
    EXPECT_EQ(lh.OrderCode, d.header.OrderCode);
    EXPECT_EQ(lh.OrderDate, QStringLiteral("2024-04-15"));
    EXPECT_EQ(lh.CusName, QStringLiteral("深圳华强电子"));
    EXPECT_EQ(lh.CusCode, QStringLiteral("C001"));
    EXPECT_EQ(lh.SellTypeName, QStringLiteral("普通销售"));
    EXPECT_EQ(lh.ForeignCurrName, QStringLiteral("美元"));
    EXPECT_EQ(lh.ExchRate, QStringLiteral("7"));
    EXPECT_EQ(lh.ConVertFlag, QStringLiteral("0"));
    EXPECT_EQ(lh.QuotationMainId, QString());
    EXPECT_TRUE(lh.Jiliao);
    EXPECT_FALSE(lh.Changqi);
    ASSERT_EQ(loaded->draft.lines.size(), 2);
    const ly::SalesOrderLine &l2 = loaded->draft.lines[1];
    EXPECT_EQ(l2.WareCode, QStringLiteral("M002"));
    EXPECT_EQ(l2.MName, QStringLiteral("NE555DR"));
    EXPECT_EQ(l2.Model, QStringLiteral("SOP8"));
    EXPECT_EQ(l2.Quantity, QStringLiteral("10"));
    EXPECT_EQ(l2.TaxUnitPrice, QStringLiteral("11.7"));
    EXPECT_EQ(l2.WholeMoney, QStringLiteral("117"));
    EXPECT_EQ(l2.PrepareDate, QStringLiteral("2024-04-15"));
    EXPECT_EQ(l2.Batch, QStringLiteral("2401"));
    EXPECT_EQ(l2.Gongyingshang, QStringLiteral("艾睿电子"));
    EXPECT_EQ(loaded->draft.lines[0].PrepareDate, QString());
}

// Flag 1 divides by the rate and flag 0 multiplies. An amount of 700 at rate 7 becomes 100 or
// 4900, and at rate 3 with the dividing flag 233.33, rounded to two decimals. The unit price of
// 11.70 follows the same path: 1.67, 81.9 and 3.9.
TEST_F(DbSalesOrderSave, StandardCurrencyAmountsFollowTheConversionFlagAndTheSetsDecimals)
{
    struct Case {
        const char *flag;
        const char *rate;
        const char *whole;   // capitalWholeMoney
        const char *price;   // capitalTaxUnitPrice of 11.70
        const char *stored;  // the flag as stored
    };
    for (const Case &c : {Case{"1", "7", "100", "1.67", "1"}, Case{"0", "7", "4900", "81.9", "0"},
                          Case{"True", "3", "233.33", "3.9", "1"}}) {
        SCOPED_TRACE(c.flag);
        SalesOrderDraft d = draft();
        d.header.ConVertFlag = QString::fromLatin1(c.flag);
        d.header.ExchRate = QString::fromLatin1(c.rate);
        d.lines[0].WholeMoney = QStringLiteral("700");
        d.lines[0].Cgdj = QStringLiteral("8.5");
        saveNew(d);
        // The draft itself is normalised along with the row: True goes in and 1 comes back, so the
        // draft and the table agree after the save.
        EXPECT_EQ(d.header.ConVertFlag, QString::fromLatin1(c.stored));
        ly::RecordSet l = conn().query(QStringLiteral("SELECT * FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {d.id});
        EXPECT_EQ(l.dec(u"capitalWholeMoney").toString(), QString::fromLatin1(c.whole));
        EXPECT_EQ(l.dec(u"capitalTaxUnitPrice").toString(), QString::fromLatin1(c.price));
        EXPECT_EQ(l.dec(u"WholeMoney").toString(), QStringLiteral("700"));
        EXPECT_EQ(l.dec(u"Cgdj").toString(), QStringLiteral("8.5")); // purchase prices stay unconverted
        EXPECT_EQ(value(QStringLiteral("SELECT ConVertFlag FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id})
                      .toInt(),
                  QString::fromLatin1(c.stored).toInt());
    }
}

TEST_F(DbSalesOrderSave, ChecksRunInOrderAndNameTheLine)
{
    // A header rule holds a field index, the label used in the message and a kind: 1 refuses an
    // empty field, 2 a zero. A line rule holds a column code, the kind and the complete message,
    // which save prefixes with the line number. The header rules are listed out of index order:
    // with customer (4) and date (1) both empty, the date is reported first.
    const ly::SalesOrderSaveRules rules{
        {{4, QStringLiteral("客户"), 1}, {1, QStringLiteral("订单日期"), 1}, {9, QStringLiteral("汇率"), 2}},
        {{QStringLiteral("001"), 1, QStringLiteral("货物编码不能为空!")},
         {QStringLiteral("005"), 2, QStringLiteral("数量不能为零!"), {ly::TypeSignedQuantity}, true}},
    };
    // A case changes a fresh two-line draft, then names the role, the mode and the complete
    // outcome expected from save.
    struct Case {
        const char *name;
        std::function<void(SalesOrderDraft &)> change;
        QString op;
        SaveMode mode;
        QString message;
        BillOutcome::Focus focus;
        int field;
        int line;
        QString column;
    };
    const QString none;
    // The buyer's price case saves in Edit mode although the order was not stored before, and
    // still gets the price message. That check therefore runs before the stored order is looked
    // up. One unpriced line out of two is enough to refuse the save.
    const std::vector<Case> cases{
        {"a buyer's new order is refused silently", [](SalesOrderDraft &) {}, QStringLiteral("003"), SaveMode::New,
         none, BillOutcome::NoFocus, -1, 0, none},
        {"header fields by index", [](SalesOrderDraft &d) { d.header.CusName.clear(); d.header.OrderDate.clear(); },
         QStringLiteral("001"), SaveMode::New, QStringLiteral("订单日期不能为空!"), BillOutcome::HeaderField, 1, 0, none},
        {"a field that must not be zero", [](SalesOrderDraft &d) { d.header.ExchRate = QStringLiteral("0.00"); },
         QStringLiteral("001"), SaveMode::New, QStringLiteral("汇率不能为零!"), BillOutcome::HeaderField, 9, 0, none},
        {"no lines", [](SalesOrderDraft &d) { d.lines.clear(); }, QStringLiteral("001"), SaveMode::New,
         QStringLiteral("单据分录行数不能为零!"), BillOutcome::Grid, -1, 0, none},
        {"planned date before the order date",
         [](SalesOrderDraft &d) { d.lines[0].PrepareDate = QStringLiteral("2024-04-14"); }, QStringLiteral("001"),
         SaveMode::New, QStringLiteral("(第 1 条单据分录)-预发货日期必须大于等于订单日期!"), BillOutcome::LineCell, -1,
         1, none},
        {"a required column", [](SalesOrderDraft &d) { d.lines[1].Quantity = QStringLiteral("0"); },
         QStringLiteral("001"), SaveMode::New, QStringLiteral("(第 2 条单据分录)-数量不能为零!"), BillOutcome::LineCell,
         -1, 2, QStringLiteral("005")},
        // The quantity cell takes two decimals of the account's: the save
        // keeps no more, and rounds none away.
        {"a quantity of more decimals than the account keeps",
         [](SalesOrderDraft &d) { d.lines[1].Quantity = QStringLiteral("1234567890.123"); }, QStringLiteral("001"),
         SaveMode::New, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"), BillOutcome::LineCell, -1, 2,
         QStringLiteral("005")},
        {"a deposit of more decimals than the account keeps",
         [](SalesOrderDraft &d) { d.header.Ernest = QStringLiteral("1.234"); }, QStringLiteral("001"), SaveMode::New,
         QStringLiteral("录入数据超出允许范围!"), BillOutcome::HeaderField, ly::FieldErnest, 0, none},
        {"an unknown material on the second line", [](SalesOrderDraft &d) { d.lines[1].WareCode = QStringLiteral("X9"); },
         QStringLiteral("001"), SaveMode::New, QStringLiteral("(第 2 条单据分录)-此存货编码不存在!"),
         BillOutcome::LineCell, -1, 2, QStringLiteral("001")},
        {"a buyer without a purchase price", [](SalesOrderDraft &d) { d.lines[1].Cgdj.clear(); },
         QStringLiteral("003"), SaveMode::Edit, QStringLiteral("至少有一种物料没有填写采购价！"), BillOutcome::NoFocus,
         -1, 0, none},
        {"an empty rate without a rule for it", [](SalesOrderDraft &d) { d.header.ExchRate.clear(); },
         QStringLiteral("002"), SaveMode::New, QStringLiteral("汇率不能为零!"), BillOutcome::HeaderField, 9, 0, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
        c.change(d);
        ly::SalesOrderSaveRules used = rules;
        // This goes by the start of the case's name. Renaming the case would leave the header
        // rules in place, and it would no longer show that an empty rate is refused even when no
        // rule asks for one.
        if (std::string(c.name).rfind("an empty rate", 0) == 0)
            used.header.clear();
        SalesOrderStore store(conn(), context(c.op));
        const BillOutcome o = store.save(d, c.mode, used);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.focus, c.focus);
        EXPECT_EQ(o.field, c.field);
        EXPECT_EQ(o.line, c.line);
        EXPECT_EQ(o.column, c.column);
    }
    // These refusals travel only in the outcome: no row is written and no message box appears. The
    // period check in a later test differs, as it does show a message.
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 0);
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(DbSalesOrderSave, TheHeaderFieldChecksRunBetweenTheHeaderAndTheLinesAndMayRefillTheOrder)
{
    SalesOrderDraft d = draft();
    d.lines.clear();
    SalesOrderStore store(conn(), context());
    int calls = 0;
    // The order arrives without lines, which save refuses when nothing adds them. The callback
    // receives the order by reference and puts in M003 before the lines are counted, so the save
    // goes through with that line.
    const BillOutcome o = store.save(d, SaveMode::New, {}, [&](SalesOrderDraft &order) {
        ++calls;
        order.lines = draft({QStringLiteral("M003")}).lines; // as an import would
        return true;
    });
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT WareCode FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {d.id}).toString(),
              QStringLiteral("M003"));
    // A callback that returns false ends the save with an empty message. Any explanation for the
    // user has to come from the callback or its caller.
    const BillOutcome stopped =
        store.save(d, SaveMode::Edit, {}, [](SalesOrderDraft &) { return false; });
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.message.isEmpty());
}

TEST_F(DbSalesOrderSave, AClosedOrMissingSalesPeriodStoresNothing)
{
    // The first date lies in a closed period, the second in a year that has not been set up. Both
    // are refused on the order date field, each with its own text.
    for (const auto &[date, message] : {std::pair{"2024-03-20", "当前单据日期所在的会计期间已经结帐!"},
                                        std::pair{"2031-01-05", "当前单据日期的会计年没有设置!"}}) {
        SalesOrderDraft d = draft();
        d.header.OrderDate = QString::fromLatin1(date);
        // The period check shows a message box, so an answer must be queued before each save.
        ui->answer(ly::ResultOk);
        const BillOutcome o = SalesOrderStore(conn(), context()).save(d, SaveMode::New, {});
        EXPECT_FALSE(o);
        EXPECT_EQ(o.field, ly::FieldOrderDate);
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(message));
    }
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 0);
}

TEST_F(DbSalesOrderSave, AnEditRewritesTheHeaderAndRenumbersTheLines)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002"), QStringLiteral("M003")});
    d.header.Ernest = QStringLiteral("500");
    saveNew(d);
    // Both marks are set by hand so that the edit has something to undo; the clerk's save must
    // bring them back to 0.
    conn().execute(QStringLiteral("UPDATE XS_OrderBillMain SET Xs_ck = 1, Cg_ck = 1 WHERE OrderBillMainId = ?"), {d.id});
    const QString number = d.header.OrderCode;

    // M002 and M003 remain and must be numbered 1 and 2 again, not keep 2 and 3. The check on the
    // first stored row reads number 1 with M002.
    d.lines.removeAt(0);
    d.header.Remark = QStringLiteral("改");
    d.header.Ernest.clear(); // an emptied deposit keeps the stored one
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    // A different operator saves the edit, yet the maker's name and the order number stay those of
    // the first save. The buyer's reply mark also stays 0, as 002 is not the buyer.
    const BillOutcome o = SalesOrderStore(conn(), context(QStringLiteral("002"))).save(d, SaveMode::Edit, {});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(d.header.OrderCode, number);
    ly::RecordSet h = conn().query(QStringLiteral("SELECT * FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id});
    EXPECT_EQ(h.trimmed(u"Remark"), QStringLiteral("改"));
    EXPECT_EQ(h.trimmed(u"Maker"), QStringLiteral("张经理"));
    EXPECT_EQ(h.toInt(u"Xs_ck"), 0);
    EXPECT_EQ(h.toInt(u"Cg_ck"), 0);
    EXPECT_EQ(h.toInt(u"caigouhuifu"), 0);
    EXPECT_EQ(h.dec(u"Ernest").toString(), QStringLiteral("500"));
    ly::RecordSet lines = conn().query(QStringLiteral("SELECT OrderBillSubId, WareCode FROM XS_OrderBillSub "
                                                      "WHERE OrderBillMainId = ? ORDER BY OrderBillSubId"),
                                       {d.id});
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.toInt(u"OrderBillSubId"), 1);
    EXPECT_EQ(lines.trimmed(u"WareCode"), QStringLiteral("M002"));

    // A buyer's save marks the reply.
    ASSERT_TRUE(SalesOrderStore(conn(), context(QStringLiteral("003"))).save(d, SaveMode::Edit, {}));
    EXPECT_EQ(value(QStringLiteral("SELECT caigouhuifu FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id}).toInt(), 1);
}

// Orders, quotations and contracts show the names of their department,
// salesperson, payment terms, transport and collection way; a code that names
// nothing (or none) keeps the document listed with an empty name.
TEST_F(DbSalesOrderSave, TheViewsNameTheCodesAndKeepADocumentWhoseCodesNameNothing)
{
    Connection &c = conn();
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("01")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("销售部")}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("002")},
                                              {QStringLiteral("PersonName"), QStringLiteral("李丽")},
                                              {QStringLiteral("DeptCode"), QStringLiteral("01")}});
    c.insertRow(QStringLiteral("Gy_Paycon"), {{QStringLiteral("PayCode"), QStringLiteral("02")},
                                              {QStringLiteral("PayName"), QStringLiteral("月结30天")}});
    c.insertRow(QStringLiteral("Gy_TransferWay"), {{QStringLiteral("TransferWayCode"), QStringLiteral("01")},
                                                   {QStringLiteral("TransferWayName"), QStringLiteral("快递")}});
    // The collection way takes its name from this table. Its code 02 equals the payment terms'
    // code but carries another name, so a view joined to the wrong table would show 月结30天 where 电汇
    // belongs.
    c.insertRow(QStringLiteral("Gy_Settlement"), {{QStringLiteral("SSCode"), QStringLiteral("02")},
                                                  {QStringLiteral("SSName"), QStringLiteral("电汇")}});
    const QVariantMap codes{{QStringLiteral("DeptCode"), QStringLiteral("01")},
                            {QStringLiteral("PersonCode"), QStringLiteral("002")},
                            {QStringLiteral("PayCode"), QStringLiteral("02")},
                            {QStringLiteral("TransferWayCode"), QStringLiteral("01")}};
    // 99 names neither a department nor payment terms. The salesperson is left empty instead,
    // because both tables below refuse a code there that names nobody.
    const QVariantMap unknown{{QStringLiteral("DeptCode"), QStringLiteral("99")},
                              {QStringLiteral("PersonCode"), QString()},
                              {QStringLiteral("PayCode"), QStringLiteral("99")},
                              {QStringLiteral("TransferWayCode"), QString()}};
    // Joins the fields of all rows found into one text. The separators carry information: a
    // document that drops out of the view gives an empty string, while one listed with empty names
    // still leaves its bars.
    const auto names = [&](const QString &view, const QString &idColumn, long long id, bool collection) {
        QString sql = QStringLiteral("SELECT DeptName, PersonName, PayName, TransferWayName");
        if (collection)
            sql += QStringLiteral(", ShouKuanName");
        ly::RecordSet rs = conn().query(sql + QStringLiteral(" FROM ") + view + QStringLiteral(" WHERE ") + idColumn +
                                            QStringLiteral(" = ?"),
                                        {id});
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i)
            for (int f = 0; f < rs.fieldCount(); ++f)
                out << ly::RecordSet::variantText(rs.at(i, f)).trimmed();
        return out.join(u'|');
    };

    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    d.header.DeptCode = QStringLiteral("01");
    d.header.PersonCode = QStringLiteral("002");
    d.header.PayCode = QStringLiteral("02");
    d.header.TransferWayCode = QStringLiteral("01");
    d.header.ShouKuanCode = QStringLiteral("02");
    saveNew(d);
    // The view returns one row for each order line, so two lines give the five names twice.
    EXPECT_EQ(names(QStringLiteral("Xs_V_OrderBill"), QStringLiteral("OrderBillMainId"), d.id, true),
              QStringLiteral("销售部|李丽|月结30天|快递|电汇|销售部|李丽|月结30天|快递|电汇"));
    const auto loaded = SalesOrderStore(conn(), context()).load(d.id);
    ASSERT_TRUE(loaded);
    // fieldText gives the name shown to the user, fieldValue the code behind it.
    EXPECT_EQ(loaded->draft.header.fieldText(ly::FieldDepartment), QStringLiteral("销售部"));
    EXPECT_EQ(loaded->draft.header.fieldValue(ly::FieldSalesperson), QStringLiteral("002"));
    EXPECT_EQ(loaded->draft.header.fieldText(ly::FieldCollection), QStringLiteral("电汇"));

    // The order's department, salesperson, terms, transport way and
    // collection are keys of their tables: a code that names nothing is
    // refused; none is NULL.
    for (const char *column : {"DeptCode", "PersonCode"})
        EXPECT_EQ(failureOf([&] {
                      c.updateRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), d.id}},
                                  {{QString::fromLatin1(column), QStringLiteral("999")}});
                  }),
                  ly::DbError::InUse)
            << column;
    const QVariantMap orderUnknown{{QStringLiteral("DeptCode"), QString()},
                                   {QStringLiteral("PersonCode"), QString()},
                                   {QStringLiteral("PayCode"), QString()},
                                   {QStringLiteral("TransferWayCode"), QString()},
                                   {QStringLiteral("ShouKuanCode"), QString()}};
    c.updateRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), d.id}}, orderUnknown);
    // Ten empty values leave nine bars, so both line rows are still listed. A single remaining row
    // would leave four.
    EXPECT_EQ(names(QStringLiteral("Xs_V_OrderBill"), QStringLiteral("OrderBillMainId"), d.id, true),
              QStringLiteral("|||||||||"));

    for (const auto &[table, view, id, sub] :
         {std::tuple{"XS_QuotationMain", "Xs_V_Quotation", "QuotationMainId", "XS_QuotationSub"},
          std::tuple{"XS_ContractMain", "Xs_V_Contract", "ContractMainId", "XS_ContractSub"}}) {
        SCOPED_TRACE(view);
        // The header is a copy of the shared codes, as the id column added to it is named
        // differently in the two tables.
        QVariantMap header = codes;
        header.insert(QString::fromLatin1(id), 5);
        c.insertRow(QString::fromLatin1(table), header);
        // The id 5 is set by hand, so the line can refer to it directly. The line's key name is
        // derived from the header's: QuotationMainId becomes QuotationSubId. One line is enough
        // for the view to return one row.
        c.insertRow(QString::fromLatin1(sub), {{QString::fromLatin1(id), 5},
                                               {QString::fromLatin1(id).replace(QStringLiteral("Main"), QStringLiteral("Sub")), 1},
                                               {QStringLiteral("WareCode"), QStringLiteral("M001")}});
        EXPECT_EQ(names(QString::fromLatin1(view), QString::fromLatin1(id), 5, false), QStringLiteral("销售部|李丽|月结30天|快递"));
        EXPECT_EQ(failureOf([&] {
                      c.updateRow(QString::fromLatin1(table), {{QString::fromLatin1(id), 5}},
                                  {{QStringLiteral("PersonCode"), QStringLiteral("999")}});
                  }),
                  ly::DbError::InUse);
        // The contract's codes are all keys of their tables: it can only name none.
        QVariantMap gone = unknown;
        if (QString::fromLatin1(table) == u"XS_ContractMain")
            for (auto it = gone.begin(); it != gone.end(); ++it)
                it.value() = QString();
        c.updateRow(QString::fromLatin1(table), {{QString::fromLatin1(id), 5}}, gone);
        // Three bars stand for four empty names in a single row. For the quotation this includes
        // department and terms still holding 99, so an unknown code must not remove the document
        // from the view.
        EXPECT_EQ(names(QString::fromLatin1(view), QString::fromLatin1(id), 5, false), QStringLiteral("|||"));
    }
}

TEST_F(DbSalesOrderSave, AnEditSavedAfterAnotherWorkstationAuditedOrDeletedTheOrderIsRefused)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    saveNew(d);
    // This copy is loaded before the other workstation acts and goes stale. It has one line less
    // than the stored order, so a save that slipped through would leave one line where the check
    // expects two.
    SalesOrderDraft mine = SalesOrderStore(conn(), context()).load(d.id)->draft;
    mine.lines.removeLast();

    // The second connection plays the other workstation. Its changes reach the database behind the
    // back of the loaded copy, so save has to look at the stored state and cannot rely on the
    // draft.
    auto other = openSecond();
    ASSERT_TRUE(ly::SalesOrderActions(*other, context()).audit(d.id));
    BillOutcome o = SalesOrderStore(conn(), context()).save(mine, SaveMode::Edit, {});
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId = ?"), {d.id}), 2);

    // Unaudited again but delivered meanwhile: still refused.
    ASSERT_TRUE(ly::SalesOrderActions(*other, context()).unaudit(d.id));
    // The audit is already undone here, so the invoiced quantity alone causes the refusal, with
    // the same message as for an audited order.
    other->execute(QStringLiteral("UPDATE XS_OrderBillSub SET InvoiceQuantity = 1 WHERE OrderBillMainId = ?"), {d.id});
    o = SalesOrderStore(conn(), context()).save(mine, SaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));

    other->execute(QStringLiteral("DELETE FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {d.id});
    other->execute(QStringLiteral("DELETE FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {d.id});
    // An edit must not bring a deleted order back: it gets a message of its own, and both tables
    // stay empty.
    o = SalesOrderStore(conn(), context()).save(mine, SaveMode::Edit, {});
    EXPECT_EQ(o.message, QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub")), 0);
    EXPECT_FALSE(SalesOrderStore(conn(), context()).load(d.id));
}

TEST_F(DbSalesOrderSave, AValueTooLongForItsColumnNamesTheLineAndGivesTheNumberBack)
{
    SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
    SalesOrderStore store(conn(), context());
    // Too long, a NUL no engine keeps, money past the 15 digits kept exactly.
    const std::function<void(SalesOrderDraft &)> spoil[] = {
        [](SalesOrderDraft &o) { o.lines[1].Batch = QString(61, u'9'); },
        [](SalesOrderDraft &o) { o.lines[1].Remark = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"); },
        [](SalesOrderDraft &o) { o.lines[1].WholeMoney = QStringLiteral("12345678901234.56"); },
    };
    for (const auto &change : spoil) {
        // The fault goes into a copy. Neither the bad value nor anything save writes into its
        // draft reaches d, which has to save cleanly at the end.
        SalesOrderDraft bad = d;
        change(bad);
        const BillOutcome o = store.save(bad, SaveMode::New, {});
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
        EXPECT_EQ(o.line, 2);
    }
    // A fault in the header has no line to name, so it gets a separate message.
    SalesOrderDraft badHeader = d;
    badHeader.header.Remark = QStringLiteral("x") + QChar(u'\0');
    EXPECT_EQ(store.save(badHeader, SaveMode::New, {}).message, QStringLiteral("单据表头录入数据超出允许范围!"));
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub")), 0);

    ASSERT_TRUE(store.save(d, SaveMode::New, {}));
    SalesOrderDraft again = draft();
    ASSERT_TRUE(store.save(again, SaveMode::New, {}));
    // The failed save took nothing: the two saved orders have consecutive ids.
    EXPECT_EQ(again.id, d.id + 1);
}

TEST_F(DbSalesOrderSave, DeleteRemovesAnUnauditedOrderOnly)
{
    // One order for each state that matters: audited, partly delivered and untouched. The
    // delivered one is not audited, so its consigned quantity alone has to block the removal.
    const long long audited = saveNew();
    ASSERT_TRUE(ly::SalesOrderActions(conn(), context()).audit(audited));
    const long long delivered = saveNew();
    conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET ConsignQuantity = 2 WHERE OrderBillMainId = ?"), {delivered});
    const long long plain = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});

    SalesOrderStore store(conn(), context());
    EXPECT_EQ(store.remove(audited).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(store.remove(delivered).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_TRUE(store.remove(plain));
    // Removing the same order again finds nothing and is reported as deleted by someone else, not
    // as a success. The two refused orders are the ones still counted below.
    EXPECT_EQ(store.remove(plain).message, QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain")), 2);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillMainId = ?"), {plain}), 0);
}

TEST_F(DbSalesOrderSave, TheOrdersShownAreMarkedViewed)
{
    const long long a = saveNew();
    // This order has two lines, yet marking it must return 1: the result counts orders, not lines.
    const long long c = saveNew({QStringLiteral("M002"), QStringLiteral("M003")});
    SalesOrderStore store(conn(), context());
    EXPECT_EQ(store.markViewed({c}, true), 1);
    // An empty list is allowed and marks nothing, so a caller with no orders on show needs no
    // check of its own.
    EXPECT_EQ(store.markViewed({}, false), 0);
    EXPECT_EQ(count(QStringLiteral("XS_OrderBillMain"), QStringLiteral("Xs_ck = 1")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Xs_ck FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {c}).toInt(), 1);
    // The order left unmarked still exists; the second id belongs to no order and must give false.
    EXPECT_TRUE(store.exists(a));
    EXPECT_FALSE(store.exists(4711));
}

TEST_F(DbSalesOrderSave, ManagementSeesTheMarginInBothCurrencies)
{
    // Both expected figures follow from one margin in the order's currency. With flag 1, a USD
    // margin of 100 is multiplied by 7 to 700 RMB, and 700 RMB divided by 7 gives 100 USD. Flag 0
    // turns this round: 100 USD becomes 100 / 7 = 14.2857142857143 RMB, and 700 RMB becomes 4900
    // USD.
    struct Case {
        const char *currency;
        const char *rmbFlag;
        const char *usd;
        const char *rmb;
    };
    // Margin of the order: lines with a purchase price count their amount with tax less the purchase amount.
    for (const Case &c : {Case{"USD", "1", "100", "700"}, Case{"USD", "0", "100", "14.2857142857143"},
                          Case{"RMB", "1", "100", "700"}, Case{"RMB", "0", "4900", "700"}}) {
        SCOPED_TRACE(std::string(c.currency) + c.rmbFlag);
        // The rate and flag used for the margin come from the RMB currency row, not from the
        // order's own rate, so they are set anew for each case.
        conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 7, ConvertFlag = ? "
                                      "WHERE ForeignCurrCode = 'RMB'"),
                       {QString::fromLatin1(c.rmbFlag).toInt()});
        SalesOrderDraft d = draft({QStringLiteral("M001"), QStringLiteral("M002")});
        d.header.ForeignCurrCode = QString::fromLatin1(c.currency);
        const bool usd = d.header.ForeignCurrCode == u"USD";
        // The first line's purchase amount is 80, so 180 leaves a margin of 100 and 780 one of
        // 700. The second line has a purchase price of zero and must be left out altogether;
        // counting it would raise the margin by its full amount.
        d.lines[0].WholeMoney = usd ? QStringLiteral("180") : QStringLiteral("780");
        d.lines[1].Cgdj = QStringLiteral("0");
        saveNew(d);
        const auto loaded = SalesOrderStore(conn(), context()).load(d.id);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->marginComputed);
        EXPECT_EQ(loaded->draft.header.MarginUsd, QString::fromLatin1(c.usd));
        EXPECT_EQ(loaded->draft.header.MarginRmb, QString::fromLatin1(c.rmb));
        // The same order loaded by a clerk carries no margin, and its field stays empty rather
        // than showing zero.
        const auto clerk = SalesOrderStore(conn(), context(QStringLiteral("002"))).load(d.id);
        EXPECT_FALSE(clerk->marginComputed);
        EXPECT_EQ(clerk->draft.header.MarginUsd, QString());
    }
    // A zero rate cannot be used for the conversion. The order still loads, without a margin and
    // with a note giving the reason, so a missing margin does not block opening the order.
    conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 0 WHERE ForeignCurrCode = 'RMB'"));
    const auto zero = SalesOrderStore(conn(), context()).load(saveNew());
    EXPECT_FALSE(zero->marginComputed);
    EXPECT_EQ(zero->marginNote, QStringLiteral("人民币汇率为零,不能计算毛利!"));
}
