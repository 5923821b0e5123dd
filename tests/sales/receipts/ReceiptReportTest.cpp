#include "sales/receipts/ReceiptFixture.h"

// The receipt report from the desktop: the dialog's conditions, the rows by
// date, the closing totals row, and a receipt opened read-only.
class DbReceiptReport : public DbReceipts {
protected:
    void SetUp() override
    {
        DbReceipts::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_AmountWidth = 16;
        session_.params.Int_AmountDecimals = 2;
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerMoneyReceiptWindows(registry_);
        registry_.registerKind(QStringLiteral("Xs_M_ReturnMoney"), [] { return new FakeReceiptWindow; });
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        if (report_)
            report_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        DbReceipts::TearDown();
    }
    QStringList column(const char *key)
    {
        QStringList out;
        const Grid &g = *report_->CxbbGrid;
        const int c = report_->gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }

    // Opens the list from the desktop with its dialog's dates from the
    // business date on, and waits for its run.
    void openFromBusinessDateOn()
    {
        ui->onDialog([](QDialog &d) {
            auto &q = dynamic_cast<Xs_R_ReturnListQuery &>(d);
            q.LrText[Xs_R_ReturnListQuery::DateTo]->setValue(QString());
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_R_returnlist")), DispatchOutcome::Done);
        report_ = registry_.existing<Xs_R_returnlist>(QStringLiteral("Xs_R_returnlist"));
        ASSERT_TRUE(report_);
        EXPECT_TRUE(waitUntilRun(*report_));
    }

    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QPointer<Xs_R_returnlist> report_;
};

TEST_F(DbReceiptReport, ListsReceiptsWithTheirTotalsRowAndOpensOneReadOnly)
{
    ReceiptDraft a = draft("100"); // 700 in the standard currency
    ASSERT_TRUE(receipts().save(a));
    ReceiptDraft b = draft("0", "", "", "");
    ASSERT_TRUE(receipts().save(b));
    ASSERT_TRUE(receipts().audit(b.id));
    ReceiptDraft c = draft("5", "", "", "");
    c.date = QStringLiteral("2024-04-20");
    ASSERT_TRUE(receipts().save(c));

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_R_ReturnListQuery &>(d);
        EXPECT_EQ(q.text(Xs_R_ReturnListQuery::DateFrom), QStringLiteral("2024-04-15"));
        q.LrText[Xs_R_ReturnListQuery::DateTo]->setValue(QString()); // no upper bound
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_R_returnlist")), DispatchOutcome::Done);
    report_ = registry_.existing<Xs_R_returnlist>(QStringLiteral("Xs_R_returnlist"));
    ASSERT_TRUE(report_);
    EXPECT_TRUE(waitUntilRun(*report_));
    EXPECT_EQ(report_->windowTitle(), QStringLiteral("回款明细表"));
    EXPECT_EQ(str(column("005")), (a.number + u',' + b.number + u',' + c.number + u',').toStdString());
    EXPECT_EQ(str(column("001")).substr(0, 10), "2024-04-15");
    EXPECT_EQ(column("001").last(), QStringLiteral("合计"));
    // The receipt of 0 shows empty cells and adds nothing; 100 USD and 5 RMB
    // have no total in the original amount column.
    EXPECT_EQ(str(column("010")), "100,,5,");
    EXPECT_EQ(str(column("011")), "700,,5,705");
    for (const char *key : {"xz", "sc"})
        EXPECT_EQ(report_->action(QString::fromLatin1(key)), nullptr) << key;

    // The totals row opens nothing; a receipt row opens it in view mode.
    Grid &g = *report_->CxbbGrid;
    g.setRow(g.Rows() - 1);
    report_->OpenSelectedBill();
    EXPECT_EQ(registry_.existing<FakeReceiptWindow>(QStringLiteral("Xs_M_ReturnMoney")), nullptr);
    g.setRow(g.FixedRows());
    ui->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    report_->action(QStringLiteral("Bill"))->trigger();
    auto *w = registry_.existing<FakeReceiptWindow>(QStringLiteral("Xs_M_ReturnMoney"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->opens.size(), 1u);
    EXPECT_EQ(w->opens.back().Str_CallParam, OpenMode::View);
    EXPECT_EQ(w->opens.back().Lng_OpenBillID, a.id);

    // Only the audited ones, and a number prefix whose wildcard is a value.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_R_ReturnListQuery &>(d);
        q.Opt_Check[2]->setChecked(true);
        q.QdCommand->click();
        return q.result();
    });
    report_->ShowQueryDialog();
    EXPECT_TRUE(waitUntilRun(*report_));
    EXPECT_EQ(str(column("005")), (b.number + u',').toStdString());
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_R_ReturnListQuery &>(d);
        q.Opt_Check[0]->setChecked(true);
        q.LrText[Xs_R_ReturnListQuery::Number]->setValue(QStringLiteral("%"));
        q.QdCommand->click();
        return q.result();
    });
    report_->ShowQueryDialog();
    EXPECT_TRUE(waitUntilRun(*report_));
    EXPECT_EQ(str(column("011")), "0");
}

// Read a row a slice, the report shows the receipts of the moment it began
// whatever is saved meanwhile, and its totals row adds its columns.
TEST_F(DbReceiptReport, TheReportShowsOneResultThatAddsUp)
{
    ReceiptDraft a = draft("100");
    ASSERT_TRUE(receipts().save(a));
    ReceiptDraft b = draft("3", "", "", "");
    ASSERT_TRUE(receipts().save(b));
    openFromBusinessDateOn();
    ASSERT_TRUE(report_);
    report_->setSliceRows(1);
    test::expectOneResult(test::driveOf(*report_), [this] {
        ReceiptDraft c = draft("9", "", "", "");
        ASSERT_TRUE(receipts().save(c));
    }, "回款明细表");
    test::expectTotalsAddUp(*report_, "回款明细表");
}

// The totals row adds the original amounts only where every receipt it adds
// is in one currency; the standard amounts always. Its rows and its own
// column sum (SumListColumn) agree.
TEST_F(DbReceiptReport, TheTotalsRowAddsOriginalAmountsOfOneCurrencyOnly)
{
    conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("HKD")},
                                                            {QStringLiteral("ForeignCurrName"), QStringLiteral("港币")},
                                                            {QStringLiteral("AccRate"), QStringLiteral("0.9")},
                                                            {QStringLiteral("i_id"), 3}});
    struct Receipt {
        const char *amount, *currency, *rate;
    };
    struct Case {
        QVector<Receipt> receipts;
        const char *totals; // 原币金额, 本币金额 of the totals row
    };
    const Case cases[] = {
        {{{"100", "USD", "7"}, {"100", "HKD", "0.9"}, {"100", "", ""}}, ",890"},
        {{{"100", "USD", "7"}, {"50", "USD", "6.5"}}, "150,1025"},
        {{{"100", "", ""}, {"5", "RMB", "1"}}, "105,105"},
        {{{"100", "USD", "7"}, {"0", "HKD", "0.9"}}, "100,700"}, // nothing in HKD is added
        {{{"100", "HKD", "0.9"}}, "100,90"},
    };
    bool open = false;
    for (const Case &c : cases) {
        conn().execute(QStringLiteral("DELETE FROM Xs_ReturnMoney"));
        for (const Receipt &r : c.receipts) {
            ReceiptDraft d = draft(r.amount, r.currency, r.rate, *r.currency ? "0" : "");
            ASSERT_TRUE(receipts().save(d)) << r.amount << " " << r.currency;
        }
        if (!open) {
            openFromBusinessDateOn();
            open = true;
        } else {
            ui->onDialog([](QDialog &d) {
                auto &q = dynamic_cast<Xs_R_ReturnListQuery &>(d);
                q.QdCommand->click();
                return q.result();
            });
            report_->ShowQueryDialog();
            EXPECT_TRUE(waitUntilRun(*report_));
        }
        ASSERT_TRUE(report_);
        EXPECT_EQ(column("010").last() + u',' + column("011").last(), QString::fromLatin1(c.totals)) << c.totals;
        for (const char *key : {"010", "011"})
            report_->SumListColumn(report_->gridLayout().ColOf(QString::fromLatin1(key)));
        EXPECT_EQ(column("010").last() + u',' + column("011").last(), QString::fromLatin1(c.totals)) << c.totals;
        test::expectTotalsAddUp(*report_, c.totals);
    }
}

// The whole list of a dollar receipt and an audited one in the standard
// currency, as it shows.
TEST_F(DbReceiptReport, GoldenRows)
{
    ReceiptDraft a = draft("100");
    ASSERT_TRUE(receipts().save(a));
    const long long b = auditedReceipt("3");
    // A new receipt's number follows the month it is made in.
    for (const auto &[id, number] : {std::pair{a.id, "HK001"}, std::pair{b, "HK002"}})
        conn().execute(QStringLiteral("UPDATE Xs_ReturnMoney SET ReturnMoneyCode = ? WHERE ReturnMoneyID = ?"),
                       {QString::fromLatin1(number), id});
    openFromBusinessDateOn();
    ASSERT_TRUE(report_);
    test::expectGoldenRows(*report_->CxbbGrid, QStringLiteral("sales/receipts/golden/Xs_R_returnlist.txt"));
}

// From the desktop: the receipt list, 核销 on an audited receipt, the
// write-off window for its customer, a choice that balances, the posting.
TEST_F(DbReceiptReport, TheListStartsAWriteOffThatPostsFromItsWindow)
{
    const long long a = creditDelivery();
    const long long audited = auditedReceipt("819");
    ReceiptDraft open = draft("5", "", "", "");
    ASSERT_TRUE(receipts().save(open));

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_Mcx_ReturnMoneyList &>(d);
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_M_ReturnMoneyList")), DispatchOutcome::Done);
    QPointer<Xs_M_ReturnMoneyList> list = registry_.existing<Xs_M_ReturnMoneyList>(QStringLiteral("Xs_M_ReturnMoneyList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->Timer1->isActive(); }));
    Grid &g = *list->CxbbGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 2);
    const int hx = list->gridLayout().ColOf(u"014");
    EXPECT_EQ(g.TextMatrix(g.FixedRows(), hx), QStringLiteral("0"));

    // The unaudited one: refused; the audited one opens the window.
    g.setRow(g.FixedRows() + 1);
    ui->answer(ResultOk);
    list->action(QStringLiteral("hx"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该回款未审核确认,不能核销!"));
    g.setRow(g.FixedRows());
    list->action(QStringLiteral("hx"))->trigger();
    EXPECT_EQ(list->CustomCode, QStringLiteral("C001"));
    QPointer<Xs_M_Return> w = registry_.existing<Xs_M_Return>(QStringLiteral("Xs_M_Return"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("回款核销管理"));
    ASSERT_EQ(w->goods().rows.size(), 1);
    ASSERT_EQ(w->receipts().rows.size(), 1);
    const Grid &goods = *w->CxbbGrid;
    const int total = goods.Rows() - 1;
    EXPECT_EQ(goods.TextMatrix(total, w->goodsLayout().ColOf(u"001")), QStringLiteral("合计"));

    // Unbalanced first, then balanced by the amount typed into the receipt.
    w->chooseRow(true, 0, QStringLiteral("003"));
    EXPECT_EQ(goods.TextMatrix(total, w->goodsLayout().ColOf(u"008")), QStringLiteral("819"));
    EXPECT_EQ(goods.TextMatrix(goods.FixedRows(), w->goodsLayout().ColOf(u"009")), QStringLiteral("True"));
    ui->answer(ResultOk);
    w->action(QStringLiteral("hx"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("货单金额与回款金额不符!"));
    w->startAmountEdit(false, 0);
    w->Ydtext->setText(QStringLiteral("abc-"));
    ui->answer(ResultOk);
    w->endAmountEdit();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("数据格式有误!"));
    // A figure beyond an amount's column is told, not taken for the most the
    // line allows.
    const auto paidTotal = [&] { return w->CxbbGrid1->TextMatrix(w->CxbbGrid1->Rows() - 1, w->receiptLayout().ColOf(u"007")); };
    const QString unpaid = paidTotal();
    w->startAmountEdit(false, 0);
    w->Ydtext->setText(QStringLiteral("1234567890123456789"));
    ui->answer(ResultOk);
    w->endAmountEdit();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(paidTotal(), unpaid);
    w->startAmountEdit(false, 0);
    QTest::keyClicks(w->Ydtext, QStringLiteral("900.129")); // a third decimal does not go in
    EXPECT_EQ(w->Ydtext->text(), QStringLiteral("900.12"));
    w->Ydtext->setText(QStringLiteral("900")); // capped by the remaining 819
    w->endAmountEdit();
    const Grid &paid = *w->CxbbGrid1;
    EXPECT_EQ(paid.TextMatrix(paid.Rows() - 1, w->receiptLayout().ColOf(u"007")), QStringLiteral("819"));
    ui->answer(ResultOk);
    w->action(QStringLiteral("hx"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据核销完毕! "));
    for (const char *key : {"qbxz", "qbqx", "hx"})
        EXPECT_FALSE(w->action(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_EQ(deliveryLine(a, 1, "CapReturnMoney"), QStringLiteral("819"));
    EXPECT_EQ(receiptColumn(audited, "CapitalRemainMoney"), QStringLiteral("0"));
    expectBalancedBooks();
    w->close();

    // A receipt deleted meanwhile: the list's delete says so and drops the row.
    g.setRow(g.FixedRows() + 1);
    conn().execute(QStringLiteral("DELETE FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {open.id});
    ui->answer(ResultOk, 2);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(ui->texts().mid(ui->texts().size() - 2),
              (QStringList{QStringLiteral("请确认是否删除当前回款?"), QStringLiteral("此回款已被其他用户删除!")}));
    EXPECT_EQ(g.Rows() - g.FixedRows(), 1);
    list->close();

    // The write-off detail list shows both sides of the posting.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_Mcx_MoneyWareList &>(d);
        EXPECT_EQ(q.text(Xs_Mcx_MoneyWareList::DateFrom), QStringLiteral("2024-04-15"));
        q.QdCommand->click();
        return q.result();
    });
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_M_MoneyWareList")), DispatchOutcome::Done);
    QPointer<Xs_M_MoneyWareList> rows = registry_.existing<Xs_M_MoneyWareList>(QStringLiteral("Xs_M_MoneyWareList"));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows->Timer1->isActive(); }));
    const Grid &r = *rows->CxbbGrid;
    QStringList got;
    for (int row = r.FixedRows(); row < r.Rows(); ++row)
        got << r.TextMatrix(row, rows->gridLayout().ColOf(u"004")) + u'/' + r.TextMatrix(row, rows->gridLayout().ColOf(u"007"));
    EXPECT_EQ(str(got), "发货单/819,回款单/819");
    for (const char *key : {"Bill", "xz", "sc"})
        EXPECT_EQ(rows->action(QString::fromLatin1(key)), nullptr) << key;
    rows->close();
}

// The demo's receipts: types, an audited receipt and one waiting, and any
// write-off the demo makes balanced on both sides.
class DbReceiptDemo : public DbTest {};

TEST_F(DbReceiptDemo, TheDemoHasReceiptsInBothStatesAndBalancedWriteOffs)
{
    ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    addDemoData(owner(), today);
    addClassificationDemoData(conn());
    addSalesDemoReferenceData(owner());
    addOrgDemoData(conn());
    addMaterialDemoData(conn());
    addCodeTableDemoData(conn());
    addCustomerDemoData(conn());
    addSalesOrderDemoData(owner(), today);
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toString(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM Xs_ReturnMoneyType"), QStringLiteral("3"));
    // The demo's audited receipt only: the demo return comes from a credit
    // sale, so its audited red invoice refunds no cash.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Xs_ReturnMoney WHERE Checker <> '' AND ReturnMoneyCode <> ''"), QStringLiteral("1"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM Xs_ReturnMoney WHERE Checker <> '' AND ReturnMoney < 0"), QStringLiteral("0"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM Xs_ReturnMoney WHERE Checker = ''"), QStringLiteral("1"));
    const Decimal goods = Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT COALESCE(SUM(CapitalUsedMoney), 0) FROM Xs_MoneyWare WHERE billtype = 1")));
    const Decimal paid = Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT COALESCE(SUM(CapitalUsedMoney), 0) FROM Xs_MoneyWare WHERE billtype = 0")));
    EXPECT_EQ(goods.toString(), paid.toString());
    // The audited receipt is written off against the open credit-sale line
    // of IC0007 (300 at 0.52 USD, rate 7.1), which it covers whole.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Xs_MoneyWare WHERE billtype = 1"), QStringLiteral("1"));
    EXPECT_EQ(Decimal::fromVariant(conn().scalar(QStringLiteral(
                  "SELECT SUM(CapReturnMoney) FROM Xs_ConsignBillSub WHERE wareCode = 'IC0007'"))).toString(),
              QStringLiteral("1107.6"));
    EXPECT_EQ(goods.toString(), QStringLiteral("1107.6"));
}

// The amount under edit wears the editing colour and stays out of its total
// until the edit ends; clear-all writes "False" into the totals rows' marks.
TEST_F(DbReceiptReport, AnAmountUnderEditLeavesTheTotalAndClearAllMarksTheTotalsRows)
{
    creditDelivery();
    auditedReceipt("819");
    QPointer<Xs_M_Return> w = new Xs_M_Return;
    w->setWindowParams({QStringLiteral("C001")});
    w->show(); // its set-up is read as it is shown
    ASSERT_EQ(w->goods().rows.size(), 1);
    const Grid &goods = *w->CxbbGrid;
    const Grid &paid = *w->CxbbGrid1;
    const int total = goods.Rows() - 1;
    const int first = goods.FixedRows();
    const auto cell = [&](const Grid &g, int row, const char *key, bool goodsGrid = true) {
        return g.TextMatrix(row, (goodsGrid ? w->goodsLayout() : w->receiptLayout()).ColOf(QString::fromLatin1(key)));
    };
    const int amount = w->goodsLayout().ColOf(u"008");
    EXPECT_EQ(w->editingColour(), QToolTip::palette().color(QPalette::ToolTipBase));

    w->chooseRow(true, 0, QStringLiteral("003"));
    EXPECT_EQ(cell(goods, total, "008"), QStringLiteral("819"));
    w->chooseRow(true, 0, QStringLiteral("008")); // opens the editor
    EXPECT_EQ(w->Ydtext->text(), QStringLiteral("819"));
    EXPECT_EQ(goods.CellBackColor(first, amount), w->editingColour());
    EXPECT_EQ(cell(goods, total, "008"), QString());
    w->Ydtext->setText(QStringLiteral("300"));
    w->endAmountEdit();
    EXPECT_FALSE(goods.CellBackColor(first, amount).isValid());
    EXPECT_EQ(cell(goods, first, "008"), QStringLiteral("300"));
    EXPECT_EQ(cell(goods, first, "009"), QStringLiteral("False"));
    EXPECT_EQ(cell(goods, total, "008"), QStringLiteral("300"));
    // Before clear-all the totals rows' mark cells are empty.
    EXPECT_EQ(cell(goods, total, "002"), QString());

    w->chooseRow(false, 0, QStringLiteral("003"));
    EXPECT_EQ(cell(paid, paid.Rows() - 1, "007", false), QStringLiteral("819"));
    w->action(QStringLiteral("qbqx"))->trigger();
    for (const char *key : {"002", "009"}) {
        EXPECT_EQ(cell(goods, first, key), QStringLiteral("False")) << key;
        EXPECT_EQ(cell(goods, total, key), QStringLiteral("False")) << key;
    }
    EXPECT_EQ(cell(paid, paid.Rows() - 1, "002", false), QStringLiteral("False"));
    EXPECT_EQ(cell(goods, total, "008"), QString());
    EXPECT_EQ(cell(paid, paid.Rows() - 1, "007", false), QString());
    // A refill starts the totals rows empty again.
    w->FillGoodsGrid();
    EXPECT_EQ(cell(goods, goods.Rows() - 1, "002"), QString());
    w->close();
}
