// The purchase grids whose line checks refuse a negative quantity, price or
// amount take the minus, typed or pasted, so that the check's message is
// told and the cell keeps the negative text; a column that takes no minus
// refuses a pasted one as a whole rather than dropping it. A figure pasted
// that is no number is refused as it stands and told as no number by the
// save, and a material repeated on a later line is told there by the save,
// cursor and all, as the cell tells it whatever line holds the first.
#include "purchasing/invoices/PurchaseInvoiceFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/InputFilters.h"
#include "core/Session.h"
#include "purchasing/invoices/PurchaseInvoiceWindow.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeWindow.h"
#include "purchasing/notices/ReturnNoticeWindow.h"
#include "purchasing/orders/PurchaseOrderWindow.h"

#include <functional>
#include <vector>
#include <memory>

using namespace ly;

namespace {

enum class Sheet { OrdinaryInvoice, VatInvoice, Order, ReceiptNotice, ReturnNotice };

struct NegativeCase {
    Sheet grid;
    const char *code, *text;
    const char *message; // nullptr: the paste is refused without a word
    const char *kept;    // what the cell holds after
};

const NegativeCase kCases[] = {
    {Sheet::OrdinaryInvoice, "005", "-3", "数量不能小于零!", "-3"},
    {Sheet::OrdinaryInvoice, "006", "-2", "单价不能小于零!", "-2"},
    {Sheet::OrdinaryInvoice, "007", "-1", "金额不能小于零!", "-1"},
    {Sheet::VatInvoice, "006", "-3", "数量不能小于零!", "-3"},
    {Sheet::VatInvoice, "007", "-2", "单价不能小于零!", "-2"},
    {Sheet::VatInvoice, "008", "-1", "金额不能小于零!", "-1"},
    {Sheet::VatInvoice, "010", "-1", "税价合计不能小于零!", "-1"},
    {Sheet::Order, "005", "-3", "数量不能小于零!", "-3"},
    {Sheet::Order, "006", "-2", "单价不能小于零!", "-2"},
    {Sheet::Order, "007", "-1", "金额不能小于零!", "-1"},
    {Sheet::ReceiptNotice, "006", "-3", "数量不能小于零!", "-3"},
    {Sheet::ReceiptNotice, "007", "-2", "单价不能小于零!", "-2"},
    {Sheet::ReceiptNotice, "008", "-1", "金额不能小于零!", "-1"},
    {Sheet::ReturnNotice, "006", "-3", "数量不能小于零!", "-3"},
    {Sheet::ReturnNotice, "007", "-2", "单价不能小于零!", "-2"},
    {Sheet::ReturnNotice, "008", "-1", "金额不能小于零!", "-1"},
};

const char *nameOf(Sheet g)
{
    switch (g) {
    case Sheet::OrdinaryInvoice: return "ordinary invoice";
    case Sheet::VatInvoice: return "VAT invoice";
    case Sheet::Order: return "order";
    case Sheet::ReceiptNotice: return "receipt notice";
    case Sheet::ReturnNotice: return "return notice";
    }
    return "";
}

} // namespace

// The purchase document windows on the invoice fixture with a session of 001.
class DbNegativeCells : public PurchaseInvoiceDbTest {
protected:
    void SetUp() override
    {
        PurchaseInvoiceDbTest::SetUp();
        registerReceiptNoticeProcedures();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        session_.params.Str_StdCurrencyCode = QStringLiteral("RMB");
        session_.params.Str_StdCurrencyName = QStringLiteral("人民币");
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 4}, {16, 4}});
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        window_.reset();
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseInvoiceDbTest::TearDown();
    }

    // A new document of the grid's window with P001 on its first line.
    DocumentWindow &opened(Sheet g)
    {
        window_.reset();
        switch (g) {
        case Sheet::OrdinaryInvoice:
        case Sheet::VatInvoice: {
            auto w = std::make_unique<Cg_InvoiceBill>();
            showWithParams(*w, InvoiceBillParams{DocumentOpen{}, g == Sheet::OrdinaryInvoice ? 3 : 4});
            window_ = std::move(w);
            break;
        }
        case Sheet::Order: window_ = shown<Cg_orderinput>(); break;
        case Sheet::ReceiptNotice: window_ = shown<Cg_GoodsInput>(); break;
        case Sheet::ReturnNotice: window_ = shown<Cg_GoodsOutput>(); break;
        }
        typeCell(*window_, 1, QStringLiteral("001"), QStringLiteral("P001"));
        EXPECT_EQ(cell(*window_, 1, QStringLiteral("001")), QStringLiteral("P001")) << ui->texts().join(u'|').toStdString();
        return *window_;
    }

    template <class Window>
    std::unique_ptr<DocumentWindow> shown()
    {
        auto w = std::make_unique<Window>();
        showWithParams(*w, DocumentOpen{});
        return w;
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<DocumentWindow> window_;
    NumberPrecisions saved_;
};

TEST_F(DbNegativeCells, ANegativeFigureTypedOrPastedReachesItsRefusalAndStaysInTheCell)
{
    for (const NegativeCase &c : kCases) {
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(c.grid)) + " " + c.code + (pasted ? " pasted" : " typed"));
            DocumentWindow &w = opened(c.grid);
            const qsizetype told = ui->texts().size();
            ui->answer(ResultOk);
            const QString code = QString::fromLatin1(c.code), text = QString::fromLatin1(c.text);
            if (pasted)
                pasteCell(w, 1, code, text);
            else
                typeCell(w, 1, code, text);
            ASSERT_EQ(ui->texts().size(), told + 1) << ui->texts().join(u'|').toStdString();
            EXPECT_EQ(ui->texts().last().toStdString(), c.message);
            EXPECT_EQ(cell(w, 1, code).toStdString(), c.kept);
        }
    }
}

// A column without a sign rule takes no minus: a pasted one leaves the
// cell as it was, nothing dropped. An amount pasted with more decimals than
// the account set keeps leaves it as it was too, and is told in the words
// for a figure beyond its column rather than dropped without a word.
TEST_F(DbNegativeCells, APasteAColumnCannotTakeLeavesTheCellAsItWas)
{
    const struct {
        Sheet grid;
        const char *code, *text, *kept, *told;
    } cases[] = {
        {Sheet::VatInvoice, "005", "-5", "13", ""},     // the tax rate, from the material
        {Sheet::VatInvoice, "008", "1.234", "", "录入数据超出允许范围!"}, // two amount decimals
        {Sheet::ReceiptNotice, "008", "1.234", "", "录入数据超出允许范围!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.grid)) + " " + c.code);
        DocumentWindow &w = opened(c.grid);
        const qsizetype told = ui->texts().size();
        if (*c.told)
            ui->answer(ResultOk);
        pasteCell(w, 1, QString::fromLatin1(c.code), QString::fromLatin1(c.text));
        EXPECT_EQ(ui->texts().mid(told).join(u'|').toStdString(), c.told);
        EXPECT_EQ(cell(w, 1, QString::fromLatin1(c.code)).toStdString(), c.kept);
    }
}

// Texts that are no number pasted into every figure column of the order,
// the receipt notice and both invoice grids: each is told "请输入数字!" and
// stays in its cell as pasted (a digits limit that would cut "1.2.3" does
// not drop it), and the line's other figures stay as they were. 保存 with
// the editor still open checks the cell again, and so does 增行 with the
// editor closed on the refused text; 保存 then tells the line and that the
// figure must be a number.
TEST_F(DbNegativeCells, AFigurePastedThatIsNoNumberIsRefusedAsPastedAndSavedAsNoNumber)
{
    // Two decimals of quantity and amount: "1.2.3" is more than they hold.
    setNumberPrecisions({{16, 2}, {16, 2}, {16, 4}});
    struct Figure {
        const char *code, *caption;
    };
    const struct {
        Sheet grid;
        int supplierField;
        const char *quantity, *price, *table;
        std::vector<Figure> figures;
    } grids[] = {
        {Sheet::Order, PoFieldSupplier, "005", "006", "Cg_OrderFormMain",
         {{"005", "数量"}, {"006", "含税单价"}, {"007", "价税合计"}}},
        {Sheet::ReceiptNotice, RnFieldSupplier, "006", "007", "Cg_PurReciptMain",
         {{"006", "数量"}, {"007", "单价"}, {"008", "金额"}}},
        {Sheet::OrdinaryInvoice, IvFieldSupplier, "005", "006", "Cg_InvoiceMain",
         {{"005", "数量"}, {"006", "单价"}, {"007", "金额"}}},
        {Sheet::VatInvoice, IvFieldSupplier, "006", "007", "Cg_InvoiceMain",
         {{"005", "税率"}, {"006", "数量"}, {"007", "单价"}, {"008", "金额"}, {"010", "价税合计"}}},
    };
    const char *const texts[] = {"1.2.3", "abc", "\u22123", "\uff15"};
    for (const auto &g : grids) {
        const QString table = QString::fromLatin1(g.table);
        for (const Figure &f : g.figures) {
            for (const char *text : texts) {
                SCOPED_TRACE(std::string(nameOf(g.grid)) + " " + f.code + " " + text);
                const QString code = QString::fromLatin1(f.code), pasted = QString::fromUtf8(text);
                DocumentWindow &w = opened(g.grid);
                w.setHeaderValue(g.supplierField, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
                typeCell(w, 1, QString::fromLatin1(g.quantity), QStringLiteral("4"));
                typeCell(w, 1, QString::fromLatin1(g.price), QStringLiteral("10.5"));
                const int row = w.entry->rowOfLine(1);
                QStringList before;
                for (int col = 0; col < w.WglrGrid->Cols(); ++col)
                    before << w.WglrGrid->TextMatrix(row, col);
                const qsizetype told = ui->texts().size();
                ui->answer(ResultOk);
                pasteCell(w, 1, code, pasted);
                ASSERT_EQ(ui->texts().size(), told + 1) << ui->texts().join(u'|').toStdString();
                EXPECT_EQ(ui->texts().last(), QStringLiteral("请输入数字!"));
                EXPECT_EQ(cell(w, 1, code), pasted);
                for (int col = 0; col < w.WglrGrid->Cols(); ++col) {
                    if (col != w.entry->colOf(code)) {
                        EXPECT_EQ(w.WglrGrid->TextMatrix(row, col), before[col]) << "column " << col;
                    }
                }

                const int stored = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
                ui->answer(ResultOk);
                w.runToolbarAction(QStringLiteral("bc"));
                EXPECT_EQ(ui->texts().last(), QStringLiteral("请输入数字!")) << "the open editor's cell checked again";
                ASSERT_TRUE(w.entry->editorVisible());
                QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
                ASSERT_FALSE(w.entry->editorVisible());
                // No row is added under the refused text.
                const int rows = w.WglrGrid->Rows();
                const qsizetype toldBefore = ui->texts().size();
                ui->answer(ResultOk);
                w.runToolbarAction(QStringLiteral("zh"));
                ASSERT_EQ(ui->texts().size(), toldBefore + 1);
                EXPECT_EQ(ui->texts().last(), QStringLiteral("请输入数字!"));
                EXPECT_EQ(w.WglrGrid->Rows(), rows);
                EXPECT_EQ(cell(w, 1, code), pasted);
                ASSERT_TRUE(w.entry->editorVisible());
                QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
                ui->answer(ResultOk);
                w.runToolbarAction(QStringLiteral("bc"));
                EXPECT_EQ(ui->texts().last(), QStringLiteral("(第 1 条单据分录)-%1必须为数字!").arg(QString::fromUtf8(f.caption)));
                EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
                EXPECT_EQ(cell(w, 1, code), pasted);
                EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), stored);
            }
        }
    }
}

// The save of every purchase document that refuses a repeated material
// compares each line with the lines above it: the later line is told, naming
// the first line above that holds the material, and the cursor goes to the
// later line's material cell.
TEST_F(DbNegativeCells, ARepeatedMaterialIsToldAtTheInvoicesLaterLineAndTheOthersUpperLine)
{
    const struct {
        Sheet grid;
        int supplierField;
        const char *quantity;
        bool laterLine; // the invoices tell the later line, the others the upper one
    } grids[] = {{Sheet::OrdinaryInvoice, IvFieldSupplier, "005", true},
                 {Sheet::VatInvoice, IvFieldSupplier, "006", true},
                 {Sheet::Order, PoFieldSupplier, "005", false},
                 {Sheet::ReceiptNotice, RnFieldSupplier, "006", false},
                 {Sheet::ReturnNotice, RtFieldSupplier, "006", false}};
    // The later line with the first line above it, and the upper line with its first twin below.
    const struct {
        QStringList materials;
        int later, earlier;
        int upper, twin;
    } cases[] = {
        {{QStringLiteral("P001"), QStringLiteral("P001")}, 2, 1, 1, 2},
        {{QStringLiteral("P001"), QStringLiteral("P001"), QStringLiteral("P001")}, 2, 1, 1, 2},
        {{QStringLiteral("P001"), QStringLiteral("P002"), QStringLiteral("P001")}, 3, 1, 1, 3},
        {{QStringLiteral("P002"), QStringLiteral("P001"), QStringLiteral("P001")}, 3, 2, 2, 3},
    };
    for (const auto &g : grids) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(nameOf(g.grid)) + " " + c.materials.join(u',').toStdString());
            DocumentWindow &w = opened(g.grid);
            w.setHeaderValue(g.supplierField, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
            typeCell(w, 1, QString::fromLatin1(g.quantity), QStringLiteral("4"));
            // Line 1 as typed, copied to every line and given its material.
            QStringList typed;
            for (int col = 0; col < w.WglrGrid->Cols(); ++col)
                typed << w.WglrGrid->TextMatrix(w.entry->rowOfLine(1), col);
            w.entry->clearRows();
            for (const QString &m : c.materials) {
                const int row = w.entry->appendLine();
                for (int col = 0; col < w.WglrGrid->Cols(); ++col)
                    w.WglrGrid->setTextMatrix(row, col, typed[col]);
                w.entry->setCell(row, u"001", m);
            }
            w.entry->PadGridRows();
            w.entry->UpdateAllTotals();
            const qsizetype told = ui->texts().size();
            ui->answer(ResultOk);
            w.runToolbarAction(QStringLiteral("bc"));
            ASSERT_GT(ui->texts().size(), told);
            const int line = g.laterLine ? c.later : c.upper;
            const int other = g.laterLine ? c.earlier : c.twin;
            EXPECT_EQ(ui->texts().last(),
                      QStringLiteral("(第 %1 条单据分录)-物料编码与第%2行分录物料编码重复!").arg(line).arg(other));
            EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
            EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(line));
            EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"001"));
        }
    }
}

// A cell's check sees the other lines by their material alone: a figure
// typed leaves every other line as it stands, and a material on a line far
// above still refuses the one typed.
TEST_F(DbNegativeCells, AFigureLeavesTheOtherLinesAndAMaterialOnAnyOtherLineRefusesTheOneTyped)
{
    const struct {
        Sheet grid;
        const char *quantity;
    } grids[] = {{Sheet::OrdinaryInvoice, "005"},
                 {Sheet::VatInvoice, "006"},
                 {Sheet::Order, "005"},
                 {Sheet::ReceiptNotice, "006"},
                 {Sheet::ReturnNotice, "006"}};
    for (const auto &g : grids) {
        SCOPED_TRACE(nameOf(g.grid));
        DocumentWindow &w = opened(g.grid);
        const QString quantity = QString::fromLatin1(g.quantity);
        const qsizetype told = ui->texts().size();
        typeCell(w, 1, quantity, QStringLiteral("4"));
        typeCell(w, 2, QStringLiteral("001"), QStringLiteral("P002"));
        typeCell(w, 2, quantity, QStringLiteral("3"));
        ASSERT_EQ(ui->texts().size(), told) << ui->texts().join(u'|').toStdString();
        EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
        EXPECT_EQ(cell(w, 1, quantity), QStringLiteral("4"));
        EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("P002"));
        EXPECT_EQ(cell(w, 2, quantity), QStringLiteral("3"));
        ui->answer(ResultOk);
        typeCell(w, 3, QStringLiteral("001"), QStringLiteral("P001"));
        ASSERT_EQ(ui->texts().size(), told + 1);
        EXPECT_EQ(ui->texts().last(), QStringLiteral("在这张单据中，此物料编码已存在!"));
    }
}
