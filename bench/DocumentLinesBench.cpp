// What a warehouse document costs as its lines grow, through its real
// windows offscreen and its stores: a stored sales issue and purchase receipt
// of 50 and of 1,000 lines opened in their windows, a new one filled from a
// delivery (a notice) of as many lines, a quantity written into a line of
// the stored issue (the cell's check alone, which asks the save's stock
// judgement), the same typed into either kind's grid and left (editor, check
// and totals), as into a stored delivery's and purchase order's, and a
// one-line change saved through the store from the lines as loaded. Each
// figure pairs the 1,000-line document with the 50-line one:
//
//   ratio sales-issue keystroke <engine>: 1000/50 = X (target <= 2)
//   ratio <kind> keystroke-in-grid <engine>: 1000/50 = X (target <= 2)
//   ratio <kind> save-one-line <engine>: 1000/50 = X (target <= 3)
//   ratio <kind> open statements <engine>: 1000/50 = X (target <= 1)
//   ratio <kind> fill statements <engine>: 1000/50 = X (target <= 1)
//   ratio <kind> fill <engine>: 1000/50 = X (target <= 25)
//
// and the opening's seconds beside them ("compare ..."), which the grid's
// cells make grow with the lines shown.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "StockBenchSupport.h"

#include "core/AccountOptions.h"
#include "core/DocumentOpen.h"
#include "core/MessageSeam.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "purchasing/orders/PurchaseOrderWindow.h"
#include "sales/deliveries/DeliveryWindow.h"
#include "templates/DocumentEntryGrid.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/stock-in/StockInStore.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "widgets/EntryField.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

namespace bench = ly::bench;

constexpr int kFew = 50;
constexpr int kMany = 1000;
const QDate kDate(2026, 12, 17);
const QString kWarehouse = QStringLiteral("01");
constexpr long long kStock = 900000000; // the receipt that brought the stock in

QString material(int n) { return bench::stockMaterial(n); }

// Where the documents of each size stand.
struct Documents {
    long long issue = 0, receipt = 0;       // stored, as many lines as the size
    QString delivery, notice;               // audited and open, for the fills
    long long openDelivery = 0, order = 0;  // stored and not audited, for the keystrokes
};

std::map<int, Documents> &documentsOn(ly::Engine e)
{
    static std::map<ly::Engine, std::map<int, Documents>> docs;
    return docs[e];
}

void require(const ly::BillOutcome &o, const char *what)
{
    if (!o)
        throw std::runtime_error(std::string(what) + ": " + o.message.toStdString());
}

// A delivery (a notice) of the first `lines` materials, 1,000 each, audited
// by `checker` ("" for one not audited).
long long auditedDelivery(ly::Connection &c, long long id, int lines,
                          const QString &checker = QStringLiteral("张经理"))
{
    c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                {{QStringLiteral("ConsignBillMainID"), id}, {QStringLiteral("ConsignCode"), QStringLiteral("FH%1").arg(id)},
                 {QStringLiteral("ConsignDate"), kDate}, {QStringLiteral("BillType"), 0},
                 {QStringLiteral("cusCode"), QStringLiteral("C1")}, {QStringLiteral("storagecode"), kWarehouse},
                 {QStringLiteral("Checker"), checker}});
    QVariantList rows;
    for (int n = 1; n <= lines; ++n)
        rows << id << n << material(n) << 1000;
    ly::executeRows(c, QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID, wareCode, "
                                      "quantity) VALUES "),
                    QStringLiteral("(?, ?, ?, ?)"), 4, rows);
    return id;
}

// A purchase order of the first `lines` materials, 1,000 each, not audited.
long long openOrder(ly::Connection &c, long long id, int lines)
{
    c.insertRow(QStringLiteral("Cg_OrderFormMain"),
                {{QStringLiteral("OrderFormMainID"), id}, {QStringLiteral("OrderFormNum"), QStringLiteral("PO%1").arg(id)},
                 {QStringLiteral("OrderFormDate"), kDate}, {QStringLiteral("SupplierCode"), QStringLiteral("S1")}});
    QVariantList rows;
    for (int n = 1; n <= lines; ++n)
        rows << id << n << material(n) << 1000;
    ly::executeRows(c, QStringLiteral("INSERT INTO Cg_OrderFormSub (OrderFormMainID, OrderFormSubID, MNumber, Quantity) "
                                      "VALUES "),
                    QStringLiteral("(?, ?, ?, ?)"), 4, rows);
    return id;
}

long long auditedNotice(ly::Connection &c, long long id, int lines)
{
    c.insertRow(QStringLiteral("Cg_PurReciptMain"),
                {{QStringLiteral("PurReciptMainID"), id}, {QStringLiteral("PurReciptNum"), QStringLiteral("SL%1").arg(id)},
                 {QStringLiteral("PurReciptDate"), kDate}, {QStringLiteral("BillCode"), ly::kReceiptNoticeCode},
                 {QStringLiteral("SupplierCode"), QStringLiteral("S1")}, {QStringLiteral("WhCode"), kWarehouse},
                 {QStringLiteral("Checker"), QStringLiteral("李采购")}});
    QVariantList rows;
    for (int n = 1; n <= lines; ++n)
        rows << id << n << material(n) << 1000;
    ly::executeRows(c, QStringLiteral("INSERT INTO Cg_PurReciptSub (PurReciptMainID, PurReciptSubID, MNumber, Quantity) "
                                      "VALUES "),
                    QStringLiteral("(?, ?, ?, ?)"), 4, rows);
    return id;
}

// 1,000 materials sold and bought with a million each on hand in warehouse
// 01, customer C1 and supplier S1; of each size a stored issue (of 10 a line
// from its delivery) and receipt (of 10 a line from its notice), and a
// delivery and a notice left open for the fills.
void fill(ly::Session &s)
{
    ly::registerWarehouseProcedures();
    ly::Connection &c = s.DataConnect();
    s.ctx.Str_OperatorCode = QStringLiteral("001");
    s.ctx.Str_OperatorName = QStringLiteral("张仓管");
    s.ctx.Dat_BusinessDate = kDate;
    s.params.StockOptions[ly::KF_Batch] = 1;
    s.params.Int_QuantityDecimals = 2;
    s.params.Int_PriceDecimals = 2;
    s.params.Int_AmountDecimals = 2;
    bench::startStockAccountSet(c, QStringLiteral("成品库"));
    c.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C1")},
                                                {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    {
        ly::Transaction t(c);
        for (int n = 1; n <= kMany; ++n)
            c.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), material(n)}, {QStringLiteral("MName"), QStringLiteral("PART%1").arg(n)},
                         {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1},
                         {QStringLiteral("SaleInvCon1"), 1}, {QStringLiteral("SaleInvCon2"), 1},
                         {QStringLiteral("PurInvCon1"), 1}, {QStringLiteral("PurInvCon2"), 1}});
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), kStock},
                                                     {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                     {QStringLiteral("BillNum"), QStringLiteral("R0")},
                                                     {QStringLiteral("BillDate"), kDate},
                                                     {QStringLiteral("InOutFlag"), 1},
                                                     {QStringLiteral("WhCode"), kWarehouse}});
        QVariantList lines;
        QVector<ly::StockLine> posted;
        for (int n = 1; n <= kMany; ++n) {
            lines << kStock << n << material(n) << 1000000;
            posted.append(ly::StockLine{n, material(n), QString(), QString(), ly::Decimal(1000000), 0});
        }
        ly::executeRows(c, QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, FactReceiptQuan) "
                                          "VALUES "),
                        QStringLiteral("(?, ?, ?, ?)"), 4, lines);
        ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(kStock, kWarehouse, 0, posted);
        t.commit();
    }
    std::map<int, Documents> &docs = documentsOn(c.engine());
    long long next = 800000000;
    for (const int lines : {kFew, kMany}) {
        Documents &d = docs[lines];
        {
            ly::SellOutStore store(c, bench::stockOperator());
            ly::SellOutDraft issue;
            issue.warehouse = kWarehouse;
            issue.customer = QStringLiteral("C1");
            issue.date = kDate;
            issue.quantityDecimals = 2;
            require(store.fillFromSource(auditedDelivery(c, ++next, lines), issue), "the issue's fill");
            for (ly::SellOutLine &l : issue.lines) {
                l.quantity = ly::Decimal(10);
                l.price = ly::Decimal(3);
                l.money = ly::Decimal(30);
            }
            require(store.save(issue), "the issue's save");
            d.issue = issue.id;
            d.delivery = QStringLiteral("FH%1").arg(auditedDelivery(c, ++next, lines));
            d.openDelivery = auditedDelivery(c, ++next, lines, QString());
            d.order = openOrder(c, ++next, lines);
        }
        {
            ly::StockInStore store(c, bench::stockOperator());
            ly::StockInDraft receipt;
            receipt.warehouse = kWarehouse;
            receipt.supplier = QStringLiteral("S1");
            receipt.date = kDate;
            receipt.quantityDecimals = 2;
            require(store.fillFromNotice(auditedNotice(c, ++next, lines), receipt), "the receipt's fill");
            for (ly::StockInLine &l : receipt.lines) {
                l.quantity = ly::Decimal(10);
                l.price = ly::Decimal(3);
                l.money = ly::Decimal(30);
            }
            require(store.save(receipt), "the receipt's save");
            d.receipt = receipt.id;
            d.notice = QStringLiteral("SL%1").arg(auditedNotice(c, ++next, lines));
        }
    }
    if (c.engine() == ly::Engine::PostgreSQL)
        c.executeDirect(QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &linesSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("documentlinesbench"), "document lines", fill);
    return sets;
}

bench::Times &linesTimes()
{
    static bench::Times times;
    return times;
}

// The opening's and the fill's seconds, by "<kind> <action> <engine>".
std::map<std::string, bench::Pairs> &shownTimes()
{
    static std::map<std::string, bench::Pairs> times;
    return times;
}

// Statements at 50 and at 1,000 lines, by "<kind> <action> <engine>".
std::map<std::string, std::pair<unsigned long long, unsigned long long>> &linesStatements()
{
    static std::map<std::string, std::pair<unsigned long long, unsigned long long>> counts;
    return counts;
}

const char *const kKinds[] = {"sales-issue", "purchase-receipt"};
// The kinds measured by their keystroke alone.
const char *const kKeystrokeKinds[] = {"delivery", "purchase-order"};

void printLinesRatios()
{
    for (const char *kind : kKeystrokeKinds)
        for (const bench::EngineName &e : bench::kEngines)
            if (const auto t = shownTimes().find(std::string(kind) + " keystroke-in-grid " + e.name);
                t != shownTimes().end())
                bench::printRatioLine(t->first, "1000/50", "2", t->second);
    for (const char *kind : kKinds) {
        const std::string k(kind);
        if (k == "sales-issue")
            bench::printRatio(linesTimes(), k + " keystroke", "1000", "50", 2);
        for (const bench::EngineName &e : bench::kEngines)
            if (const auto t = shownTimes().find(k + " keystroke-in-grid " + e.name); t != shownTimes().end())
                bench::printRatioLine(t->first, "1000/50", "2", t->second);
        bench::printRatio(linesTimes(), k + " save-one-line", "1000", "50", 3);
        for (const char *action : {"open", "fill"}) {
            for (const bench::EngineName &e : bench::kEngines) {
                const std::string label = k + ' ' + action + ' ' + e.name;
                const auto found = linesStatements().find(label);
                if (found == linesStatements().end())
                    continue;
                const auto [few, many] = found->second;
                std::printf("ratio %s %s statements %s: 1000/50 = %.2f (target <= 1) [%llu / %llu statements]\n", kind,
                            action, e.name, few ? double(many) / double(few) : 0.0, many, few);
                const auto times = shownTimes().find(label);
                if (times == shownTimes().end())
                    continue;
                // The fill's seconds grow with the lines it copies and shows,
                // and no faster: 20 times the lines, at most 25 times the time.
                if (std::string(action) == "fill")
                    bench::printRatioLine(label, "1000/50", "25", times->second);
                else
                    bench::printCompareLine(label, "1000/50", times->second);
            }
        }
    }
    std::fflush(stdout);
    linesSets().close();
}

// Every message answered OK and kept: a benchmark that meets one fails.
class Answering : public ly::MessageSeam {
public:
    int showMessage(const ly::MessageRequest &request) override
    {
        told = request.text;
        return ly::ResultOk;
    }
    int execDialog(QDialog &) override { return 0; }
    QString told;
};

template <class Window>
std::unique_ptr<Window> opened(const ly::DocumentOpen &how)
{
    auto w = std::make_unique<Window>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowParams(how);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

ly::DocumentOpen viewing(long long id)
{
    ly::DocumentOpen how;
    how.Str_CallParam = ly::OpenMode::View;
    how.Lng_OpenBillID = id;
    return how;
}

// One kind's figures on one engine: `Window` over `Store`, the stored
// document and the source of each size as `stored` and `source` give them.
template <class Window, class Store>
void measureKind(const std::string &kind, ly::Connection &c, const char *engine, Answering &ui,
                 long long Documents::*stored, QString Documents::*source)
{
    const std::map<int, Documents> &docs = documentsOn(c.engine());
    const auto check = [&](bool ok, const char *what) {
        if (!ok || !ui.told.isEmpty())
            throw std::runtime_error(kind + ": " + what + (ui.told.isEmpty() ? "" : ": " + ui.told.toStdString()));
    };
    const auto statementsOf = [&c](const std::function<void()> &run) {
        const unsigned long long before = c.statementCount();
        run();
        return c.statementCount() - before;
    };

    // Opening the stored document in its window.
    const auto open = [&](int lines, unsigned long long *sent) {
        std::unique_ptr<Window> w;
        double took = 0;
        const unsigned long long n =
            statementsOf([&] { took = bench::timed([&] { w = opened<Window>(viewing(docs.at(lines).*stored)); }); });
        check(w->entry->lineCount() == lines, "the document did not open whole");
        if (sent)
            *sent = n;
        return took;
    };
    auto &counts = linesStatements();
    open(kFew, &counts[kind + " open " + engine].first);
    open(kMany, &counts[kind + " open " + engine].second);
    shownTimes()[kind + " open " + engine] = bench::takePairs(
        [&] { return open(kMany, nullptr); }, [&] { return open(kFew, nullptr); }, {5, 60, 2.0, 20.0, 0.05});

    // A new document filled from its source.
    const auto fillNew = [&](int lines, unsigned long long *sent) {
        std::unique_ptr<Window> w = opened<Window>({});
        w->setHeaderValue(0, docs.at(lines).*source);
        double took = 0;
        const unsigned long long n = statementsOf([&] { took = bench::timed([&] { w->FillFromSource(); }); });
        check(w->entry->lineCount() == lines, "the fill did not copy every line");
        if (sent)
            *sent = n;
        return took;
    };
    fillNew(kFew, &counts[kind + " fill " + engine].first);
    fillNew(kMany, &counts[kind + " fill " + engine].second);
    shownTimes()[kind + " fill " + engine] = bench::takePairs(
        [&] { return fillNew(kMany, nullptr); }, [&] { return fillNew(kFew, nullptr); }, {5, 60, 2.0, 20.0, 0.05});

    // A one-line change saved through the store, from the lines as loaded:
    // line 1's quantity 11 and 10 by turns.
    Store store(c, bench::stockOperator());
    std::map<int, typename decltype(store.load(0))::value_type> drafts;
    for (const int lines : {kFew, kMany})
        drafts.emplace(lines, *store.load(docs.at(lines).*stored));
    const auto saveOne = [&](int lines) {
        auto &d = drafts.at(lines);
        auto &l = d.lines[0];
        l.quantity = l.quantity == ly::Decimal(10) ? ly::Decimal(11) : ly::Decimal(10);
        l.money = l.quantity * l.price;
        return bench::timed([&] { require(store.save(d), "the one-line save"); });
    };
    bench::keepPair(linesTimes(), kind + " save-one-line", "1000", "50", engine,
                    bench::takePairs([&] { return saveOne(kMany); }, [&] { return saveOne(kFew); }));
    // The documents as loaded again for the windows: the saves moved them.
    for (const int lines : {kFew, kMany})
        drafts.erase(lines);
}

// Each size's stored document of a kind in its window under 修改.
template <class Window>
std::map<int, std::unique_ptr<Window>> editing(ly::Connection &c, Answering &ui, long long Documents::*stored)
{
    const std::map<int, Documents> &docs = documentsOn(c.engine());
    std::map<int, std::unique_ptr<Window>> windows;
    for (const int lines : {kFew, kMany}) {
        auto w = opened<Window>(viewing(docs.at(lines).*stored));
        w->runToolbarAction(QStringLiteral("xg"));
        if (w->operStatus() != u"3" || !ui.told.isEmpty())
            throw std::runtime_error("the document did not open for editing: " + ui.told.toStdString());
        windows.emplace(lines, std::move(w));
    }
    return windows;
}

// The quantity (the cell of `quantity`) typed into line 1 of the stored
// document and left, as the grid takes it: the editor stored, the cell's
// check (which asks the save's stock judgement in a warehouse document) and
// the grid's totals moved by the line's change.
template <class Window>
void measureTypedKeystroke(const std::string &kind, ly::Connection &c, const char *engine, Answering &ui,
                           long long Documents::*stored, QStringView quantity = u"011")
{
    std::map<int, std::unique_ptr<Window>> windows = editing<Window>(c, ui, stored);
    int turn = 0;
    const auto typed = [&](int lines) {
        ly::EntryGrid &e = *windows.at(lines)->entry;
        e.selectQuietly(e.rowOfLine(1), e.colOf(quantity));
        e.ShowCellEditor();
        e.Ydtext->setText(++turn % 2 ? QStringLiteral("12") : QStringLiteral("13"));
        bool passed = false;
        const double took = bench::timed([&] { passed = e.FinishCellEdit(); });
        if (!passed || !ui.told.isEmpty())
            throw std::runtime_error(kind + ": the quantity was refused: " + ui.told.toStdString());
        return took;
    };
    shownTimes()[kind + " keystroke-in-grid " + engine] =
        bench::takePairs([&] { return typed(kMany); }, [&] { return typed(kFew); });
}

// The quantity written into line 1 of the stored issue, in its window under
// 修改: the cell's check alone, which asks the save's stock judgement.
void measureKeystroke(ly::Connection &c, const char *engine, Answering &ui)
{
    std::map<int, std::unique_ptr<ly::KF_FrmSellOut>> windows = editing<ly::KF_FrmSellOut>(c, ui, &Documents::issue);
    int turn = 0;
    const auto keystroke = [&](int lines) {
        ly::EntryGrid &e = *windows.at(lines)->entry;
        const int row = e.rowOfLine(1), col = e.colOf(u"011");
        e.selectQuietly(row, col);
        e.setCell(row, u"011", ++turn % 2 ? QStringLiteral("12") : QStringLiteral("13"));
        bool passed = false;
        const double took = bench::timed([&] { passed = e.checkCell(row, col).ok; });
        if (!passed || !ui.told.isEmpty())
            throw std::runtime_error("the quantity was refused: " + ui.told.toStdString());
        return took;
    };
    bench::keepPair(linesTimes(), "sales-issue keystroke", "1000", "50", engine,
                    bench::takePairs([&] { return keystroke(kMany); }, [&] { return keystroke(kFew); }));
}

void BM_DocumentLines(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = linesSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::SessionScope scope(*s);
    Answering ui;
    ly::MessageSeam::install(&ui);
    try {
        ly::Connection &c = s->DataConnect();
        for (auto _ : state) {
            measureKeystroke(c, engine.c_str(), ui);
            measureTypedKeystroke<ly::KF_FrmSellOut>("sales-issue", c, engine.c_str(), ui, &Documents::issue);
            measureTypedKeystroke<ly::KF_FrmStockIn>("purchase-receipt", c, engine.c_str(), ui, &Documents::receipt);
            measureTypedKeystroke<ly::Xs_C_ConsignBill>("delivery", c, engine.c_str(), ui, &Documents::openDelivery,
                                                        u"005");
            measureTypedKeystroke<ly::Cg_orderinput>("purchase-order", c, engine.c_str(), ui, &Documents::order,
                                                     u"005");
            measureKind<ly::KF_FrmSellOut, ly::SellOutStore>("sales-issue", c, engine.c_str(), ui, &Documents::issue,
                                                            &Documents::delivery);
            measureKind<ly::KF_FrmStockIn, ly::StockInStore>("purchase-receipt", c, engine.c_str(), ui,
                                                            &Documents::receipt, &Documents::notice);
        }
    } catch (const std::exception &x) {
        state.SkipWithError(x.what());
    }
    ly::MessageSeam::install(nullptr);
}

struct LinesRegistrar {
    LinesRegistrar()
    {
        qAddPostRoutine(printLinesRatios);
        bench::registerAlternated("document lines", BM_DocumentLines);
    }
};

const LinesRegistrar linesRegistrar;

} // namespace
