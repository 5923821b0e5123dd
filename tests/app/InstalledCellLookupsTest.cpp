#include "app/InstalledDocumentWindows.h"
#include "app/WindowRegistry.h"
#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/DocumentOpen.h"
#include "core/KeptRows.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "support/DbSessionTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ly;

namespace {

// What the installed windows' cells take and keep, with the batches some
// of them list.
class DbInstalledCellLookups : public InstalledDocumentWindowsTest {
protected:
    // Picks row `index` of the next lookup of the first line's cell in
    // column `col` by F2, as the operator does, and checks the cell as
    // leaving it does; the rows the lookup listed (code and name) come back.
    QStringList pickRow(DocumentWindow &w, int col, int index) { return pickRowAt(w, 1, col, index); }
    // The same in line `line`.
    QStringList pickRowAt(DocumentWindow &w, int line, int col, int index)
    {
        QStringList listed;
        ui_->onDialog([&listed, index](QDialog &d) {
            auto &lookup = dynamic_cast<XT_TybmczFrm &>(d);
            EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
            for (int r = 0; r < lookup.list().rowCount(); ++r)
                listed << lookup.list().code(r) + u' ' + lookup.list().name(r);
            if (index >= lookup.list().rowCount())
                return int(QDialog::Rejected);
            lookup.CzxsGrid->setRow(lookup.CzxsGrid->FixedRows() + index);
            QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
            return d.result();
        });
        const int row = w.entry->rowOfLine(line);
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(row, col);
        w.entry->ShowCellEditor();
        w.entry->Ydtext->selectAll();
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Delete);
        QTest::keyClick(w.entry->Ydtext, Qt::Key_F2);
        QApplication::setActiveWindow(&w);
        // Nothing picked past the last row: the cell keeps what it had.
        if (index < listed.size()) {
            w.entry->StoreCellEditor();
            w.entry->CheckGridCell(row, col);
        }
        w.entry->HideCellEditors();
        return listed;
    }

    // Two batch-managed materials with batches entered as opening stock:
    // PB1's B1 (5 on hand) and B2 (all of it issued) and PB2's PB1X (4),
    // whose number begins with PB1's code, in warehouse 002; PB1's B4 (2)
    // in 001. Batches kept, areas not.
    void addBatches()
    {
        Connection &o = owner();
        for (const char *m : {"PB1", "PB2"})
            o.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                         {QStringLiteral("MName"), QStringLiteral("批次件") + QString::fromLatin1(m)},
                         {QStringLiteral("ispcgl"), 1}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1}});
        struct Line {
            long long header;
            int line;
            const char *warehouse, *material, *batch;
            int quantity, issued;
        };
        for (const Line &l : {Line{9001, 1, "002", "PB1", "B1", 5, 0}, Line{9001, 2, "002", "PB1", "B2", 3, 3},
                              Line{9001, 3, "002", "PB2", "PB1X", 4, 0}, Line{9002, 1, "001", "PB1", "B4", 2, 0}}) {
            if (l.line == 1)
                o.insertRow(QStringLiteral("Kf_StartMain"), {{QStringLiteral("StartMainId"), l.header},
                                                             {QStringLiteral("BillNum"), QString::number(l.header)},
                                                             {QStringLiteral("WhCode"), QString::fromLatin1(l.warehouse)}});
            o.insertRow(QStringLiteral("Kf_StartSub"),
                        {{QStringLiteral("StartMainId"), l.header}, {QStringLiteral("StartSubId"), l.line},
                         {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                         {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)},
                         {QStringLiteral("Quan"), l.quantity}, {QStringLiteral("IssueQuan"), l.issued}});
            o.insertRow(QStringLiteral("KF_Batch"),
                        {{QStringLiteral("FatherTableNum"), l.header}, {QStringLiteral("SubTableNum"), l.line},
                         {QStringLiteral("isqc"), 0}, {QStringLiteral("WhCode"), QString::fromLatin1(l.warehouse)},
                         {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                         {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)}});
            o.insertRow(QStringLiteral("Kf_NowQuan"),
                        {{QStringLiteral("WhCode"), QString::fromLatin1(l.warehouse)}, {QStringLiteral("MArea"), QString()},
                         {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                         {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)},
                         {QStringLiteral("EndQuan"), l.quantity - l.issued}});
        }
        session_.params.StockOptions[KF_Batch] = 1;
        session_.params.StockOptions[KF_Area] = 0;
    }
};

} // namespace

// Every document window's grid cell whose lookup is the general code lookup:
// each row its lookup lists (with the window's one-use query, on a new
// document in the operator's area-kept warehouse), picked by F2, passes the
// cell's check at once. Batches are not kept here: the batch cells follow.
TEST_F(DbInstalledCellLookups, EveryCellsLookupListsOnlyRowsItsCellTakes)
{
    ui_->answer(ResultOk, 100000);
    QStringList refused, compared;
    eachNewDocument([&](const QString &kind, DocumentWindow &window) {
        DocumentWindow *w = &window;
        EntryGrid &e = *w->entry;
        if (w->operStatus() == u"2" && e.WglrGrid->Rows() > e.WglrGrid->FixedRows()) {
            for (int col = e.beginCol(); col < int(e.layout.Columns.size()); ++col) {
                const GridColumn &gc = e.layout.col(col);
                const QString help = gc.Texts.Help_Code.trimmed();
                if (!gc.Flags.Help_Flag || lookupKindOf(gc.Specs.Help_Type) != LookupKind::CodeLookup ||
                    !e.editableShown(col))
                    continue;
                const QString where = kind + u' ' + gc.Texts.ColIndex + u' ' + help;
                compared << kind + u'.' + gc.Texts.ColIndex;
                for (int index = 0;; ++index) {
                    const qsizetype told = ui_->texts().size();
                    const QStringList listed = pickRow(*w, col, index);
                    if (ui_->pendingDialogs() > 0) { // the lookup did not open
                        refused << where + QStringLiteral(": ") + ui_->texts().mid(told).join(u'|');
                        ui_.reset(); // its handler unused: a fresh one
                        ui_ = std::make_unique<ScriptedResponder>();
                        ui_->answer(ResultOk, 100000);
                        break;
                    }
                    if (index >= listed.size())
                        break;
                    if (ui_->texts().size() > told)
                        refused << where + QStringLiteral(": ") + listed.at(index) + QStringLiteral(" -> ") +
                                       ui_->texts().mid(told).join(u'|');
                }
            }
        }
    });
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    // Among them the cells whose lookups listed stopped materials before.
    for (const char *c : {"Xs_C_ConsignBill.001", "Xs_Q_QuitWare.001", "KF_FrmMateIn.001", "Balance_KF_MateIn.001",
                          "KF_FrmSellOut.005"})
        EXPECT_TRUE(compared.contains(QString::fromUtf8(c))) << c << '\n' << compared.join(u' ').toStdString();
}

// Every document window's batch cell, on a line of PB1 in warehouse 002 (a
// transfer's sending side): its lookup lists the rows below, each of which,
// picked by F2, passes the cell's check at once. An issue's cell takes only
// a batch of the line's material with a source line left in the warehouse,
// and its lookup lists just those; a receipt's or a stocktake's takes any
// batch, and its lookup lists the warehouse's batches still in stock. A
// batch an issue's cell refuses, typed and left, is told once.
TEST_F(DbInstalledCellLookups, EveryBatchCellsLookupListsOnlyBatchesItsCellTakes)
{
    addBatches();
    const QStringList material{QStringLiteral("B1 PB1")};
    const QStringList warehouse{QStringLiteral("B1 PB1"), QStringLiteral("PB1X PB2")};
    const QMap<QString, QStringList> expected{
        {QStringLiteral("KF_FrmSellOut.006"), material},   {QStringLiteral("KF_FrmOtherOut.006"), material},
        {QStringLiteral("KF_FrmMateOut.006"), material},   {QStringLiteral("KF_FrmDBD.007"), material},
        {QStringLiteral("KF_FrmStockIn.006"), warehouse},  {QStringLiteral("KF_FrmStartStockIn.006"), warehouse},
        {QStringLiteral("KF_FrmPDD.006"), warehouse},
    };
    ui_->answer(ResultOk, 100000);
    QMap<QString, QStringList> listedBy;
    QStringList refused;
    eachNewDocument([&](const QString &kind, DocumentWindow &window) {
        DocumentWindow *w = &window;
        EntryGrid &e = *w->entry;
        if (w->operStatus() == u"2" && e.WglrGrid->Rows() > e.WglrGrid->FixedRows() && e.colOf(u"001") >= 0) {
            for (int col = e.beginCol(); col < int(e.layout.Columns.size()); ++col) {
                const GridColumn &gc = e.layout.col(col);
                const QString help = gc.Texts.Help_Code.trimmed();
                if (!gc.Flags.Help_Flag || (help.compare(u"KF_BatchHelp", Qt::CaseInsensitive) != 0 &&
                                            help.compare(u"KF_WhBatch", Qt::CaseInsensitive) != 0))
                    continue;
                typeCell(*w, 1, QStringLiteral("001"), QStringLiteral("PB1"));
                w->entry->HideCellEditors();
                if (!e.editableShown(col))
                    continue;
                const QString where = kind + u'.' + gc.Texts.ColIndex.trimmed();
                for (int index = 0;; ++index) {
                    const qsizetype told = ui_->texts().size();
                    const QStringList listed = pickRow(*w, col, index);
                    if (index == 0)
                        listedBy.insert(where, listed);
                    if (index >= listed.size())
                        break;
                    if (ui_->texts().size() > told)
                        refused << where + QStringLiteral(": ") + listed.at(index) + QStringLiteral(" -> ") +
                                       ui_->texts().mid(told).join(u'|');
                }
                if (expected.value(where) != material)
                    continue;
                // Another material's batch typed, left by Enter and by a
                // click in the header: told once each time.
                for (bool byEnter : {true, false}) {
                    const qsizetype told = ui_->texts().size();
                    w->WglrGrid->setFocus();
                    e.selectQuietly(e.rowOfLine(1), col);
                    e.ShowCellEditor();
                    e.Ydtext->setText(QStringLiteral("PB1X"));
                    if (byEnter)
                        QTest::keyClick(e.Ydtext, Qt::Key_Return);
                    else
                        w->LrText(w->description().dateField)->setFocus(Qt::MouseFocusReason);
                    EXPECT_EQ(ui_->texts().mid(told), QStringList{QStringLiteral("此批号不存在!")})
                        << where.toStdString() << (byEnter ? " by Enter" : " by a click");
                    e.HideCellEditors();
                }
            }
        }
    });
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
    EXPECT_EQ(listedBy, expected);
}

// Every document window's grid cell that shows the name of the row it keeps
// (its lookup's name, or a name its check writes over the code picked): the
// last row its lookup lists picked by F2 in line 1 and the first in line 2,
// F2 again in line 1 opens the lookup on line 1's code and stands on that
// row, and OK keeps it. Suppliers ZS8 and ZS9 share a name, so a lookup
// started from the name would stand on ZS8.
TEST_F(DbInstalledCellLookups, EveryCellThatShowsANameOpensItsLookupOnTheRowItKeeps)
{
    Connection &o = owner();
    o.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("002")},
                                             {QStringLiteral("MArea"), QStringLiteral("A2")},
                                             {QStringLiteral("MAreaName"), QStringLiteral("二号货区")},
                                             {QStringLiteral("CodeLevel"), 1},
                                             {QStringLiteral("EndFlag"), 1}});
    for (const char *s : {"ZS8", "ZS9"})
        o.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(s)},
                                                    {QStringLiteral("SupplierName"), QStringLiteral("同名电子")}});
    o.insertRow(QStringLiteral("KF_CostObject"),
                {{QStringLiteral("CostObjectCode"), QStringLiteral("ZC1")}, {QStringLiteral("CostObjectName"), QStringLiteral("甲成本")}});
    o.insertRow(QStringLiteral("KF_CostObject"),
                {{QStringLiteral("CostObjectCode"), QStringLiteral("ZC2")}, {QStringLiteral("CostObjectName"), QStringLiteral("乙成本")}});
    for (const auto &[code, name] : {std::pair{"ZP1", "甲工程"}, std::pair{"ZP2", "乙工程"}})
        o.insertRow(QStringLiteral("KF_Project"),
                    {{QStringLiteral("ProjectCode"), QString::fromLatin1(code)},
                     {QStringLiteral("ProjectName"), QString::fromUtf8(name)}, {QStringLiteral("CodeLevel"), 1},
                     {QStringLiteral("EndFlag"), 1}});
    ui_->answer(ResultOk, 100000);
    // The rows a pick's lookup listed, or nothing when it did not open (a
    // cell that asks for another one first) or its row was refused.
    const auto pick = [this](DocumentWindow &w, int line, int col, int index) -> std::optional<QStringList> {
        const qsizetype told = ui_->texts().size();
        const QStringList listed = pickRowAt(w, line, col, index);
        if (ui_->pendingDialogs() > 0) {
            ui_ = std::make_unique<ScriptedResponder>();
            ui_->answer(ResultOk, 100000);
            return std::nullopt;
        }
        if (ui_->texts().size() > told)
            return std::nullopt;
        return listed;
    };
    QStringList wrong, compared;
    eachNewDocument([&](const QString &kind, DocumentWindow &w) {
        EntryGrid &e = *w.entry;
        if (w.operStatus() != u"2" || e.WglrGrid->Rows() < e.rowOfLine(2) + 1)
            return;
        for (int col = e.beginCol(); col < int(e.layout.Columns.size()); ++col) {
            const GridColumn &gc = e.layout.col(col);
            if (!gc.Flags.Help_Flag || lookupKindOf(gc.Specs.Help_Type) != LookupKind::CodeLookup ||
                !e.editableShown(col))
                continue;
            const QString where = kind + u'.' + gc.Texts.ColIndex.trimmed();
            const std::optional<QStringList> all = pick(w, 1, col, 100000);
            if (!all || all->size() < 2)
                continue;
            const std::optional<QStringList> first = pick(w, 1, col, int(all->size()) - 1);
            const int row = e.rowOfLine(1);
            const QString code = all->last().section(u' ', 0, 0);
            const QString shown = e.WglrGrid->TextMatrix(row, col).trimmed();
            if (!first || shown.isEmpty() || shown == code)
                continue; // a cell that shows the code itself
            compared << where;
            if (!pick(w, 2, col, 0))
                continue;
            QString startedFrom, stoodOn;
            ui_->onDialog([&](QDialog &d) {
                auto &lookup = dynamic_cast<XT_TybmczFrm &>(d);
                EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
                startedFrom = lookup.CodeText->text();
                stoodOn = lookup.list().code(lookup.CzxsGrid->Row() - lookup.CzxsGrid->FixedRows());
                QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
                return d.result();
            });
            w.WglrGrid->setFocus();
            e.selectQuietly(row, col);
            e.ShowCellEditor();
            QTest::keyClick(e.Ydtext, Qt::Key_F2);
            QApplication::setActiveWindow(&w);
            e.StoreCellEditor();
            e.CheckGridCell(row, col);
            e.HideCellEditors();
            const QString kept = e.keptCode(row, col).value_or(QStringLiteral("-"));
            if (startedFrom != code || stoodOn != code || kept != code ||
                e.WglrGrid->TextMatrix(row, col).trimmed() != shown)
                wrong << where + QStringLiteral(": ") + code + QStringLiteral(" opened on ") + startedFrom +
                             QStringLiteral(", stood on ") + stoodOn + QStringLiteral(", kept ") + kept;
        }
    });
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    for (const char *c : {"KF_FrmSellOut.005", "KF_FrmDBD.005", "KF_FrmMateOut.014",
                          "KF_FrmMateOut.015", "KF_FrmIssueApply.008", "KF_FrmIssueApply.009"})
        EXPECT_TRUE(compared.contains(QString::fromUtf8(c))) << c << '\n' << compared.join(u' ').toStdString();
}

// Every document window's material cell keeps the row its check took, which
// the save confirms again inside its transaction. KM1 entered in line 1 and
// checked, then deleted, stopped, no longer sold or no longer bought on
// another workstation: the confirmation of the rows the window keeps refuses
// it at line 1's cell exactly where the cell's own check, entered again,
// refuses it, and in the same words; back as it was, both take it.
TEST_F(DbInstalledCellLookups, EveryMaterialCellsRowIsConfirmedAsItsCheckTakesIt)
{
    Connection &o = owner();
    const auto addMaterial = [&o] {
        o.insertRow(QStringLiteral("gy_material"),
                    {{QStringLiteral("MNumber"), QStringLiteral("KM1")}, {QStringLiteral("MName"), QStringLiteral("保留件")},
                     {QStringLiteral("stopflag"), 0}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1},
                     {QStringLiteral("isinthemill"), 0}, {QStringLiteral("ispcgl"), 0}, {QStringLiteral("isbzqgl"), 0}});
    };
    addMaterial();
    const QString deleted = QStringLiteral("DELETE FROM gy_material WHERE MNumber = 'KM1'");
    // The changes, each with what takes it back (nothing: KM1 added again).
    const QVector<std::pair<QString, QString>> changes{
        {deleted, {}},
        {QStringLiteral("stopflag = 1"), QStringLiteral("stopflag = 0")},
        {QStringLiteral("issale = 0"), QStringLiteral("issale = 1")},
        {QStringLiteral("ispurchase = 0"), QStringLiteral("ispurchase = 1")},
    };
    // What the cell refuses each change with (deleted, stopped, no longer
    // sold, no longer bought); empty: it still takes KM1.
    const QString sale = QStringLiteral("此存货编码不存在!");
    const QString goods = QStringLiteral("此货物不存在!");
    const QString notForSale = QStringLiteral("此货物不具销售属性或被停用!");
    const QString bought = QStringLiteral("此物料编码不存在或不具备采购属性!");
    const QString stock = QStringLiteral("此物料编码不存在!");
    const QMap<QString, QStringList> refusals{
        {QStringLiteral("Xs_O_OrderBill"), {sale, {}, sale, {}}},
        {QStringLiteral("Xs_Q_Quotation"), {sale, {}, sale, {}}},
        {QStringLiteral("Xs_C_Contract"), {sale, {}, sale, {}}},
        {QStringLiteral("Xs_C_ConsignBill"), {goods, notForSale, notForSale, {}}},
        {QStringLiteral("Xs_Q_QuitWare"), {goods, notForSale, notForSale, {}}},
        {QStringLiteral("Xs_I_InvoiceBill"), {goods, {}, {}, {}}},
        {QStringLiteral("Xs_I_RedInvoice"), {goods, {}, {}, {}}},
        {QStringLiteral("Cg_orderinput"), {bought, {}, {}, bought}},
        {QStringLiteral("Cg_GoodsInput"), {bought, {}, {}, bought}},
        {QStringLiteral("Cg_GoodsOutput"), {bought, {}, {}, bought}},
        {QStringLiteral("Cg_planinput"), {bought, {}, {}, bought}},
        {QStringLiteral("Cg_AskPriceInput"), {bought, {}, {}, bought}},
        {QStringLiteral("KF_FrmIssueApply"), {stock, stock, {}, {}}},
        {QStringLiteral("KF_FrmSellOut"), {stock, {}, stock, {}}},
        {QStringLiteral("KF_FrmStockIn"), {stock, {}, {}, stock}},
        {QStringLiteral("KF_FrmMateOut"), {stock, {}, {}, stock}},
        {QStringLiteral("KF_FrmPDD"), {stock, stock, {}, {}}},
        {QStringLiteral("KF_FrmProductIn"), {stock, {}, stock, {}}},
        {QStringLiteral("KF_StartInput"), {stock, stock, {}, {}}},
        {QStringLiteral("KF_FrmDBD"), {stock, stock, {}, {}}},
        {QStringLiteral("KF_FrmMateIn"), {stock, stock, {}, {}}},
        {QStringLiteral("Balance_KF_MateIn"), {stock, stock, {}, {}}},
    };
    ui_->answer(ResultOk, 100000);
    Connection &c = Session::current().DataConnect();
    QStringList seen;
    eachNewDocument([&](const QString &kind, DocumentWindow &w) {
        if (!refusals.contains(kind))
            return;
        seen << kind;
        EntryGrid &e = *w.entry;
        const int row = e.rowOfLine(1);
        // KM1 entered as the operator enters it; what the cell's check told.
        const auto enter = [&] {
            const qsizetype told = ui_->texts().size();
            e.setCell(row, u"001", QString());
            w.WglrGrid->setFocus();
            e.selectQuietly(row, e.colOf(u"001"));
            e.ShowCellEditor();
            e.Ydtext->setText(QStringLiteral("KM1"));
            QTest::keyClick(e.Ydtext, Qt::Key_Return);
            e.HideCellEditors();
            return ui_->texts().mid(told).join(u'|');
        };
        // What the confirmation of the rows the window keeps refuses, and where.
        const auto confirmed = [&]() -> QString {
            Transaction t(c);
            const BillOutcome out = confirmKeptRows(c, w.keptRows());
            return out ? QString() : out.message + QStringLiteral(" at %1.%2").arg(out.line).arg(out.column);
        };
        ASSERT_EQ(enter(), QString());
        ASSERT_EQ(confirmed(), QString());
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const auto &[change, undo] = changes.at(i);
            const QString words = refusals.value(kind).value(i);
            SCOPED_TRACE(change.toStdString());
            const QString set = QStringLiteral("UPDATE gy_material SET %1 WHERE MNumber = 'KM1'");
            o.execute(undo.isEmpty() ? change : set.arg(change));
            EXPECT_EQ(confirmed(), words.isEmpty() ? QString() : words + QStringLiteral(" at 1.001"));
            EXPECT_EQ(enter(), words);
            if (undo.isEmpty()) {
                o.execute(deleted);
                addMaterial();
            } else {
                o.execute(set.arg(undo));
            }
            EXPECT_EQ(enter(), QString());
            EXPECT_EQ(confirmed(), QString());
        }
    });
    for (const QString &kind : refusals.keys())
        EXPECT_TRUE(seen.contains(kind)) << kind.toStdString();
}

// Through the save itself, a document of each kind of store: KM1 entered in
// line 1 and checked, then deleted or no longer taken on another
// workstation after the checks before the save's transaction (as its first
// statement runs), is refused by the save in the cell's words at that cell,
// and nothing is stored; as it was, the same save goes through.
TEST_F(DbInstalledCellLookups, ASaveRefusesALineRowChangedSinceItsCellWasChecked)
{
    Connection &o = owner();
    o.insertRow(QStringLiteral("gy_material"),
                {{QStringLiteral("MNumber"), QStringLiteral("KM1")}, {QStringLiteral("MName"), QStringLiteral("保留件")},
                 {QStringLiteral("stopflag"), 0}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1},
                 {QStringLiteral("ispcgl"), 0}, {QStringLiteral("isbzqgl"), 0}});
    o.insertRow(QStringLiteral("Cg_OrderType"), {{QStringLiteral("OrderTypeCode"), QStringLiteral("01")},
                                                 {QStringLiteral("OrderTypeName"), QStringLiteral("普通采购")}});
    struct Case {
        const char *kind;
        QVector<std::pair<int, QString>> fields;    // header fields entered by code
        QVector<std::pair<QString, QString>> cells; // line 1's cells after the material
        const char *change, *table;
        QString words;
    };
    const QVector<Case> cases{
        {"Xs_O_OrderBill", {{4, QStringLiteral("C001")}}, {{QStringLiteral("005"), QStringLiteral("2")}},
         "UPDATE gy_material SET issale = 0 WHERE MNumber = 'KM1'", "XS_OrderBillMain",
         QStringLiteral("此存货编码不存在!")},
        {"Cg_orderinput", {{4, QStringLiteral("S001")}}, {{QStringLiteral("005"), QStringLiteral("2")}},
         "DELETE FROM gy_material WHERE MNumber = 'KM1'", "Cg_OrderFormMain",
         QStringLiteral("此物料编码不存在或不具备采购属性!")},
        {"KF_FrmStockIn", {}, {{QStringLiteral("005"), QStringLiteral("A1")}, {QStringLiteral("011"), QStringLiteral("2")}},
         "UPDATE gy_material SET ispurchase = 0 WHERE MNumber = 'KM1'", "Gy_InOutMain",
         QStringLiteral("此物料编码不存在!")},
        {"KF_FrmMateIn", {}, {{QStringLiteral("005"), QStringLiteral("2")}, {QStringLiteral("007"), QStringLiteral("3")}},
         "UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'KM1'", "Gy_InOutMain",
         QStringLiteral("此物料编码不存在!")},
    };
    ui_->answer(ResultOk, 100000);
    Connection &c = Session::current().DataConnect();
    QStringList seen;
    eachNewDocument([&](const QString &kind, DocumentWindow &w) {
        for (const Case &k : cases) {
            if (kind != QString::fromLatin1(k.kind))
                continue;
            seen << kind;
            for (const auto &[index, code] : k.fields) {
                EntryField *f = w.LrText(index);
                f->setValue(code, code);
                f->markUnchecked();
                ASSERT_TRUE(w.CheckHeaderField(index)) << index << ui_->texts().join(u'|').toStdString();
            }
            EntryGrid &e = *w.entry;
            const int row = e.rowOfLine(1);
            const auto enter = [&](const QString &code, const QString &text) {
                w.WglrGrid->setFocus();
                e.selectQuietly(row, e.colOf(code));
                e.ShowCellEditor();
                e.Ydtext->setText(text);
                QTest::keyClick(e.Ydtext, Qt::Key_Return);
                e.HideCellEditors();
            };
            const qsizetype told = ui_->texts().size();
            enter(QStringLiteral("001"), QStringLiteral("KM1"));
            for (const auto &[code, text] : k.cells)
                enter(code, text);
            ASSERT_EQ(ui_->texts().mid(told), QStringList()) << kind.toStdString();
            const QString stored = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(k.table));
            const int before = o.scalar(stored).toInt();
            // The other workstation's change, committed before the save's
            // transaction reads anything: here it goes with the save's
            // rollback.
            bool changed = false;
            c.setStatementTrace([&](const TracedStatement &) {
                if (!changed && c.inTransaction()) {
                    changed = true;
                    c.execute(QString::fromLatin1(k.change));
                }
            });
            w.runToolbarAction(QStringLiteral("bc"));
            c.setStatementTrace({});
            EXPECT_TRUE(changed);
            EXPECT_EQ(ui_->texts().mid(told), QStringList{k.words}) << kind.toStdString();
            EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
            EXPECT_EQ(std::pair(w.WglrGrid->Row(), w.WglrGrid->Col()), std::pair(row, e.colOf(u"001")));
            EXPECT_EQ(o.scalar(stored).toInt(), before);
            w.runToolbarAction(QStringLiteral("bc"));
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
            EXPECT_EQ(o.scalar(stored).toInt(), before + 1);
        }
    });
    EXPECT_EQ(seen.size(), cases.size());
}
