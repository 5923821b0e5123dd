// The sales document grids whose cell checks refuse a figure that is no
// number as a whole: typed or pasted into a line, such a text is refused
// with the check's own message (a minus number before it with the column's
// message for a negative value) and stays in the cell with nothing else of
// the line moved; left there, the save tells the line and that the figure
// must be a number, and nothing is stored. The quotation and the order,
// whose line rules read the number a cell starts with, compute with it and
// refuse it at the save.
#include "sales/invoices/InvoiceFixture.h"
#include "sales/quotations/QuotationFixture.h"
#include "sales/returns/ReturnFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/Session.h"
#include "sales/deliveries/DeliveryWindow.h"
#include "sales/invoices/InvoiceWindow.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/quotations/QuotationWindow.h"
#include "sales/returns/ReturnWindow.h"

#include <functional>
#include <memory>

using namespace ly;

namespace {

// A text typed or pasted into line 1, what the window tells (nullptr:
// nothing), what the cell then holds (nullptr: what it held) and what 保存
// then tells with the text left in the cell (nullptr: not saved).
struct FigureCase {
    const char *code, *text;
    bool pasted;
    const char *told, *kept, *saved;
};

const char *const kTyped = "typed", *const kPasted = "pasted";

// Enters `c` into line 1 of `w` and checks the answer: a refused text moves
// no other cell of the line (a text taken moves what the line's arithmetic
// makes of it); then the save with the editor closed, which stores nothing
// (`stored` counts the document's headers).
void expectFigureAnswer(DocumentWindow &w, ScriptedResponder &ui, const FigureCase &c,
                        const std::function<int()> &stored)
{
    SCOPED_TRACE(std::string(c.code) + " " + (c.pasted ? kPasted : kTyped) + " " + c.text);
    const QString code = QString::fromLatin1(c.code), text = QString::fromLatin1(c.text);
    const int row = w.entry->rowOfLine(1);
    QStringList before;
    for (int col = 0; col < w.WglrGrid->Cols(); ++col)
        before << w.WglrGrid->TextMatrix(row, col);
    const qsizetype told = ui.texts().size();
    if (c.told)
        ui.answer(ResultOk);
    if (c.pasted)
        pasteCell(w, 1, code, text);
    else
        typeCell(w, 1, code, text);
    ASSERT_EQ(ui.texts().size(), told + (c.told ? 1 : 0)) << ui.texts().join(u'|').toStdString();
    if (c.told) {
        EXPECT_EQ(ui.texts().last().toStdString(), c.told);
    }
    EXPECT_EQ(cell(w, 1, code), c.kept ? QString::fromLatin1(c.kept) : before[w.entry->colOf(code)]);
    for (int col = 0; c.told && col < w.WglrGrid->Cols(); ++col) {
        if (col != w.entry->colOf(code)) {
            EXPECT_EQ(w.WglrGrid->TextMatrix(row, col), before[col]) << "column " << col;
        }
    }
    if (!c.saved)
        return;
    if (w.entry->editorVisible())
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
    const int documents = stored();
    ui.answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui.texts().last().toStdString(), c.saved);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 1, code), QString::fromLatin1(c.kept));
    EXPECT_EQ(stored(), documents);
}

// A session of 001 张经理 on 2024-04-15 with two decimals, over any of the
// sales fixtures.
template <class Fixture>
class FigureWindows : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        session_.env.DataConnect().open(this->params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 2}, {16, 2}});
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        window_.reset();
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        Fixture::TearDown();
    }

    // Each case on a window opened afresh by `open`.
    void run(const std::vector<FigureCase> &cases, const std::function<DocumentWindow &()> &open, const char *table)
    {
        for (const FigureCase &c : cases)
            expectFigureAnswer(open(), *this->ui, c, [this, table] { return this->count(QString::fromLatin1(table)); });
    }

    template <class Window, class Params>
    Window &shown(const Params &params)
    {
        window_.reset();
        auto w = std::make_unique<Window>();
        Window &ref = *w;
        showWithParams(ref, params);
        window_ = std::move(w);
        return ref;
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<DocumentWindow> window_;
    NumberPrecisions saved_;
};

} // namespace

using DbNoNumberDeliveryAndReturn = FigureWindows<ReturnDbTest>;

// The delivery (from an order of 10 at 11.70) and the return (of its
// delivery, 10 received): the letters a key filter drops as they are typed
// never reach the check, and a typed "abc" opens no editor.
TEST_F(DbNoNumberDeliveryAndReturn, AFigureThatIsNoNumberIsRefusedAsItStandsAndTheSaveStoresNothing)
{
    const long long order = auditedOrder({QStringLiteral("M001")});
    const std::vector<FigureCase> delivery{
        {"005", "12abc", true, "数据格式有误!", "12abc", "(第 1 条单据分录)-发货数量必须为数字!"},
        {"007", "1.2.3", true, "数据格式有误!", "1.2.3", "(第 1 条单据分录)-实收数量必须为数字!"},
        {"008", "abc", true, "数据格式有误!", "abc", "(第 1 条单据分录)-含税单价必须为数字!"},
        {"010", "-5abc", true, "总金额必须大于等于0!", "-5abc", "(第 1 条单据分录)-总金额必须为数字!"},
        {"011", "12abc", true, "数据格式有误!", "12abc", "(第 1 条单据分录)-无税金额必须为数字!"},
        {"015", "-5abc", true, "不含税单价必须大于等于0!", "-5abc", "(第 1 条单据分录)-不含税单价必须为数字!"},
        {"005", "abc", true, "数据格式有误!", "abc", "(第 1 条单据分录)-发货数量必须为数字!"},
        {"005", "12abc", false, nullptr, "12", nullptr},
        {"007", "abc", false, nullptr, nullptr, nullptr},
        {"008", "1.2.3", false, nullptr, "1.23", nullptr},
        {"010", "-5abc", false, "总金额必须大于等于0!", "-5", nullptr},
    };
    run(delivery, [&]() -> DocumentWindow & {
        auto &w = shown<Xs_C_ConsignBill>(DocumentOpen{});
        type(w, DlvOrder, orderCode(order), DlvSellType);
        EXPECT_EQ(w.entry->lineCount(), 1);
        return w;
    }, "Xs_ConsignBillMain");

    const long long source = auditedDelivery(auditedOrder({QStringLiteral("M002")}));
    const std::vector<FigureCase> returned{
        {"006", "1.2.3", true, "数据格式有误!", "1.2.3", "(第 1 条单据分录)-退货数量必须为数字!"},
        {"006", "-5abc", true, "退货数量必须大于等于0!", "-5abc", "(第 1 条单据分录)-退货数量必须为数字!"},
        // Over the 10 received: the bound is told before the text's form.
        {"006", "12abc", true, "退货数量必须小于等于实收数量!", "12abc", "(第 1 条单据分录)-退货数量必须为数字!"},
        {"007", "abc", true, "数据格式有误!", "abc", "(第 1 条单据分录)-含税单价必须为数字!"},
        {"009", "12abc", true, "数据格式有误!", "12abc", "(第 1 条单据分录)-总金额必须为数字!"},
        {"010", "-5abc", true, "无税金额必须大于等于0!", "-5abc", "(第 1 条单据分录)-无税金额必须为数字!"},
        {"013", "1.2.3", true, "数据格式有误!", "1.2.3", "(第 1 条单据分录)-不含税单价必须为数字!"},
        {"006", "abc", true, "数据格式有误!", "abc", "(第 1 条单据分录)-退货数量必须为数字!"},
        {"006", "2abc", false, nullptr, "2", nullptr},
        {"009", "-5abc", false, "总金额必须大于等于0!", "-5", nullptr},
    };
    run(returned, [&]() -> DocumentWindow & {
        auto &w = shown<Xs_Q_QuitWare>(DocumentOpen{});
        type(w, RetSource, deliveryCode(source), RetSellType);
        EXPECT_EQ(w.entry->lineCount(), 1);
        return w;
    }, "Xs_ConsignBillMain");
}

class DbNoNumberQuotationAndOrder : public FigureWindows<QuotationDbTest> {
protected:
    void SetUp() override
    {
        FigureWindows<QuotationDbTest>::SetUp();
        conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES ('1', '销售部', 1)"));
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('002', '李丽', '1')"));
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '002', DeptCode = '1' WHERE CusCode = 'C001'"));
    }
    // A new document of C001 whose line 1 holds M001: quantity 1 at 1.14 with
    // tax (its reference price of 8 in US dollars at 7).
    template <class Window, class Params>
    DocumentWindow &opened(int customerField, int nextField)
    {
        Window &w = shown<Window>(Params{});
        type(w, customerField, QStringLiteral("C001"), nextField);
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
        EXPECT_EQ(cell(w, 1, QStringLiteral("006")), QStringLiteral("1.14"));
        return w;
    }
};

// Their line rules read the number a cell starts with and have no refusal
// for the rest: the text stands and the line computes with that number;
// the save refuses it at its line rather than store that number. "abc"
// reads as 0 and is blanked as a zero, which the quantity's required rule
// then refuses.
TEST_F(DbNoNumberQuotationAndOrder, AFigureThatIsNoNumberIsComputedWithItsLeadingNumberAndRefusedAtTheSave)
{
    const std::vector<FigureCase> cases{
        {"006", "1.2.3", true, nullptr, "1.2.3", "(第 1 条单据分录)-含税单价必须为数字!"},
        {"009", "-5abc", true, nullptr, "-5abc", "(第 1 条单据分录)-价税合计必须为数字!"},
        // Read as 0, which the column shows as an empty cell.
        {"010", "abc", true, nullptr, "", nullptr},
        {"005", "abc", true, nullptr, "", "数量不能为零!"},
        {"005", "12abc", false, nullptr, "12", nullptr},
        {"005", "12abc", true, nullptr, "12abc", "(第 1 条单据分录)-数量必须为数字!"},
    };
    run(cases, [&]() -> DocumentWindow & {
        return opened<Xs_Q_Quotation, QuotationOpen>(QFieldCustomer, QFieldSellType);
    }, "XS_QuotationMain");
    EXPECT_EQ(cell(*window_, 1, QStringLiteral("009")), QStringLiteral("13.68")); // 12 x 1.14

    run(cases, [&]() -> DocumentWindow & {
        return opened<Xs_O_OrderBill, SalesOrderOpen>(FieldCustomer, FieldSellType);
    }, "XS_OrderBillMain");
}

using DbNoNumberInvoices = FigureWindows<InvoiceDbTest>;

// The four sales invoices, each on a line typed by hand (M001, quantity 3
// at 10 with tax): the special ones word a negative value with two blanks,
// the red ordinary one takes a bare minus as below zero.
TEST_F(DbNoNumberInvoices, AFigureThatIsNoNumberIsRefusedAsItStandsAndTheSaveStoresNothing)
{
    struct Kind {
        const char *name;
        std::function<std::unique_ptr<DocumentWindow>()> make;
        int customerField;
        const char *material, *quantity, *taxPrice;
        std::vector<FigureCase> cases;
    };
    const auto line = [](const char *caption) {
        return "(第 1 条单据分录)-" + std::string(caption) + "必须为数字!";
    };
    const std::string taxPrice = line("含税单价"), whole = line("价税合计"), net = line("无税金额"),
                      price = line("无税单价");
    const std::vector<Kind> kinds{
        {"ordinary", [] { return std::make_unique<Xs_I_InvoiceBill>(); }, 2, "001", "005", "006",
         {{"006", "12abc", true, "数据格式有误!", "12abc", taxPrice.c_str()},
          {"007", "1.2.3", true, "数据格式有误!", "1.2.3", whole.c_str()},
          {"010", "abc", true, "数据格式有误!", "abc", net.c_str()},
          {"012", "-5abc", true, "不含税单价必须大于等于0!", "-5abc", price.c_str()},
          {"006", "12abc", false, nullptr, "12", nullptr},
          {"007", "-5abc", false, "总金额必须大于等于0!", "-5", nullptr}}},
        {"red ordinary", [] { return std::make_unique<Xs_I_RedInvoice>(); }, 2, "001", "005", "006",
         {{"006", "-5abc", true, "含税单价必须大于等于0!", "-5abc", taxPrice.c_str()},
          {"007", "12abc", true, "数据格式有误!", "12abc", whole.c_str()},
          {"010", "1.2.3", true, "数据格式有误!", "1.2.3", net.c_str()},
          {"012", "abc", true, "数据格式有误!", "abc", price.c_str()}}},
        {"special", [] { return std::make_unique<Xs_I_UseInvoice>(); }, 3, "013", "004", "011",
         {{"005", "abc", true, "数据格式有误!", "abc", price.c_str()},
          {"006", "12abc", true, "数据格式有误!", "12abc", net.c_str()},
          {"006", "-5abc", true, "无税金额必须大于等于0  ", "-5abc", net.c_str()},
          {"009", "1.2.3", true, "数据格式有误!", "1.2.3", whole.c_str()},
          {"011", "12abc", true, "数据格式有误!", "12abc", taxPrice.c_str()},
          {"009", "-5abc", false, "总金额必须大于等于0  ", "-5", nullptr}}},
        {"red special", [] { return std::make_unique<Xs_I_UseRedInvoice>(); }, 3, "013", "004", "011",
         {{"005", "1.2.3", true, "数据格式有误!", "1.2.3", price.c_str()},
          {"006", "abc", true, "数据格式有误!", "abc", net.c_str()},
          {"009", "-5abc", true, "总金额必须大于等于0  ", "-5abc", whole.c_str()},
          {"011", "12abc", true, "数据格式有误!", "12abc", taxPrice.c_str()}}},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        run(k.cases, [&]() -> DocumentWindow & {
            window_ = k.make();
            DocumentWindow &w = *window_;
            showWithParams(w, DocumentOpen{});
            w.setHeaderValue(k.customerField, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
            typeCell(w, 1, QString::fromLatin1(k.material), QStringLiteral("M001"));
            typeCell(w, 1, QString::fromLatin1(k.quantity), QStringLiteral("3"));
            typeCell(w, 1, QString::fromLatin1(k.taxPrice), QStringLiteral("10"));
            EXPECT_EQ(cell(w, 1, QString::fromLatin1(k.taxPrice)), QStringLiteral("10"));
            return w;
        }, "Xs_InvoiceBillMain");
    }
}
