#include "sales/quotations/QuotationFixture.h"
#include "sales/DocumentWindowDriving.h"
#include "support/DocumentLayoutCheck.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "sales/contracts/ContractList.h"
#include "sales/contracts/ContractTypeWindow.h"
#include "sales/contracts/ContractWindow.h"
#include "sales/quotations/QuotationActions.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

// The program's own document printer while it lives.
struct InstalledPrintService {
    DocumentPrintService service;
    InstalledPrintService() { DocumentPrinting::install(&service); }
    ~InstalledPrintService() { DocumentPrinting::install(nullptr); }
};

// The text of a laid-out document as poppler reads it back from its PDF.
QString pdfText(const PageDocument &doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("合同.pdf"));
    if (!writePdf(doc, pdf, 1, doc.pageCount()))
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The contract window on the quotation fixture (RMB standard at 1, USD at 7
// "0"), logged in as 001 张经理 (management) on 2024-04-15; customer C001 has
// salesperson 002 李丽 of department 1.
class DbContractWindow : public QuotationDbTest {
protected:
    void SetUp() override
    {
        QuotationDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 2}, {16, 2}});
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        scope_ = std::make_unique<SessionScope>(session_);
        conn().execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET StandardFlag = 1 WHERE i_id = 1"));
        conn().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName, XsFlag) VALUES ('1', '销售部', 1)"));
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('002', '李丽', '1')"));
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '002', DeptCode = '1', DesAddress = '深圳福田' "
                                      "WHERE CusCode = 'C001'"));
        registerContractWindows(registry_);
        registerContractListWindows(registry_);
        registerContractTypeWindow(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        window_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        QuotationDbTest::TearDown();
    }
    Xs_C_Contract &open(const DocumentOpen &how = {}) { return showNewWindow(window_, how); }
    QString contractColumn(long long id, const QString &column)
    {
        return value(QStringLiteral("SELECT %1 FROM XS_ContractMain WHERE ContractMainId = ?").arg(column), {id})
            .toString()
            .trimmed();
    }
    QStringList wares(const Xs_C_Contract &w)
    {
        QStringList out;
        for (int n = 1; n <= w.entry->lineCount(); ++n)
            out << cell(w, n, QStringLiteral("001"));
        return out;
    }
    // A new contract of C001 with the given lines typed, saved.
    long long enterAndSave(Xs_C_Contract &w, const QStringList &materials)
    {
        type(w, CFieldCustomer, QStringLiteral("C001"), CFieldSellType);
        type(w, CFieldSellType, QStringLiteral("01"), CFieldDepartment);
        int n = 0;
        for (const QString &m : materials)
            typeCell(w, ++n, QStringLiteral("001"), m);
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << str(ui->texts());
        return w.billId();
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<Xs_C_Contract> window_;
    NumberPrecisions saved_;
};

// A contract from the desktop's opening: a new one with the maker, the
// business date, a previewed number and the standard currency with its rate
// (which is not typed); the currency brings its rate and flag; a due date
// before the contract date is refused at the field; then it is saved,
// audited, closed and reopened, each button following the state, and the
// window hands back that it changed something.
TEST_F(DbContractWindow, AContractIsEnteredSavedAuditedClosedAndReopened)
{
    Xs_C_Contract &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("合同编制"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(CFieldCode).startsWith(u"XHT")) << w.headerText(CFieldCode).toStdString();
    EXPECT_EQ(w.headerText(CFieldDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(CFieldMaker), QStringLiteral("张经理"));
    EXPECT_EQ(std::pair(w.headerText(CFieldExchangeRate), w.headerTag(CFieldExchangeRate)),
              std::pair(QStringLiteral("1"), QStringLiteral("0")));
    EXPECT_FALSE(w.LrText(CFieldExchangeRate)->isEnabled());
    for (const char *key : {"shsh", "shqs", "dk", "gb", "xz"})
        EXPECT_FALSE(w.button(QString::fromLatin1(key))->isEnabled()) << key;

    type(w, CFieldCurrency, QStringLiteral("USD"), CFieldType);
    EXPECT_EQ(std::pair(w.headerText(CFieldExchangeRate), w.headerTag(CFieldExchangeRate)),
              std::pair(QStringLiteral("7"), QStringLiteral("0")));

    ui->answer(ResultOk);
    type(w, CFieldFinishDate, QStringLiteral("2024-4-14"), CFieldRemark);
    EXPECT_EQ(str(ui->texts()), "合同到期日不能小于合同日期!");
    EXPECT_EQ(w.headerText(CFieldFinishDate), QStringLiteral("2024-04-14"));
    EXPECT_EQ(QApplication::focusWidget(), w.LrText(CFieldFinishDate));
    type(w, CFieldFinishDate, QStringLiteral("2024-04-15"), CFieldRemark); // the same day is accepted
    EXPECT_EQ(ui->texts().size(), 1);

    const long long id = enterAndSave(w, {QStringLiteral("M001"), QStringLiteral("M002")});
    ASSERT_NE(id, 0);
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕!")));
    EXPECT_EQ(contractColumn(id, QStringLiteral("FinishDate")).left(10), QStringLiteral("2024-04-15"));
    EXPECT_EQ(contractColumn(id, QStringLiteral("ForeignCurrCode")), QStringLiteral("USD"));
    EXPECT_EQ(count(QStringLiteral("XS_ContractSub"), QStringLiteral("ContractMainId = ?"), {id}), 2);
    EXPECT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("gb"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("shqs"))->isEnabled());

    struct Step {
        const char *key;
        const char *checker, *closer;
        const char *enabled, *disabled;
    } steps[] = {
        {"shsh", "张经理", "", "shqs,gb", "shsh,dk"},
        {"gb", "张经理", "张经理", "dk,shqs", "gb"},
        {"dk", "张经理", "", "gb", "dk"},
        {"shqs", "", "", "shsh,gb", "shqs"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.key);
        ui->answer(ResultOk, 2);
        w.runToolbarAction(QString::fromLatin1(s.key));
        EXPECT_EQ(contractColumn(id, QStringLiteral("Checker")), QString::fromUtf8(s.checker)) << str(ui->texts());
        EXPECT_EQ(contractColumn(id, QStringLiteral("Closer")), QString::fromUtf8(s.closer));
        EXPECT_EQ(w.headerText(CFieldChecker), QString::fromUtf8(s.checker));
        EXPECT_EQ(w.headerText(CFieldCloser), QString::fromUtf8(s.closer));
        for (const QString &k : QString::fromLatin1(s.enabled).split(u','))
            EXPECT_TRUE(w.button(k)->isEnabled()) << k.toStdString();
        for (const QString &k : QString::fromLatin1(s.disabled).split(u','))
            EXPECT_FALSE(w.button(k)->isEnabled()) << k.toStdString();
    }
    // Reopened: no close date is left behind.
    EXPECT_TRUE(value(QStringLiteral("SELECT CloseDate FROM XS_ContractMain WHERE ContractMainId = ?"), {id}).isNull());
    EXPECT_TRUE(w.windowResult().changed);
}

// A rate that cannot divide is told where it is mended: at the currency
// while the rate follows it, at the rate once typed in an edited contract,
// and once only when the save finds it (the focus then on the currency
// while the rate is closed). A contract another user removed is
// told on delete, and the window still hands back a change.
TEST_F(DbContractWindow, AnUnusableRateIsToldAtItsFieldAndAGoneContractStillCountsAsChanged)
{
    conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("ZZZ")},
                                                            {QStringLiteral("ForeignCurrName"), QStringLiteral("无汇率币")},
                                                            {QStringLiteral("AccRate"), 0},
                                                            {QStringLiteral("ConvertFlag"), 0},
                                                            {QStringLiteral("i_id"), 3}});
    Xs_C_Contract &w = open();
    ui->answer(ResultOk);
    type(w, CFieldCurrency, QStringLiteral("ZZZ"), CFieldType);
    EXPECT_EQ(str(ui->texts()), "汇率必须大于零!");

    type(w, CFieldCustomer, QStringLiteral("C001"), CFieldSellType);
    type(w, CFieldSellType, QStringLiteral("01"), CFieldDepartment);
    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(str(ui->texts()), "汇率不能为零!"); // the layout's own words for field 8
    EXPECT_EQ(QApplication::focusWidget(), w.LrText(CFieldCurrency));

    ui->answer(ResultOk, 2);
    type(w, CFieldCurrency, QStringLiteral("USD"), CFieldType);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << str(ui->texts());
    const long long id = w.billId();
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    ASSERT_TRUE(w.LrText(CFieldExchangeRate)->isEnabled());
    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    ui->answer(ResultOk);
    type(w, CFieldExchangeRate, QStringLiteral("0"), CFieldType);
    EXPECT_EQ(str(ui->texts()), "汇率必须大于零!");
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("fq"));

    auto second = openSecond();
    second->execute(QStringLiteral("DELETE FROM XS_ContractSub WHERE ContractMainId = ?"), {id});
    second->execute(QStringLiteral("DELETE FROM XS_ContractMain WHERE ContractMainId = ?"), {id});
    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_TRUE(w.windowResult().changed);
}

// A quotation number fills the contract: its header terms, its customer
// (then locked) with the customer's defaults, and its lines in place of
// every line typed or filled before. A quotation that is closed or not
// audited is told: a new contract starts afresh, an edited one keeps
// everything but the number.
TEST_F(DbContractWindow, AQuotationNumberFillsTheContract)
{
    QuotationDraft q = quotation({QStringLiteral("M003")});
    const long long one = saveQuotation(q);
    const long long two = saveQuotation({QStringLiteral("M002")});
    const long long unaudited = saveQuotation({QStringLiteral("M001")});
    for (long long id : {one, two})
        ASSERT_TRUE(QuotationActions(conn(), context()).audit(id));
    const QString number1 = header(one, QStringLiteral("QuotationCode"));
    const QString number2 = header(two, QStringLiteral("QuotationCode"));
    const QString numberU = header(unaudited, QStringLiteral("QuotationCode"));

    Xs_C_Contract &w = open();
    const QString contractNumber = w.headerText(CFieldCode);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M002"));
    type(w, CFieldQuotation, number1, CFieldBuyerSigner);
    EXPECT_TRUE(ui->texts().isEmpty()) << str(ui->texts());
    EXPECT_EQ(str(wares(w)), "M003");
    EXPECT_EQ(w.headerText(CFieldCode), contractNumber);
    EXPECT_EQ(w.headerTag(CFieldQuotation), QString::number(one));
    EXPECT_EQ(w.headerTag(CFieldCustomer), QStringLiteral("C001"));
    EXPECT_FALSE(w.LrText(CFieldCustomer)->isEnabled());
    EXPECT_EQ(w.headerTag(CFieldSalesperson), QStringLiteral("002"));
    EXPECT_EQ(w.headerText(CFieldConsignAddress), QStringLiteral("深圳福田"));
    EXPECT_EQ(std::pair(w.headerText(CFieldCurrency), w.headerTag(CFieldExchangeRate)),
              std::pair(QStringLiteral("美元"), QStringLiteral("0")));

    // A second quotation leaves nothing of the first.
    type(w, CFieldQuotation, number2, CFieldBuyerSigner);
    EXPECT_EQ(str(wares(w)), "M002");

    // Refused while new: a fresh contract.
    ui->answer(ResultOk);
    type(w, CFieldQuotation, numberU, CFieldBuyerSigner);
    EXPECT_EQ(str(ui->texts()), "此报价单已经被关闭或未被审核!");
    EXPECT_EQ(w.entry->lineCount(), 0);
    EXPECT_TRUE(w.headerText(CFieldCustomer).isEmpty());
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));

    // Refused while edited: the contract stays, the number goes.
    type(w, CFieldQuotation, number1, CFieldBuyerSigner);
    type(w, CFieldSellType, QStringLiteral("01"), CFieldDepartment);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << str(ui->texts());
    const long long id = w.billId();
    EXPECT_EQ(contractColumn(id, QStringLiteral("QuotationMainID")), QString::number(one));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    ui.reset();
    ui = std::make_unique<ScriptedResponder>();
    ui->answer(ResultOk);
    type(w, CFieldQuotation, QStringLiteral("NONE-1"), CFieldBuyerSigner);
    EXPECT_EQ(str(ui->texts()), "此报价单号不存在!");
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(str(wares(w)), "M003");
    EXPECT_EQ(w.headerTag(CFieldCustomer), QStringLiteral("C001"));
    EXPECT_TRUE(w.headerText(CFieldQuotation).isEmpty());
    EXPECT_TRUE(w.headerTag(CFieldQuotation).isEmpty());
}

// From the list: the contract of the row in browse, its navigation set the
// list's contracts; the desktop's three entries open the list and its
// dialog, a new contract and the contract types.
TEST_F(DbContractWindow, TheDesktopOpensTheListAndTheListOpensTheContract)
{
    Xs_C_Contract &n = open();
    const long long a = enterAndSave(n, {QStringLiteral("M001")});
    Xs_C_Contract &m = open();
    const long long b = enterAndSave(m, {QStringLiteral("M002"), QStringLiteral("M003")});
    window_.reset();

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Xs_C_ContractQuery &>(d);
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_C_ContractList")), DispatchOutcome::Done);
    auto *list = registry_.existing<Xs_C_ContractList>(QStringLiteral("Xs_C_ContractList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->Timer1->isActive(); }));
    ASSERT_EQ(list->CxbbGrid->Rows() - list->CxbbGrid->FixedRows(), 3);

    ui->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<Xs_C_Contract &>(d);
        EXPECT_EQ(w.billId(), b);
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
        EXPECT_EQ(w.navigationSet(), (QVector<qint64>{a, b}));
        EXPECT_EQ(str(wares(w)), "M002,M003");
        w.runToolbarAction(QStringLiteral("prev"));
        EXPECT_EQ(str(wares(w)), "M001");
        w.runToolbarAction(QStringLiteral("fh"));
        return d.result();
    });
    list->CxbbGrid->setRow(list->CxbbGrid->FindRow(QString::number(b), -1, 0));
    list->action(QStringLiteral("Bill"))->trigger();
    EXPECT_EQ(ui->dialogs().size(), 2);
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The contract window from the desktop is a new contract.
    ui->onDialog([this](QDialog &d) {
        auto &w = dynamic_cast<Xs_C_Contract &>(d);
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("fh"));
        return d.result();
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_C_Contract")), DispatchOutcome::Done);
    ui->onDialog([](QDialog &d) {
        EXPECT_NE(dynamic_cast<Xs_B_ContractType *>(&d), nullptr);
        return d.result();
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Xs_B_ContractType")), DispatchOutcome::Done);
    EXPECT_EQ(ui->dialogs().size(), 4);
}

TEST_F(DbContractWindow, TheLinesStandBelowTheHeader) { expectLinesBelowHeader(open()); }

// The preview lays out the contract's print layout: its title, header
// fields and lines with their subtotal; 打印 asks first.
TEST_F(DbContractWindow, PreviewCarriesTheContractsHeaderAndLines)
{
    InstalledPrintService printing;
    test::RecordingPrinters printers;
    Xs_C_Contract &w = open();
    ASSERT_NE(enterAndSave(w, {QStringLiteral("M001"), QStringLiteral("M002")}), 0);
    PageDocument previewed;
    ui->onDialog([&](QDialog &dlg) {
        previewed = dynamic_cast<DY_Tybbyldy &>(dlg).document();
        return int(QDialog::Rejected);
    });
    const int told = int(ui->texts().size());
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(ui->texts().size(), told) << str(ui->texts());
    ASSERT_EQ(previewed.pageCount(), 1);
    const QString text = pdfText(previewed);
    for (const QString &t : {QStringLiteral("销售合同"), QStringLiteral("合同号:"), w.headerText(CFieldCode),
                             QStringLiteral("客户:"), QStringLiteral("深圳华强电子"), QStringLiteral("货物编码"),
                             QStringLiteral("M001"), QStringLiteral("NE555DR"), QStringLiteral("价税合计")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据!"));
    EXPECT_TRUE(printers.jobs.isEmpty());
}
