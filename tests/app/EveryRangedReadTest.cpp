// Every door that reads what an operator's range limits, as the program
// installs and builds them (the lookup definitions and field checks on the
// installed rows, every window kind of the registry), run on the demo
// account set as a salesperson outside management and as an operator
// allowed one warehouse of two: none shows or takes a row outside his
// range, and every statement one sends that reads a ranged relation's rows
// carries that range. A door the registry adds tomorrow is run the same.
#include "app/AdminSteps.h"
#include "app/InstalledWindowKinds.h"
#include "app/WindowRegistry.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/OperatorReads.h"
#include "core/Session.h"
#include "db/Admin.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "sales/invoices/InvoiceKind.h"
#include "sales/invoices/InvoicePickerDialog.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"
#include "templates/DocumentWindow.h"
#include "templates/WarehouseDocumentWindow.h"
#include "templates/GridEditWindow.h"
#include "templates/LedgerWindow.h"
#include "templates/ListWindow.h"
#include "templates/ReportWindow.h"
#include "templates/SummaryReportWindow.h"
#include "templates/TickPicker.h"
#include "templates/WorkbenchWindow.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QApplication>
#include <QRadioButton>
#include <QSet>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// Who works the doors, and what lies outside his range: texts that name
// what he may not see (codes, names, document numbers), each compared with
// a whole cell, of his customers' range and of his warehouses'.
struct Persona {
    const char *name;
    QString code;
    QSet<QString> customers;
    QSet<QString> warehouses;
};

// The kinds of range the statements read rows of.
struct Kinds {
    bool customers = false;
    bool warehouses = false;
    bool any() const { return customers || warehouses; }
};
Kinds kindsOf(const QStringList &statements)
{
    Kinds k;
    for (const QString &sql : statements)
        for (const QString &source : rowSources(sql))
            if (const RangedRelation *r = rangedRelation(source)) {
                (r->kind == RangeKind::Customer ? k.customers : k.warehouses) = true;
                k.customers = k.customers || !r->customerColumns.isEmpty();
            }
    return k;
}

// The demo account set as the installer makes it, every document's demo
// included, dated today.
DbTest::PreparedSet fullDemoSet()
{
    const QDate today = QDate::currentDate();
    return {QStringLiteral("fulldemo_") + today.toString(u"yyyyMMdd"), [](Connection &owner) {
                registerDemoReferenceSteps();
                registerSalesOrderDemoSteps();
                Admin::runDemoSteps(owner, AccountSetInfo{});
            }};
}

// The salesperson 002 (张丽, outside management) keeps the demo's C004 and
// C005, C001 to C003 going to another salesperson (009), and holds a right
// on the finished-goods warehouse 001 as the demo gives every operator; the
// administrator 001 (management, every customer his) holds a right on the
// components' warehouse 002 only, the finished goods outside his range.
class RangedReadsTest : public DbSessionTest {
protected:
    RangedReadsTest() { startFrom(fullDemoSet()); }
    void SetUp() override
    {
        DbSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("009")},
                                                       {QStringLiteral("czymc"), u8("王业务")},
                                                       {QStringLiteral("Explain"), u8("业务员")}});
        conn().insertRow(QStringLiteral("Gy_Person"),
                         {{QStringLiteral("PersonCode"), QStringLiteral("009")}, {QStringLiteral("PersonName"), u8("王业务")}});
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = '009' WHERE CusCode IN ('C001', 'C002', 'C003')"));
        conn().execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = '001' AND whcode = '001'"));
        // The demo's deliveries and notices name no warehouse (no one's):
        // here they go out of and come into the finished goods', one of
        // each that no other document names the components' (the notice
        // audited for it).
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET storagecode = '001'"));
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET WhCode = '001'"));
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET storagecode = '002' WHERE ConsignBillMainID = "
                                      "(SELECT MAX(m.ConsignBillMainID) FROM Xs_ConsignBillMain m WHERE m.Checker <> '' "
                                      "AND NOT EXISTS (SELECT 1 FROM Gy_InOutMain g WHERE g.ConsignBillNum = m.ConsignCode))"));
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET WhCode = '002', Checker = '系统管理员' WHERE PurReciptMainID = "
                                      "(SELECT MAX(m.PurReciptMainID) FROM Cg_PurReciptMain m WHERE m.BillCode = '1104' "
                                      "AND NOT EXISTS (SELECT 1 FROM Gy_InOutMain g WHERE g.ReceiptNum = m.PurReciptNum) "
                                      "AND NOT EXISTS (SELECT 1 FROM Cg_PurReciptMain r WHERE r.ReturnSourceNum = m.PurReciptNum))"));
        // The finished goods' audited receipt notices keep a line open, for
        // a receipt's fill to reach one when the keeper's range is left out.
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET Quantity = Quantity + 1 WHERE PurReciptMainID IN "
                                      "(SELECT m.PurReciptMainID FROM Cg_PurReciptMain m WHERE m.WhCode = '001' "
                                      "AND m.BillCode = '1104' AND m.Checker <> '')"));
        const QDate today = QDate::currentDate();
        session_.ctx.Dat_BusinessDate = today;
        session_.ctx.Int_AccYear = today.year();
        session_.ctx.Int_AccPeriod = today.month();
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_QuantityDecimals = 2;

        Persona sales{"salesperson", QStringLiteral("002"), {}, {u8("元件仓")}};
        for (RecordSet rs = conn().query(QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer "
                                                        "WHERE PersonCode IS NULL OR PersonCode <> '002'"));
             !rs.eof(); rs.moveNext())
            sales.customers << rs.trimmed(u"CusCode") << rs.trimmed(u"CusName");
        addNumbers(sales.customers, QStringLiteral("cusCode NOT IN (SELECT CusCode FROM Gy_Customer WHERE PersonCode = '002')"),
                   customerDocuments());
        addNumbers(sales.warehouses, QStringLiteral("WhCode = '002'"), warehouseDocuments());
        Persona keeper{"warehouse keeper", QStringLiteral("001"), {}, {u8("成品仓")}};
        addNumbers(keeper.warehouses, QStringLiteral("WhCode = '001'"), warehouseDocuments());
        personas_ = {sales, keeper};
    }
    void TearDown() override
    {
        setRangeLeftOut({});
        Connection::setEveryStatementTrace({});
        DbSessionTest::TearDown();
    }

    // The documents of each side and the column of their number, with the
    // column of their customer or warehouse (a transfer, of two, is named by
    // the documents of both its sides and is none of these).
    struct Numbered {
        const char *table, *number, *column;
    };
    static const QVector<Numbered> &customerDocuments()
    {
        static const QVector<Numbered> d{{"XS_QuotationMain", "QuotationCode", "CusCode"},
                                         {"XS_ContractMain", "ContractCode", "CusCode"},
                                         {"XS_OrderBillMain", "OrderCode", "CusCode"},
                                         {"Xs_ConsignBillMain", "ConsignCode", "cusCode"},
                                         {"Xs_InvoiceBillMain", "InvoiceCode", "cusCode"},
                                         {"Xs_ReturnMoney", "ReturnMoneyCode", "cusCode"}};
        return d;
    }
    static const QVector<Numbered> &warehouseDocuments()
    {
        static const QVector<Numbered> d{{"Gy_InOutMain", "BillNum", "WhCode"},
                                         {"Xs_ConsignBillMain", "ConsignCode", "storagecode"},
                                         {"Cg_PurReciptMain", "PurReciptNum", "WhCode"},
                                         {"Kf_IssueMain", "BillNum", "Whcode"},
                                         {"Kf_InventoryMain", "BillNum", "WhCode"},
                                         {"Kf_StartMain", "BillNum", "WhCode"}};
        return d;
    }
    void addNumbers(QSet<QString> &into, const QString &outsideTerm, const QVector<Numbered> &documents)
    {
        for (const Numbered &d : documents) {
            QString term = outsideTerm;
            term.replace(QStringLiteral("cusCode"), QString::fromLatin1(d.column));
            term.replace(QStringLiteral("WhCode"), QString::fromLatin1(d.column));
            const RecordSet rs = conn().query(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                                  .arg(QString::fromLatin1(d.number), QString::fromLatin1(d.table), term));
            for (int r = 0; r < rs.recordCount(); ++r)
                if (const QString n = rs.text(r, 0).trimmed(); !n.isEmpty())
                    into << n;
        }
    }

    // The texts of `cells` outside his range of the kinds a door reads.
    static QStringList leaks(const Persona &p, const Kinds &kinds, const QStringList &cells)
    {
        QStringList out;
        for (const QString &c : cells)
            if ((kinds.customers && p.customers.contains(c.trimmed())) ||
                (kinds.warehouses && p.warehouses.contains(c.trimmed())))
                out << c.trimmed();
        out.removeDuplicates();
        return out;
    }

    // Every statement sent on any connection while `run` runs, and the
    // ones among them that read a ranged relation's rows without the range
    // `range` holds for it.
    struct Traced {
        QStringList statements;
        QStringList unranged;
    };
    static Traced traced(const ReadRange &range, const std::function<void()> &run)
    {
        Traced t;
        Connection::setEveryStatementTrace([&t](const TracedStatement &s) { t.statements << s.sql; });
        run();
        Connection::setEveryStatementTrace({});
        t.statements.removeDuplicates();
        for (const QString &sql : std::as_const(t.statements))
            if (const QString missing = missingRange(sql, range); !missing.isEmpty())
                t.unranged << missing + QStringLiteral(": ") + sql.left(400);
        return t;
    }
    // The ranged relation `sql` reads rows of without its range's term
    // (empty: none; a statement marked as read whole on purpose is none).
    static QString missingRange(const QString &sql, const ReadRange &range)
    {
        if (readsWhole(sql))
            return {};
        for (const QString &source : rowSources(sql)) {
            const RangedRelation *r = rangedRelation(source);
            if (!r)
                continue;
            const bool customers = r->kind == RangeKind::Customer;
            const bool holds = customers ? range.customersOf.has_value() : range.warehousesOf.has_value();
            if (holds && !sql.contains(customers ? QStringLiteral("ly_z.czybm") : QStringLiteral("ly_l.czybm")))
                return r->name;
            // A list of warehouse documents keeps a salesperson to his customers too.
            if (!r->customerColumns.isEmpty() && range.customersOf && !sql.contains(QStringLiteral("ly_s.PersonCode")))
                return r->name;
        }
        return {};
    }

    QVector<Persona> personas_;
};

QStringList cellsOf(const RecordSet &rs)
{
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        for (int c = 0; c < rs.fieldCount(); ++c)
            out << rs.text(r, c);
    return out;
}

class DbEveryRangedRead : public RangedReadsTest {};

} // namespace

// Every installed lookup definition, opened empty as each of them: it lists
// nothing outside his range; left without it (the test's seam), the ones
// that read a ranged relation list what lies outside, so that a definition
// the range missed would fail here.
TEST_F(DbEveryRangedRead, EveryLookupDefinitionListsOnlyHisRange)
{
    QStringList reached;
    for (RecordSet defs = conn().query(QStringLiteral("SELECT help_code FROM Xt_tyhelp ORDER BY help_code")); !defs.eof();
         defs.moveNext()) {
        const QString help = defs.trimmed(u"help_code");
        const std::optional<LookupDefinition> def = LoadHelpDefinition(conn(), help);
        ASSERT_TRUE(def.has_value()) << help.toStdString();
        const Kinds kinds = kindsOf({def->sqlString});
        for (const Persona &p : std::as_const(personas_)) {
            session_.ctx.Str_OperatorCode = p.code;
            const auto rows = [&] {
                return cellsOf(runLookupQuery(conn(), lookupQueryFor(conn(), help, *def, {}, p.code), {}));
            };
            const Traced t = traced(ReadRange::of(p.code, ReadPurpose::Take), rows);
            EXPECT_EQ(t.unranged, QStringList()) << help.toStdString();
            EXPECT_EQ(leaks(p, kinds, rows()), QStringList()) << help.toStdString() << " as the " << p.name;
            setRangeLeftOut([](const QString &) { return true; });
            if (!leaks(p, kinds, rows()).isEmpty())
                reached << help;
            setRangeLeftOut({});
        }
    }
    // The lookups of customers, of warehouses and of the documents that
    // name them are among those the seam opens.
    for (const char *help : {"Xs_CZ_CustomerS", "Gy_Warehouse", "Xs_CZ_OrderBill", "Xs_CZ_QuitConsign", "Xs_Cz_Choice",
                             "KF_ConsignBill", "KF_PurRecipt", "KF_IssueApply", "Cg_CZ_AuditedReceipt"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(help))) << help << ": " << reached.join(u' ').toStdString();
}

// Every installed field check, each text that names what lies outside his
// range typed into it: refused; the checks that read a ranged relation take
// one of them without the range.
TEST_F(DbEveryRangedRead, EveryFieldCheckTakesOnlyHisRange)
{
    QStringList reached;
    int checks = 0;
    for (RecordSet groups = conn().query(QStringLiteral("SELECT DISTINCT Text_Group_Code FROM Xt_text_input "
                                                        "ORDER BY Text_Group_Code"));
         !groups.eof(); groups.moveNext()) {
        const TextInputLayout layout = LoadTextInput(conn(), groups.trimmed(u"Text_Group_Code"));
        for (const FieldLayout &f : layout.fields()) {
            if (f.check != ContentCheck::Exists || f.judgeBase.isEmpty() || f.judgeBase.contains(u'#'))
                continue;
            const QString where = layout.groupCode + u' ' + QString::number(f.index);
            if (!kindsOf({f.judgeBase}).any())
                continue;
            ++checks;
            const Kinds kinds = kindsOf({f.judgeBase});
            for (const Persona &p : std::as_const(personas_)) {
                session_.ctx.Str_OperatorCode = p.code;
                QStringList taken, takenWithout;
                QSet<QString> texts;
                if (kinds.customers)
                    texts += p.customers;
                if (kinds.warehouses)
                    texts += p.warehouses;
                for (const QString &text : std::as_const(texts)) {
                    if (checkFieldContent(conn(), f, text).passed)
                        taken << text;
                    setRangeLeftOut([](const QString &) { return true; });
                    if (checkFieldContent(conn(), f, text).passed)
                        takenWithout << text;
                    setRangeLeftOut({});
                }
                EXPECT_EQ(taken, QStringList()) << where.toStdString() << " as the " << p.name;
                if (!takenWithout.isEmpty())
                    reached << where;
            }
        }
    }
    EXPECT_GT(checks, 40);
    for (const char *field : {"Xs_O_OrderBill 4", "Cg_GoodsInput 8", "KF_FrmSellOut 1", "KF_FrmStockIn 3"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(field))) << field << ": " << reached.join(u',').toStdString();
}

namespace {

// A window of the registry run as its template runs a door that reads
// (a list's or a report's query with its dialog's entries as they open, a
// summary's or a ledger's, a workbench's lists, panels and poll, a grid of
// rows kept in place, a tick picker's lines); what it shows, as texts.
class DbEveryRangedWindow : public RangedReadsTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        RangedReadsTest::SetUp();
        registerAllWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        registryScope_.reset();
        RangedReadsTest::TearDown();
    }

    static QStringList gridCells(const Grid &g)
    {
        QStringList out;
        for (int r = 0; r < g.Rows(); ++r)
            for (int c = 0; c < g.Cols(); ++c)
                out << g.TextMatrix(r, c);
        return out;
    }
    static QStringList keyTexts(const SummaryPager &pager)
    {
        QStringList out;
        for (const SummaryKey &k : pager.keys())
            out << k.code << k.name;
        return out;
    }

    // Runs the door of the kind; nothing when the kind is no reading door.
    // `range` is set to what the window says it keeps to.
    std::optional<QStringList> run(const QString &kind, ReadRange &range)
    {
        QWidget *w = registry_.instance(kind);
        if (!w)
            return std::nullopt;
        if (auto *r = dynamic_cast<ReportWindow *>(w)) {
            range = r->readRange();
            r->show();
            r->runQuery(0);
            r->waitForResult();
            return gridCells(*r->CxbbGrid);
        }
        if (auto *l = dynamic_cast<ListWindow *>(w); l && !dynamic_cast<DocumentWindow *>(w)) {
            range = l->readRange();
            l->show();
            l->runQuery(0);
            return gridCells(*l->CxbbGrid);
        }
        if (auto *s = dynamic_cast<SummaryReportWindow *>(w)) {
            range = sessionRange();
            s->show();
            s->runFromDialog();
            s->waitForResult();
            return gridCells(*s->CxbbGrid) + keyTexts(s->pager());
        }
        if (auto *l = dynamic_cast<LedgerWindow *>(w)) {
            range = sessionRange();
            l->show();
            l->runFromDialog();
            l->waitForResult();
            return gridCells(*l->CxbbGrid) + keyTexts(l->pager());
        }
        if (auto *b = dynamic_cast<WorkbenchWindow *>(w)) {
            range = b->readRange();
            b->show();
            QStringList out;
            for (int page = 0; page < b->pageCount(); ++page) {
                while (b->fetchMoreMaster(page)) {
                }
                Grid *master = b->masterGrid(page);
                out += gridCells(*master);
                for (int row = master->FixedRows(); row < std::min(master->Rows(), master->FixedRows() + 20); ++row) {
                    master->setRow(row);
                    b->selectMasterRow(page);
                    for (int d = 0; d < b->config().pages.at(page).details.size(); ++d)
                        out += gridCells(*b->detailGrid(page, d));
                }
            }
            b->pollNow();
            return out;
        }
        if (auto *e = dynamic_cast<GridEditWindow *>(w)) {
            range = sessionRange();
            e->show();
            e->LoadRecords();
            return gridCells(*e->WglrGrid);
        }
        if (auto *t = dynamic_cast<TickPicker *>(w)) {
            range = sessionRange(ReadPurpose::Take);
            t->show();
            t->LoadLines();
            return gridCells(*t->CxbbGrid);
        }
        return std::nullopt;
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

} // namespace

// As each of them, the window shows nothing outside his range, and every
// statement its run sends that reads a ranged relation carries the range
// the window keeps to (a door that keeps one on purpose to none says so in
// its range); without the range (the seam), such a statement goes bare,
// as the check above would catch of any door that forgot it.
TEST_P(DbEveryRangedWindow, ShowsAndReadsOnlyHisRange)
{
    const QString kind = QString::fromStdString(GetParam());
    for (const Persona &p : std::as_const(personas_)) {
        SCOPED_TRACE(p.name);
        session_.ctx.Str_OperatorCode = p.code;
        ScriptedResponder ui;
        ui.answer(ResultOk, 100000);
        ReadRange range;
        std::optional<QStringList> shown;
        const Traced t = traced(sessionRange(), [&] { shown = run(kind, range); });
        registry_.release(kind);
        if (!shown)
            GTEST_SKIP() << "no reading door";
        // What the window reads of each kind its range holds.
        Kinds kinds = kindsOf(t.statements);
        kinds.customers = kinds.customers && range.customersOf;
        kinds.warehouses = kinds.warehouses && range.warehousesOf;
        EXPECT_EQ(leaks(p, kinds, *shown), QStringList()) << kind.toStdString();
        QStringList unranged;
        for (const QString &sql : t.statements)
            if (const QString missing = missingRange(sql, range); !missing.isEmpty())
                unranged << missing + QStringLiteral(": ") + sql.left(400);
        EXPECT_EQ(unranged, QStringList()) << kind.toStdString();
        if (!kinds.any() || range.isEmpty())
            continue;
        setRangeLeftOut([](const QString &) { return true; });
        ReadRange bare;
        const Traced without = traced(sessionRange(), [&] { run(kind, bare); });
        registry_.release(kind);
        setRangeLeftOut({});
        bool caught = false;
        for (const QString &sql : without.statements)
            caught = caught || !missingRange(sql, range).isEmpty();
        EXPECT_TRUE(caught) << kind.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DbEveryRangedWindow, ::testing::ValuesIn(installedWindowKinds()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

namespace {

class DbEveryRangedFill : public DbEveryRangedWindow {};

} // namespace

// Every fill by a typed source number the installed document windows hold
// (a field whose check is the window's own import of its source, a
// warehouse document's source number), on a new document: each number and
// name outside his range typed into it fills nothing of it, and every
// statement the fill sends that reads a ranged relation carries the range.
// Without the range (the seam) the warehouse documents' fills take one.
TEST_P(DbEveryRangedFill, FillsOnlyFromHisRange)
{
    const QString kind = QString::fromStdString(GetParam());
    ScriptedResponder ui;
    ui.answer(ResultOk, 100000);
    for (int i = 0; i < 200; ++i)
        ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
    // A new document in a window of its own.
    const auto open = [&]() -> DocumentWindow * {
        registry_.release(kind);
        auto *doc = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (doc)
            showWithParams(*doc, DocumentOpen{});
        return doc;
    };
    DocumentWindow *doc = open();
    if (!doc)
        GTEST_SKIP() << "no document";
    QVector<int> fields;
    for (int i = 0; i < doc->fieldCount(); ++i)
        if (EntryField *f = doc->LrText(i); f && f->fieldLayout().check == ContentCheck::WindowAction)
            fields << i;
    auto *warehouseSide = dynamic_cast<WarehouseDocumentWindow *>(doc);
    const int source = warehouseSide ? warehouseSide->sourceField() : -1;
    if (source >= 0)
        fields << source;
    if (fields.isEmpty())
        GTEST_SKIP() << "no fill";
    // What the window shows besides the text typed into `typed`, which a
    // field that refuses it keeps for the operator to mend.
    const auto shown = [&doc](int typed) {
        QStringList out;
        for (int i = 0; i < doc->fieldCount(); ++i)
            if (EntryField *f = doc->LrText(i); f && i != typed)
                out << f->text();
        for (int r = 0; r < doc->WglrGrid->Rows(); ++r)
            for (int c = 0; c < doc->WglrGrid->Cols(); ++c)
                out << doc->WglrGrid->TextMatrix(r, c);
        return out;
    };
    // Typed and left, as the operator does: the field's check runs the fill.
    const auto fill = [&](int field, const QString &text) {
        doc = open();
        EntryField *f = doc->LrText(field);
        f->setText(text);
        f->markUnchecked();
        doc->CheckHeaderField(field);
    };
    QStringList reached;
    for (const Persona &p : std::as_const(personas_)) {
        SCOPED_TRACE(p.name);
        session_.ctx.Str_OperatorCode = p.code;
        const QSet<QString> texts = p.customers + p.warehouses;
        for (const int field : std::as_const(fields))
            for (const QString &text : texts) {
                const Traced t = traced(sessionRange(ReadPurpose::Take), [&] { fill(field, text); });
                EXPECT_EQ(t.unranged, QStringList()) << kind.toStdString() << ' ' << field << ' ' << text.toStdString();
                const Kinds kinds = kindsOf(t.statements);
                EXPECT_EQ(leaks(p, kinds, shown(field)), QStringList())
                    << kind.toStdString() << ' ' << field << ' ' << text.toStdString();
                if (field == source) {
                    setRangeLeftOut([](const QString &) { return true; });
                    fill(field, text);
                    setRangeLeftOut({});
                    if (!leaks(p, kinds, shown(field)).isEmpty())
                        reached << text;
                }
            }
    }
    registry_.release(kind);
    for (const char *reaching : {"KF_FrmSellOut", "KF_FrmStockIn", "KF_FrmMateOut"})
        if (kind == QString::fromLatin1(reaching)) {
            EXPECT_FALSE(reached.isEmpty()) << reaching;
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, DbEveryRangedFill, ::testing::ValuesIn(installedWindowKinds()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

namespace {

class DbEveryRangedOpen : public DbEveryRangedWindow {};

} // namespace

// Every installed list's and report's open from a row: a row that names a
// document outside his range (as a row of another's would) opens nothing,
// told as a document gone, as each of them; without the range (the seam)
// one of them opens, so that an open that forgot it would fail here.
TEST_P(DbEveryRangedOpen, ARowOutsideHisRangeOpensNothing)
{
    const QString kind = QString::fromStdString(GetParam());
    int cases = 0;
    bool caught = false;
    for (const Persona &p : std::as_const(personas_)) {
        SCOPED_TRACE(p.name);
        session_.ctx.Str_OperatorCode = p.code;
        ScriptedResponder ui;
        ui.answer(ResultOk, 100000);
        auto *l = dynamic_cast<ListWindow *>(registry_.instance(kind));
        if (!l || dynamic_cast<DocumentWindow *>(l) || !l->design().canOpen) {
            registry_.release(kind);
            GTEST_SKIP() << "opens nothing from a row";
        }
        const RangedRelation *relation = rangedRelation(l->design().mainTable);
        if (!relation || !l->loadWindow()) {
            registry_.release(kind);
            GTEST_SKIP() << "opens nothing ranged";
        }
        l->queryDialog();
        const ReadRange range = l->readRange();
        // The documents of its table outside the range it keeps to.
        const QString ids = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(l->design().idField, relation->name);
        QSet<qint64> within;
        const RecordSet his = readWithinRange(conn(), {ids, {}}, range);
        for (int r = 0; r < his.recordCount(); ++r)
            within << his.toInt64(r, 0);
        QList<qint64> outside;
        const RecordSet every = conn().query(ids);
        for (int r = 0; r < every.recordCount(); ++r)
            if (!within.contains(every.toInt64(r, 0)))
                outside << every.toInt64(r, 0);
        const auto open = [l](qint64 id) {
            Grid &g = *l->CxbbGrid;
            g.setRows(g.FixedRows() + 1);
            g.setTextMatrix(g.FixedRows(), 0, QString::number(id));
            g.setRow(g.FixedRows());
            l->OpenSelectedBill();
        };
        // Until the bare open has opened two of them (a list of one kind of
        // its table's documents opens no other even so).
        int opened = 0;
        for (const qint64 id : std::as_const(outside)) {
            if (opened == 2)
                break;
            ++cases;
            const qsizetype shown = ui.dialogs().size();
            open(id);
            EXPECT_EQ(ui.dialogs().size(), shown) << kind.toStdString() << ' ' << id;
            EXPECT_EQ(ui.messages().isEmpty() ? QString() : ui.messages().last().text, l->design().messages.vanished)
                << kind.toStdString() << ' ' << id;
            ScriptedResponder bare;
            bare.answer(ResultOk, 100);
            bare.onDialog([](QDialog &) { return int(QDialog::Rejected); });
            setRangeLeftOut([](const QString &) { return true; });
            open(id);
            setRangeLeftOut({});
            opened += bare.dialogs().isEmpty() ? 0 : 1;
            caught = caught || opened > 0;
        }
        registry_.release(kind);
    }
    if (cases == 0)
        GTEST_SKIP() << "no document outside either range";
    EXPECT_TRUE(caught) << kind.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DbEveryRangedOpen, ::testing::ValuesIn(installedWindowKinds()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// The invoices' delivery picker, each kind, each way of settling: a
// customer outside his range set in its field past the field's own check
// (as a code typed by hand once was taken) shows none of his lines, and
// every statement it sends keeps to the range; without the range (the
// seam) lines of another's customer show.
TEST_F(DbEveryRangedRead, TheInvoicesDeliveryPickerShowsOnlyHisCustomersLines)
{
    const Persona &p = personas_.at(0);
    session_.ctx.Str_OperatorCode = p.code;
    ScriptedResponder ui;
    ui.answer(ResultOk, 1000);
    QStringList outside;
    const RecordSet rs = conn().query(QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer ORDER BY CusCode"));
    for (int r = 0; r < rs.recordCount(); ++r)
        if (p.customers.contains(rs.text(r, 0).trimmed()))
            outside << rs.text(r, 0).trimmed() << rs.text(r, 1).trimmed();
    ASSERT_FALSE(outside.isEmpty());
    int bare = 0;
    for (const auto &[type, red] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        Xs_I_ChoiceConsign picker(invoiceKindOf(type, red));
        picker.show();
        for (QRadioButton *settle : {picker.Option1, picker.Option2}) {
            settle->setChecked(true);
            for (qsizetype i = 0; i < outside.size(); i += 2) {
                SCOPED_TRACE(QStringLiteral("%1/%2 %3 %4").arg(type).arg(red).arg(settle->text(), outside.at(i)).toStdString());
                picker.LrText(0)->setValue(outside.at(i + 1), outside.at(i));
                const Traced t = traced(sessionRange(ReadPurpose::Take), [&] { picker.LoadDeliveryLines(); });
                EXPECT_EQ(t.unranged, QStringList());
                EXPECT_EQ(picker.WglrGrid->Rows(), picker.WglrGrid->FixedRows());
                setRangeLeftOut([](const QString &) { return true; });
                picker.LoadDeliveryLines();
                setRangeLeftOut({});
                bare += picker.WglrGrid->Rows() - picker.WglrGrid->FixedRows();
            }
        }
    }
    EXPECT_GT(bare, 0);
}
