#include "settlement/Balance_KF_HandBalance.h"
#include "settlement/SettlementFixture.h"

#include "core/Session.h"
#include "print/PreviewWindow.h"
#include "print/PrintOptionsDialog.h"
#include "print/PrintTestSupport.h"
#include "templates/DocumentEntryGrid.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/EntryField.h"
#include "support/LookupAnswers.h"
#include "support/OperatorRights.h"
#include "support/Waiting.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using ly::Balance_KF_HandBalance;
using ly::QueryDialog;
using ly::TickPicker;

// Settling by hand through the window offscreen, on a session of its own:
// the filter dialog, both pickers, wastes typed into the goods lines, charge
// targets through the charge grid's editor, the settle.
class DbHandBalanceWindow : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        session_.env.DataConnect().open(params());
        scope_ = std::make_unique<ly::SessionScope>(session_);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        session_.params.Int_PriceDecimals = 4;
        goodsInvoice = invoice({{QStringLiteral("P002"), "40", "100", "13"}, {QStringLiteral("P001"), "0.005", "50", "6.5"}});
        chargeInvoice = invoice({{QStringLiteral("F01"), "1", "30", "0", 1}, {QStringLiteral("F01"), "1", "12", "0", 1}},
                                QStringLiteral("S002"));
        r1 = receipt({{QStringLiteral("P002"), "6", "9", "54"}});
        r2 = receipt({{QStringLiteral("P002"), "3.5", "9", "31.5"}, {QStringLiteral("P001"), "5", "8", "40"}},
                     QStringLiteral("W2"));
    }
    void TearDown() override
    {
        scope_.reset();
        session_.env.DataConnect().close();
        SettlementDbTest::TearDown();
    }

    // The filter dialog's OK with a material code typed.
    void filterOnMaterial(Balance_KF_HandBalance &w, const QString &material)
    {
        ui->onDialog([material](QDialog &d) {
            auto &q = static_cast<QueryDialog &>(d);
            q.field(4)->setText(material);
            q.QdCommand->click();
            return d.result();
        });
        w.toolbarAction(QStringLiteral("gl"));
    }
    // A picker shown with `act` run on it, then OK.
    void pick(Balance_KF_HandBalance &w, const QString &key, std::function<void(TickPicker &)> act)
    {
        ui->onDialog([act](QDialog &d) {
            auto &p = static_cast<TickPicker &>(d);
            act(p);
            p.QdCommand->click();
            return d.result();
        });
        w.toolbarAction(key);
    }
    // Grid rows whose column `code` holds `text`.
    static int rowOf(const TickPicker &p, const QString &code, const QString &text)
    {
        return p.CxbbGrid->FindRow(text, -1, p.layout.ColOf(code));
    }
    QStringList topColumn(Balance_KF_HandBalance &w, const char16_t *code)
    {
        QStringList out;
        for (int r = w.BanlGrid1->FixedRows(); r < w.BanlGrid1->Rows(); ++r)
            out << w.BanlGrid1->TextMatrix(r, w.topLayout.ColOf(code));
        return out;
    }
    void type(Balance_KF_HandBalance &w, int row, const char16_t *code, const char *keys)
    {
        w.BanlGrid1->Select(row, w.topLayout.ColOf(code));
        QTest::keyClicks(w.BanlGrid1, QString::fromLatin1(keys));
        QTest::keyClick(w.BanlGrid1, Qt::Key_Return);
    }

    ly::Session session_;
    std::unique_ptr<ly::SessionScope> scope_;
    long long goodsInvoice = 0, chargeInvoice = 0, r1 = 0, r2 = 0;
};

TEST_F(DbHandBalanceWindow, FilterPickersGroupTicksAndTotalsAfterEntry)
{
    Balance_KF_HandBalance w;
    w.show();
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("1-货物及费用结算"));
    EXPECT_FALSE(w.Option1->isChecked() || w.Option2->isChecked());
    EXPECT_EQ(w.BanlGrid1->Rows(), w.BanlGrid1->FixedRows());

    // The dialog opens on the business date for both ends of the range.
    ui->onDialog([](QDialog &d) {
        auto &q = static_cast<QueryDialog &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("过滤条件"));
        EXPECT_EQ(q.text(0), QStringLiteral("2024-04-15"));
        EXPECT_EQ(q.text(1), QStringLiteral("2024-04-15"));
        q.QxCommand->click();
        return d.result();
    });
    w.toolbarAction(QStringLiteral("gl"));

    // The material filter keeps the receipt picker to P002's lines; 全选 ticks them all.
    filterOnMaterial(w, QStringLiteral("P002"));
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) {
        EXPECT_EQ(p.CxbbGrid->Rows() - p.CxbbGrid->FixedRows(), 2);
        p.Check1->setChecked(true);
    });
    EXPECT_EQ(w.pickedReceiptLines, (QVector<ly::ReceiptLineId>{{r1, 1}, {r2, 1}}));
    // Shown again under the same filter, the picker keeps its ticks; 全消
    // then Cancel changes nothing in the window.
    ui->onDialog([](QDialog &d) {
        auto &p = static_cast<TickPicker &>(d);
        EXPECT_TRUE(p.isTicked(p.CxbbGrid->FixedRows()));
        EXPECT_TRUE(p.isTicked(p.CxbbGrid->FixedRows() + 1));
        p.Check2->setChecked(true);
        EXPECT_FALSE(p.Check1->isChecked());
        EXPECT_TRUE(p.ticked().isEmpty());
        p.QxCommand->click();
        return d.result();
    });
    w.toolbarAction(QStringLiteral("rkd"));
    EXPECT_EQ(w.pickedReceiptLines, (QVector<ly::ReceiptLineId>{{r1, 1}, {r2, 1}}));
    EXPECT_EQ(w.BanlGrid1->Rows() - w.BanlGrid1->FixedRows(), 3); // two receipt lines, one totals row

    // Without the filter the invoice picker lists all four lines; a double
    // click ticks every line of that invoice and nothing else.
    filterOnMaterial(w, QString());
    pick(w, QStringLiteral("fp"), [this](TickPicker &p) {
        EXPECT_EQ(p.CxbbGrid->Rows() - p.CxbbGrid->FixedRows(), 4);
        const QString number = QStringLiteral("FP%1").arg(goodsInvoice);
        const int first = rowOf(p, QStringLiteral("007"), number);
        ASSERT_GE(first, 0);
        p.toggle(first);
        int ticked = 0;
        for (int r = p.CxbbGrid->FixedRows(); r < p.CxbbGrid->Rows(); ++r) {
            const bool mine = p.CxbbGrid->TextMatrix(r, p.layout.ColOf(u"007")) == number;
            EXPECT_EQ(p.isTicked(r), mine);
            ticked += p.isTicked(r);
        }
        EXPECT_EQ(ticked, 2);
    });
    EXPECT_EQ(w.pickedInvoices, QVector<long long>{goodsInvoice});

    // P001: its goods line and totals; P002: two receipt lines, its goods line, totals.
    const int fixed = w.BanlGrid1->FixedRows();
    EXPECT_EQ(topColumn(w, u"001"), (QStringList{"P001", "合 计", "P002", "P002", "P002", "合 计"}));
    EXPECT_EQ(topColumn(w, u"007"), (QStringList{"", "", "6", "3.5", "", "9.5"}));
    EXPECT_EQ(topColumn(w, u"008"), (QStringList{"5", "5", "", "", "10", "10"}));
    EXPECT_EQ(w.BanlGrid1->TextMatrix(fixed + 1, 0), QStringLiteral("合计"));
    EXPECT_TRUE(w.BanlGrid1->IsSubtotal(fixed + 5));
    EXPECT_EQ(w.BanlGrid1->RowBackColor(fixed + 5), QColor(236, 243, 247));
    EXPECT_EQ(w.BanlGrid2->Rows(), w.BanlGrid2->FixedRows()); // no charge invoice picked

    // Wastes go into goods lines only; the material's totals follow at once.
    type(w, fixed + 4, u"013", "0.5");
    type(w, fixed + 4, u"014", "-1.2.5"); // no sign, one point
    type(w, fixed + 2, u"013", "7");      // a receipt line takes nothing
    type(w, fixed + 5, u"015", "7");      // nor a totals row
    EXPECT_EQ(topColumn(w, u"013"), (QStringList{"", "", "", "", "0.5", "0.5"}));
    EXPECT_EQ(topColumn(w, u"014"), (QStringList{"", "", "", "", "1.25", "1.25"}));
    EXPECT_EQ(topColumn(w, u"015"), (QStringList{"", "", "", "", "", ""}));
    type(w, fixed + 4, u"014", "0"); // a 0 shows empty, and so does its total
    EXPECT_EQ(topColumn(w, u"014"), (QStringList{"", "", "", "", "", ""}));
    // A waste beyond its column is told where it is typed, and the totals
    // take nothing of it (the settle refuses it too).
    ui->answer(ly::ResultOk);
    type(w, fixed + 4, u"013", "12345678901234");
    EXPECT_EQ(ui->texts().last(), QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(topColumn(w, u"013"), (QStringList{"", "", "", "", "12345678901234", "0.5"}));
    ly::HandGoodsLine beyond;
    beyond.reasonableWaste = QStringLiteral("12345678901234");
    ly::HandWastes wastes;
    QString refusal;
    EXPECT_FALSE(ly::readHandWastes(beyond, wastes, refusal));
    EXPECT_EQ(refusal, QStringLiteral("合理损耗数量录入数据超出允许范围!"));
    EXPECT_EQ(w.BanlGrid1->Rows(), fixed + 6); // totals updated in place
}

// The receipt picker lists the lines of receipts into his warehouses only.
TEST_F(DbHandBalanceWindow, TheReceiptPickerListsOnlyHisWarehousesReceipts)
{
    setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("W2")});
    Balance_KF_HandBalance w;
    w.show();
    filterOnMaterial(w, QString());
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) { p.Check1->setChecked(true); });
    QList<long long> receipts;
    for (const ly::ReceiptLineId &id : std::as_const(w.pickedReceiptLines))
        receipts << id.receipt;
    EXPECT_EQ(receipts, (QList<long long>{r2, r2}));
}

TEST_F(DbHandBalanceWindow, SettlesWhatTheGridsSayInOrderOfTheChecks)
{
    Balance_KF_HandBalance w;
    w.show();
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) { p.Check1->setChecked(true); });
    pick(w, QStringLiteral("fp"), [](TickPicker &p) { p.Check1->setChecked(true); });
    ASSERT_EQ(w.BanlGrid2->Rows() - w.BanlGrid2->FixedRows(), 2);
    const int fixed = w.BanlGrid1->FixedRows();
    ASSERT_EQ(topColumn(w, u"001"), (QStringList{"P001", "P001", "合 计", "P002", "P002", "P002", "合 计"}));

    // 10 invoiced against 9.5 received: refused until the waste is typed.
    ui->answer(ly::ResultOk);
    w.toolbarAction(QStringLiteral("js"));
    type(w, fixed + 5, u"013", "0.5");
    type(w, fixed + 5, u"015", "5");

    // The second charge goes to a warehouse of the operator and a material.
    ly::EntryGrid &c = *w.charges;
    const int second = w.BanlGrid2->FixedRows() + 1;
    const auto enter = [&](const char16_t *code, const QString &text) {
        c.selectQuietly(second, c.colOf(code));
        c.ShowCellEditor();
        c.Ydtext->setText(text);
    };
    enter(u"009", QStringLiteral("W9"));
    ui->answer(ly::ResultOk);
    w.toolbarAction(QStringLiteral("js"));
    enter(u"009", QStringLiteral("W1"));
    ASSERT_TRUE(c.FinishCellEdit());
    enter(u"010", QStringLiteral("P002"));
    ASSERT_TRUE(c.FinishCellEdit());
    EXPECT_EQ(w.BanlGrid2->TextMatrix(second, 4), QStringLiteral("W1"));
    EXPECT_EQ(c.cell(second, u"009"), QStringLiteral("仓库W1"));
    EXPECT_EQ(w.BanlGrid2->TextMatrix(second, 5), QStringLiteral("P002"));

    ui->answer(ly::ResultOk);
    w.toolbarAction(QStringLiteral("js")); // no allocation way chosen
    w.Option2->setChecked(true);
    ui->answer(ly::ResultOk);
    w.toolbarAction(QStringLiteral("js"));
    EXPECT_EQ(ui->texts(), (QStringList{ly::kHandNeedBoth, QStringLiteral("此仓库不存在或权限不够!"),
                                        ly::kHandNoAllocation, QStringLiteral("结算完成!")}));
    EXPECT_EQ(w.BanlGrid1->Rows(), fixed);
    EXPECT_EQ(w.BanlGrid2->Rows(), w.BanlGrid2->FixedRows());
    EXPECT_TRUE(w.ProgressBar1->isHidden());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID IN (?, ?) AND BalanceDate IS NULL"),
                    {r1, r2}),
              0);

    // Under the same filter the picker shows its list as it was; under a
    // new one it reads again, and settled lines are no longer offered.
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) { EXPECT_EQ(p.CxbbGrid->Rows(), p.CxbbGrid->FixedRows() + 3); });
    filterOnMaterial(w, QStringLiteral("P0"));
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) { EXPECT_EQ(p.CxbbGrid->Rows(), p.CxbbGrid->FixedRows()); });
}

// A charge's warehouse taken from the operator, or its material made a
// charge item, by another workstation between the cells' checks and 结算:
// refused in the cell's own words with the cursor on it, nothing settled, no
// bill; given back, the same grids settle.
TEST_F(DbHandBalanceWindow, AChargeTargetGoneBeforeTheSettleIsRefusedInTheCellsWords)
{
    const struct {
        const char *gone, *back;
        const char16_t *key;
        const char *message;
    } cases[] = {
        {"DELETE FROM gy_whlimit WHERE czybm = '001' AND whcode = 'W1'",
         "INSERT INTO gy_whlimit (czybm, whcode) VALUES ('001', 'W1')", u"009", "此仓库不存在或权限不够!"},
        {"UPDATE gy_material SET IsCharge = 1 WHERE MNumber = 'P002'",
         "UPDATE gy_material SET IsCharge = 0 WHERE MNumber = 'P002'", u"010", "此物料(实物)不存在!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const long long charges = invoice({{QStringLiteral("F01"), "1", "8", "0", 1}}, QStringLiteral("S002"));
        Balance_KF_HandBalance w;
        w.show();
        pick(w, QStringLiteral("fp"), [&](TickPicker &p) {
            const int row = rowOf(p, QStringLiteral("007"), QStringLiteral("FP%1").arg(charges));
            ASSERT_GE(row, 0);
            p.toggle(row);
        });
        w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("3-费用单独结算")));
        ly::EntryGrid &g = *w.charges;
        const int line = w.BanlGrid2->FixedRows();
        ASSERT_EQ(w.BanlGrid2->Rows(), line + 1);
        for (const auto &[key, text] : {std::pair{u"009", "W1"}, std::pair{u"010", "P002"}}) {
            g.selectQuietly(line, g.colOf(key));
            g.ShowCellEditor();
            g.Ydtext->setText(QString::fromUtf8(text));
            ASSERT_TRUE(g.FinishCellEdit());
        }
        const long long bills = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain"));
        const long long links = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation"));
        openSecond()->execute(QString::fromUtf8(c.gone));
        ui->answer(ly::ResultOk);
        w.toolbarAction(QStringLiteral("js"));
        EXPECT_EQ(ui->texts().value(ui->texts().size() - 1), QString::fromUtf8(c.message));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), bills);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation")), links);
        EXPECT_EQ(w.BanlGrid2->Rows(), line + 1);
        EXPECT_EQ(w.BanlGrid2->Row(), line);
        EXPECT_EQ(w.BanlGrid2->Col(), g.colOf(c.key));

        openSecond()->execute(QString::fromUtf8(c.back));
        ui->answer(ly::ResultOk);
        w.toolbarAction(QStringLiteral("js"));
        EXPECT_EQ(ui->texts().value(ui->texts().size() - 1), QStringLiteral("结算完成!"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), bills + 1);
    }
}

// The charge targets' lookups list what the operator may use: a warehouse he
// has no right on is not offered, and the one chosen becomes the target.
TEST_F(DbHandBalanceWindow, TheChargeWarehouseLookupOffersTheOperatorsWarehouses)
{
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("W9")}, {QStringLiteral("WhName"), QStringLiteral("仓库W9")}});
    Balance_KF_HandBalance w;
    w.show();
    pick(w, QStringLiteral("fp"), [](TickPicker &p) { p.Check1->setChecked(true); });
    ly::EntryGrid &c = *w.charges;
    const int first = w.BanlGrid2->FixedRows();
    ASSERT_GT(w.BanlGrid2->Rows(), first);
    c.selectQuietly(first, c.colOf(u"009"));
    c.ShowCellEditor();
    QStringList listed;
    chooseInNextLookup(*ui, QStringLiteral("W2"), listed);
    c.LookupCell();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    ASSERT_TRUE(c.FinishCellEdit());
    EXPECT_EQ(w.BanlGrid2->TextMatrix(first, 4), QStringLiteral("W2"));
    EXPECT_EQ(c.cell(first, u"009"), QStringLiteral("仓库W2"));
}

// Two materials of one name: the charge's material picked by F2 is the one
// kept when the cell is left, shown by its name; F2 in the cell showing it
// opens on it, so that 确定 keeps it again; the settle is handed that one.
TEST_F(DbHandBalanceWindow, TheChargeMaterialPickedIsTheOneKept)
{
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("P004")},
                                                    {QStringLiteral("MName"), QStringLiteral("NE555DR")},
                                                    {QStringLiteral("model"), QStringLiteral("DIP8")}});
    Balance_KF_HandBalance w;
    w.show();
    pick(w, QStringLiteral("fp"), [](TickPicker &p) { p.Check1->setChecked(true); });
    ly::EntryGrid &c = *w.charges;
    const int first = w.BanlGrid2->FixedRows();
    ASSERT_GT(w.BanlGrid2->Rows(), first);
    QStringList listed;
    QString startedFrom;
    const auto lookUp = [&](const QString &search) {
        listed.clear();
        chooseInNextLookup(*ui, search, listed, &startedFrom);
        c.selectQuietly(first, c.colOf(u"010"));
        c.ShowCellEditor();
        c.LookupCell();
    };
    lookUp(QStringLiteral("P004"));
    EXPECT_TRUE(listed.contains(QStringLiteral("P002")) && listed.contains(QStringLiteral("P004")))
        << listed.join(u',').toStdString();
    ASSERT_TRUE(c.FinishCellEdit());
    EXPECT_EQ(w.BanlGrid2->TextMatrix(first, 5), QStringLiteral("P004"));
    EXPECT_EQ(c.cell(first, u"010"), QStringLiteral("NE555DR"));

    lookUp(QString());
    EXPECT_EQ(startedFrom, QStringLiteral("P004"));
    ASSERT_TRUE(c.FinishCellEdit());
    EXPECT_EQ(w.BanlGrid2->TextMatrix(first, 5), QStringLiteral("P004"));
    EXPECT_EQ(c.cell(first, u"010"), QStringLiteral("NE555DR"));
    const ly::HandSettlement s = w.settlement();
    ASSERT_FALSE(s.charges.isEmpty());
    EXPECT_EQ(s.charges.first().material, QStringLiteral("P004"));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// 预览 shows the settlement lines with their totals under the window's
// title and prints nothing; 打印 goes through the print options to the printer.
TEST_F(DbHandBalanceWindow, PrintsTheSettlementLines)
{
    ly::test::RecordingPrinters printers;
    Balance_KF_HandBalance w;
    w.show();
    pick(w, QStringLiteral("rkd"), [](TickPicker &p) { p.Check1->setChecked(true); });
    pick(w, QStringLiteral("fp"), [](TickPicker &p) { p.Check1->setChecked(true); });
    const QStringList shown{QStringLiteral("手工结算列表"), QStringLiteral("P001"), QStringLiteral("P002"),
                            QStringLiteral("合 计"), QStringLiteral("9.5")};

    QString caption, previewed;
    ui->onDialog([&](QDialog &d) {
        auto &preview = dynamic_cast<ly::DY_Tybbyldy &>(d);
        caption = preview.windowTitle();
        previewed = preview.document().texts(0).join(u'|');
        return int(QDialog::Rejected);
    });
    w.toolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(caption, QStringLiteral("报表预览_手工结算"));
    for (const QString &t : shown)
        EXPECT_TRUE(previewed.contains(t)) << t.toStdString() << "\n" << previewed.toStdString();
    EXPECT_TRUE(printers.jobs.isEmpty());

    ui->onDialog([](QDialog &d) {
        dynamic_cast<ly::DY_DytsFrm &>(d).QdCommand->click();
        return d.result();
    });
    w.toolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(printers.documents.size(), 1);
    const QString printed = printers.documents.first().texts(0).join(u'|');
    for (const QString &t : shown)
        EXPECT_TRUE(printed.contains(t)) << t.toStdString() << "\n" << printed.toStdString();
}
