#include "app/InstalledDocumentEntry.h"
#include "purchasing/invoices/InvoiceParams.h"
#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "sales/DocumentWindowDriving.h"
#include "sales/plans/SalesPlanDemo.h"
#include "sales/plans/SalesPlanWindows.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "templates/GridEditWindow.h"
#include "widgets/Grid.h"
#include "widgets/EntryField.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ly;

namespace {

const QString kOutOfRange = QStringLiteral("录入数据超出允许范围!");

// The purchasing documents' figures the tables must reach: the quantities,
// prices and amounts of the order, the plan, the request for quotation,
// both notices and each kind of invoice (by its type after the "/"), where
// a price the line works out of an amount is kept to the decimals its cell
// keeps.
const char *const kPurchaseFigures[] = {
    "Cg_orderinput:005",    "Cg_orderinput:006",    "Cg_orderinput:007",    "Cg_planinput:005",
    "Cg_AskPriceInput:005", "Cg_AskPriceInput:006", "Cg_AskPriceInput:007", "Cg_GoodsInput:006",
    "Cg_GoodsInput:008",    "Cg_GoodsOutput:006",   "Cg_GoodsOutput:008",   "Cg_InvoiceBill/1:007",
    "Cg_InvoiceBill/2:010", "Cg_InvoiceBill/3:005", "Cg_InvoiceBill/3:007", "Cg_InvoiceBill/4:006",
    "Cg_InvoiceBill/4:008", "Cg_InvoiceBill/4:010", "Cg_InvoiceBill/5:007", "Cg_InvoiceBill/6:010",
};

// The figures tried against a limit: one decimal more, one integer digit
// more, and exactly the limit (its decimals, its integer digits).
struct LimitFigures {
    QString moreDecimals, moreDigits, exactDecimals, exactDigits;
    QString decimalsKept, digitsKept; // what keys leave of the first two
};

LimitFigures figuresFor(const NumberLimit &l)
{
    // A whole number's limit has no decimals to try.
    const bool decimals = l.decimals > 0;
    return {QStringLiteral("1.") + QString(l.decimals + 1, u'1'),
            QString(l.intDigits + 1, u'1'),
            decimals ? QStringLiteral("1.") + QString(l.decimals, u'1') : QStringLiteral("1"),
            QString(l.intDigits, u'1'),
            decimals ? QStringLiteral("1.") + QString(l.decimals, u'1') : QString(),
            QString(l.intDigits, u'1')};
}

// Whether two figure texts are the same figure (red documents show their
// stored negative figures as typed, positive).
bool sameFigure(const QString &shown, const QString &typed)
{
    const std::optional<Decimal> a = storedNumber(shown), b = storedNumber(typed);
    return a && b && a->abs() == b->abs();
}

// The installed windows on an account set that keeps two decimals of
// quantities and amounts and four of prices in figures of 16 places, loaded
// as the login loads them (the account set's options, then the fields'
// digits from them).
class DbFiguresAsTyped : public InstalledDocumentEntryTest {
protected:
    void SetUp() override
    {
        InstalledDocumentEntryTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '2' "
                                       "WHERE SystemCode = 'Cwzz' AND ItemCode = 'cwslxsws'"));
        // A plan of every kind in the login's year: the plan editors have rows to type into.
        addSalesPlanDemoData(owner());
        LoadSessionParams(session_.DataConnect(), session_.params);
        applyNumberPrecisions(session_.params);
        ASSERT_EQ(session_.params.Int_QuantityDecimals, 2);
        ASSERT_EQ(session_.params.Int_QuantityWidth, 16);
    }
    std::string toldSince(qsizetype told) const { return ui_->texts().mid(told).join(u'|').toStdString(); }

    // The editable figure columns of a window's grid that have digits to
    // keep to, with their limits.
    static QVector<std::pair<QString, NumberLimit>> figureColumns(const EntryGrid &e)
    {
        QVector<std::pair<QString, NumberLimit>> columns;
        for (int c = e.beginCol(); c <= e.lastCol(); ++c) {
            const ColSpecs &s = e.layout.col(c).Specs;
            if (!e.editableShown(c) || !isFigureType(s.Text_Data_Type))
                continue;
            if (const std::optional<NumberLimit> l =
                    figureLimit({s.Text_Data_Type, s.Text_Int_Length, s.Text_Deci_Length}, numberPrecisions()))
                columns.append({e.layout.col(c).Texts.ColIndex.trimmed(), *l});
        }
        return columns;
    }
    // The enabled figure fields of a window's header with their limits.
    static QVector<std::pair<int, NumberLimit>> figureFields(DocumentWindow &w)
    {
        QVector<std::pair<int, NumberLimit>> fields;
        for (int i = 0; i < w.fieldCount(); ++i) {
            EntryField *f = w.LrText(i);
            if (!f || !f->isEnabled() || !f->isVisible() || f->isReadOnly() || !isFigureType(f->fieldLayout().dataType))
                continue;
            const FieldLayout &l = f->fieldLayout();
            if (const std::optional<NumberLimit> limit =
                    figureLimit({l.dataType, l.intLength, l.deciLength}, numberPrecisions()))
                fields.append({i, *limit});
        }
        return fields;
    }

    // What the editor of cell `code` of line 1 holds after `text` is typed
    // by keys, and what was told; the cell is left as it was (Esc).
    std::pair<QString, std::string> typedInCell(DocumentWindow &w, const QString &code, const QString &text)
    {
        const qsizetype told = ui_->texts().size();
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(code));
        QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
        QTest::keyClicks(w.entry->Ydtext, text.mid(1));
        const QString held = w.entry->Ydtext->text();
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
        return {held, toldSince(told)};
    }
    // The same for `text` pasted over the editor's text.
    std::pair<QString, std::string> pastedInCell(DocumentWindow &w, const QString &code, const QString &text)
    {
        const qsizetype told = ui_->texts().size();
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(1), w.entry->colOf(code));
        w.entry->ShowCellEditor();
        const QString before = w.entry->Ydtext->text();
        QApplication::clipboard()->setText(text);
        w.entry->Ydtext->selectAll();
        w.entry->Ydtext->paste();
        const QString held = w.entry->Ydtext->text();
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
        return {held == before && held != text ? QStringLiteral("<as it was>") : held, toldSince(told)};
    }
    // The same in header field `index`, its text put back afterwards.
    std::pair<QString, std::string> enteredInField(DocumentWindow &w, int index, const QString &text, bool paste)
    {
        EntryField &f = *w.LrText(index);
        const QString before = f.text();
        const qsizetype told = ui_->texts().size();
        f.setFocus();
        f.selectAll();
        if (paste) {
            QApplication::clipboard()->setText(text);
            f.paste();
        } else {
            QTest::keyClicks(&f, text);
        }
        const QString held = f.text();
        f.setValue(before);
        return {paste && held == before && held != text ? QStringLiteral("<as it was>") : held, toldSince(told)};
    }

    // The ways a document window of `kind` opens on a new document, each
    // named as the table names its figures: the purchase invoice window in
    // each of its kinds (their layouts, signs and periods differ), every
    // other window once, as its menu opens it.
    using Opening = std::pair<QString, std::function<void(DocumentWindow &)>>;
    static QVector<Opening> openings(const QString &kind)
    {
        if (kind != u"Cg_InvoiceBill")
            return {{kind, [](DocumentWindow &w) { showWithParams(w, DocumentOpen{}); }}};
        QVector<Opening> kinds;
        for (int type = 1; type <= 6; ++type)
            kinds.append({kind + u'/' + QString::number(type), [type](DocumentWindow &w) {
                              dynamic_cast<ParameterizedWindow<InvoiceBillParams> &>(w).setWindowParams({{}, type});
                              w.show();
                              EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
                              w.activateWindow();
                              QApplication::setActiveWindow(&w);
                          }});
        return kinds;
    }

    // A grid-edit window shown with its rows (a query window's, all of them;
    // a plan editor's of the login's year, as its selector opens it).
    void showGridEdit(GridEditWindow &w)
    {
        const int year = session_.ctx.Int_AccYear;
        if (auto *depts = dynamic_cast<ParameterizedWindow<DeptPlanRange> *>(&w))
            depts->setWindowParams(DeptPlanRange{.yearText = QString::number(year), .year = year});
        else if (auto *plans = dynamic_cast<ParameterizedWindow<PlanEditorParams> *>(&w))
            plans->setWindowParams(PlanEditorParams{.Lng_PlanYear = year});
        w.show();
        if (!w.description().queryKind.isEmpty())
            w.Sub_Query();
    }

    // What the editor of a grid-edit window's cell holds after `text` is
    // typed or pasted into it, and what was told; the cell is left as it was.
    std::pair<QString, std::string> enteredInGridEdit(GridEditWindow &w, int row, int col, const QString &text,
                                                      bool paste)
    {
        const qsizetype told = ui_->texts().size();
        w.WglrGrid->setFocus();
        w.WglrGrid->setRow(row);
        w.WglrGrid->setCol(col);
        QString before;
        if (paste) {
            // By Ctrl+V on the cell not in edit, which opens its editor
            // with the paste.
            w.ShowCellEditor();
            before = w.Ydtext->text();
            QTest::keyClick(w.Ydtext, Qt::Key_Escape);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(w.WglrGrid, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
            QTest::keyClicks(w.Ydtext, text.mid(1));
        }
        const QString held = w.Ydtext->text();
        QTest::keyClick(w.Ydtext, Qt::Key_Escape);
        return {paste && held == before && held != text ? QStringLiteral("<as it was>") : held, toldSince(told)};
    }

    // A figure beyond its limit, typed, stops at the limit without a word;
    // pasted, it is refused whole in the words for it; exactly the limit is
    // taken as it stands either way.
    void expectTheDoorsOf(const LimitFigures &f, const std::function<std::pair<QString, std::string>(const QString &, bool)> &enter)
    {
        const std::string refused = kOutOfRange.toStdString();
        using Outcome = std::pair<QString, std::string>;
        if (!f.decimalsKept.isEmpty()) {
            EXPECT_EQ(enter(f.moreDecimals, false), (Outcome{f.decimalsKept, ""}))
                << "typed " << f.moreDecimals.toStdString();
        }
        EXPECT_EQ(enter(f.moreDigits, false), (Outcome{f.digitsKept, ""})) << "typed " << f.moreDigits.toStdString();
        if (!f.decimalsKept.isEmpty()) {
            EXPECT_EQ(enter(f.moreDecimals, true), (Outcome{QStringLiteral("<as it was>"), refused}))
                << "pasted " << f.moreDecimals.toStdString();
        }
        EXPECT_EQ(enter(f.moreDigits, true), (Outcome{QStringLiteral("<as it was>"), refused}))
            << "pasted " << f.moreDigits.toStdString();
        for (const QString &exact : {f.exactDecimals, f.exactDigits}) {
            if (exact.isEmpty())
                continue;
            EXPECT_EQ(enter(exact, false), (Outcome{exact, ""})) << "typed " << exact.toStdString();
            EXPECT_EQ(enter(exact, true), (Outcome{exact, ""})) << "pasted " << exact.toStdString();
        }
    }

    // The code of the grid column a window's lines name their material in.
    static QString materialColumn(const EntryGrid &e)
    {
        for (int c = e.beginCol(); c <= e.lastCol(); ++c) {
            const QString field = e.layout.col(c).Texts.FieldsName.trimmed().toLower();
            if (field == u"warecode" || field == u"mnumber")
                return e.layout.col(c).Texts.ColIndex.trimmed();
        }
        return QStringLiteral("001");
    }

    // What the document's line 1 holds on file under the view column its
    // grid column reads (the window's own reading where it names none): a
    // price the window works out again as it shows a line is still the
    // price stored.
    QString storedCell(DocumentWindow &w, const QString &code)
    {
        const DocumentDescription &d = w.description();
        const QString field = w.entry->layout.col(w.entry->colOf(code)).Texts.FieldsName.trimmed();
        const RecordSet rs = owner().query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.view, d.idColumn),
                                           {w.billId()});
        if (field.isEmpty() || !rs.hasField(field) || rs.recordCount() != 1)
            return cell(w, 1, code);
        return rs.dec(field).toString();
    }

    long long count(const QString &table)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }

    // Whether the stored document's lines, as its view holds them, show an
    // amount, a net and a tax; each such line's amount is expected to be its
    // net plus its tax in either currency.
    bool expectMoneyAddsUp(DocumentWindow &w)
    {
        static const char16_t *const parts[][3] = {
            {u"TaxMoneyYb", u"MoneyYb", u"MoneyTotalYb"}, {u"TaxMoneyBb", u"MoneyBb", u"MoneyTotalBb"},
            {u"TaxMoneyYb", u"MoneyYb", u"TotalMoneyYb"}, {u"TaxMoneyBb", u"MoneyBb", u"TotalMoneyBb"}};
        const DocumentDescription &d = w.description();
        RecordSet rs = owner().query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.view, d.idColumn),
                                     {w.billId()});
        bool shown = false;
        for (const auto &[tax, net, whole] : parts) {
            if (!rs.hasField(tax) || !rs.hasField(net) || !rs.hasField(whole))
                continue;
            shown = true;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                EXPECT_EQ(rs.dec(tax) + rs.dec(net), rs.dec(whole))
                    << QStringView(tax).toString().toStdString() << ' ' << rs.dec(tax).toString().toStdString()
                    << " + " << rs.dec(net).toString().toStdString() << " = "
                    << rs.dec(whole).toString().toStdString();
        }
        return shown;
    }
};

} // namespace

// Every editable figure of every document window, in its header and its
// grid, enumerated from the installed layouts, typed by keys and pasted: a
// figure of one decimal or one integer digit more than its column keeps
// stops at the limit as typed and is refused whole, in words, as pasted;
// one of exactly the limit's decimals or integer digits is taken as it
// stands. So it is in every grid-edit window's figure cells, on the first
// row that takes an edit (the sales plan editors' on a plan of the login's
// year). The sales invoices' 开票数量 and 折扣额 (types without a sign) are
// held to the account set's digits as the signed ones are.
TEST_F(DbFiguresAsTyped, EveryFigureStopsOrIsRefusedAtItsLimitAndTakesTheLimitItself)
{
    QStringList swept;
    for (const QString &kind : registry_.registeredKinds()) {
        const bool document = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        registry_.release(kind);
        for (const auto &[name, open] : document ? openings(kind) : QVector<Opening>{}) {
            auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
            SCOPED_TRACE(name.toStdString());
            open(*w);
            enterNewDocument(*w);
            for (const auto &[index, limit] : figureFields(*w)) {
                SCOPED_TRACE("field " + std::to_string(index));
                swept << name + u':' + QString::number(index);
                expectTheDoorsOf(figuresFor(limit), [&, i = index](const QString &text, bool paste) {
                    return enteredInField(*w, i, text, paste);
                });
            }
            if (w->entry && w->description().hasLines) {
                for (const auto &[code, limit] : figureColumns(*w->entry)) {
                    SCOPED_TRACE("cell " + code.toStdString());
                    swept << name + u':' + code;
                    expectTheDoorsOf(figuresFor(limit), [&, c = code](const QString &text, bool paste) {
                        return paste ? pastedInCell(*w, c, text) : typedInCell(*w, c, text);
                    });
                }
            }
            registry_.release(kind);
        }
    }
    // The grid-edit windows, on the first row of each that takes an edit.
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<GridEditWindow *>(registry_.instance(kind));
        if (!w) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showGridEdit(*w);
        const GridLayout &layout = w->gridLayout();
        for (int c = std::max(0, layout.Settings.BeginCol); c <= layout.LastCol() && w->CanEditGrid(); ++c) {
            const ColSpecs &spec = layout.col(c).Specs;
            const std::optional<NumberLimit> limit =
                figureLimit({spec.Text_Data_Type, spec.Text_Int_Length, spec.Text_Deci_Length}, numberPrecisions());
            if (!layout.col(c).Flags.Edit_Flag || !isFigureType(spec.Text_Data_Type) || !limit ||
                w->WglrGrid->ColHidden(c))
                continue;
            int row = w->WglrGrid->FixedRows();
            for (; row < w->WglrGrid->Rows(); ++row) {
                w->WglrGrid->setRow(row);
                w->WglrGrid->setCol(c);
                w->ShowCellEditor();
                const bool opens = w->editorOpen();
                if (opens)
                    QTest::keyClick(w->Ydtext, Qt::Key_Escape);
                if (opens)
                    break;
            }
            if (row >= w->WglrGrid->Rows())
                continue;
            const QString code = layout.col(c).Texts.ColIndex.trimmed();
            SCOPED_TRACE("cell " + code.toStdString());
            swept << kind + u':' + code;
            expectTheDoorsOf(figuresFor(*limit), [&, r = row, col = c](const QString &text, bool paste) {
                return enteredInGridEdit(*w, r, col, text, paste);
            });
        }
        w->close();
        registry_.release(kind);
    }
    for (const char *figure : {"Xs_I_InvoiceBill:005", "Xs_I_InvoiceBill:013", "Xs_I_UseInvoice:004",
                               "Xs_I_UseInvoice:012", "Xs_I_RedInvoice:005", "Xs_I_RedInvoice:013",
                               "Xs_I_UseRedInvoice:004", "Xs_I_UseRedInvoice:012", "Tr_RoadLading:5",
                               "Xs_O_OrderBill:005", "Xs_Q_Quotation:005", "Xs_C_ConsignBill:005",
                               "Xs_Q_QuitWare:006", "Balance_KF_MateIn:005", "Xs_M_ReturnMoney:13"})
        EXPECT_TRUE(swept.contains(QString::fromLatin1(figure))) << figure;
    for (const char *figure : kPurchaseFigures)
        EXPECT_TRUE(swept.contains(QString::fromLatin1(figure))) << figure;
    for (const char *figure : {"KF_FrmNowQuan:009", "KF_FrmNowQuan:011", "XS_B_PriceList:008", "XS_B_PriceList:009",
                               "Gy_BillNumber:006", "Xs_P_CusPlan:005", "Xs_P_WarePlan:007", "Xs_P_PersonPlan:007",
                               "Xs_P_DeptPlan:003"})
        EXPECT_TRUE(swept.contains(QString::fromLatin1(figure))) << figure;
    EXPECT_GE(swept.size(), 120) << swept.join(u' ').toStdString();
}

// Every editable figure column of every document window's grid, every
// figure field of its header on a new document, and every figure cell of a
// grid-edit window on its first row: exactly the limit's
// decimals typed there and saved is stored as typed (a header field as the
// document read back shows it, a cell as its line's view holds it), or the
// save is refused in words and stores nothing; no store rounds it. In the
// sales invoices, the road lading, the sales order, the quotation, the
// delivery, the return, the costing receipt and the purchasing documents
// the figure is stored.
TEST_F(DbFiguresAsTyped, AFigureOfExactlyTheLimitIsStoredAsTyped)
{
    QStringList stored, refused, addedUp;
    const auto tryOne = [&](const QString &kind, const Opening &opening, const QString &place,
                            const std::function<void(DocumentWindow &)> &enter,
                            const std::function<QString(DocumentWindow &)> &shown, const QString &typed) {
        const QString &name = opening.first;
        SCOPED_TRACE((name + u' ' + place + u' ' + typed).toStdString());
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        opening.second(*w);
        enterNewDocument(*w, w->entry ? materialColumn(*w->entry) : QStringLiteral("001"));
        const long long before = count(w->description().headerTable);
        const qsizetype told = ui_->texts().size();
        enter(*w);
        if (toldSince(told).empty())
            w->runToolbarAction(QStringLiteral("bc"));
        const std::string said = toldSince(told);
        if (w->billId() > 0 && w->operStatus() != u"2" && count(w->description().headerTable) == before + 1) {
            w->LoadBill(w->billId());
            EXPECT_TRUE(sameFigure(shown(*w), typed)) << shown(*w).toStdString() << " | " << said;
            stored << name + u':' + place;
            if (expectMoneyAddsUp(*w))
                addedUp << name;
        } else {
            EXPECT_NE(said, "") << "nothing stored and nothing told";
            EXPECT_EQ(count(w->description().headerTable), before);
            refused << name + u':' + place + u' ' + QString::fromStdString(said);
        }
        registry_.release(kind);
    };
    for (const QString &kind : registry_.registeredKinds()) {
        const bool document = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        registry_.release(kind);
        for (const Opening &opening : document ? openings(kind) : QVector<Opening>{}) {
            QVector<std::pair<QString, NumberLimit>> columns;
            QVector<std::pair<int, NumberLimit>> fields;
            {
                auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
                opening.second(*w);
                enterNewDocument(*w);
                fields = figureFields(*w);
                if (w->entry && w->description().hasLines)
                    columns = figureColumns(*w->entry);
                registry_.release(kind);
            }
            for (const auto &[index, limit] : fields) {
                const QString typed = figuresFor(limit).exactDecimals;
                tryOne(
                    kind, opening, QString::number(index),
                    [&, i = index](DocumentWindow &w) { type(w, i, typed, i == 0 ? 1 : 0); },
                    [i = index](DocumentWindow &w) { return w.headerText(i); }, typed);
            }
            for (const auto &[code, limit] : columns) {
                const QString typed = figuresFor(limit).exactDecimals;
                tryOne(
                    kind, opening, code, [&, c = code](DocumentWindow &w) { typeCell(w, 1, c, typed); },
                    [this, c = code](DocumentWindow &w) { return storedCell(w, c); }, typed);
            }
        }
    }
    // The grid-edit windows' figure cells on their first row that takes an
    // edit: the row written and read again holds the figure as typed.
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<GridEditWindow *>(registry_.instance(kind));
        if (!w) {
            registry_.release(kind);
            continue;
        }
        showGridEdit(*w);
        const GridLayout &layout = w->gridLayout();
        for (int c = std::max(0, layout.Settings.BeginCol); c <= layout.LastCol() && w->CanEditGrid(); ++c) {
            const ColSpecs &spec = layout.col(c).Specs;
            const std::optional<NumberLimit> limit =
                figureLimit({spec.Text_Data_Type, spec.Text_Int_Length, spec.Text_Deci_Length}, numberPrecisions());
            const int row = w->WglrGrid->FixedRows();
            if (!layout.col(c).Flags.Edit_Flag || !isFigureType(spec.Text_Data_Type) || !limit ||
                w->WglrGrid->ColHidden(c) || row >= w->WglrGrid->Rows())
                continue;
            const QString code = layout.col(c).Texts.ColIndex.trimmed();
            const QString typed = figuresFor(*limit).exactDecimals;
            SCOPED_TRACE((kind + u' ' + code + u' ' + typed).toStdString());
            const qsizetype told = ui_->texts().size();
            w->WglrGrid->setFocus();
            w->WglrGrid->setRow(row);
            w->WglrGrid->setCol(c);
            QTest::keyClick(w->WglrGrid, typed.at(0).toLatin1());
            if (!w->editorOpen())
                continue;
            QTest::keyClicks(w->Ydtext, typed.mid(1));
            if (w->FinishCellEdit() && toldSince(told).empty()) {
                w->LoadRecords();
                EXPECT_TRUE(sameFigure(w->cell(row, code), typed)) << w->cell(row, code).toStdString();
                stored << kind + u':' + code;
            } else {
                EXPECT_NE(toldSince(told), "") << "nothing stored and nothing told";
                refused << kind + u':' + code + u' ' + QString::fromStdString(toldSince(told));
            }
        }
        w->close();
        registry_.release(kind);
    }
    for (const char *figure : {"Xs_I_InvoiceBill:005", "Xs_I_InvoiceBill:013", "Xs_I_UseInvoice:004",
                               "Xs_I_UseInvoice:012", "Xs_I_RedInvoice:005", "Xs_I_RedInvoice:013",
                               "Xs_I_UseRedInvoice:004", "Xs_I_UseRedInvoice:012", "Tr_RoadLading:5",
                               "Xs_O_OrderBill:005", "Xs_Q_Quotation:005", "Xs_C_ConsignBill:005",
                               "Balance_KF_MateIn:005", "Xs_M_ReturnMoney:13", "KF_FrmNowQuan:009"})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(figure)))
            << figure << "\nrefused: " << refused.join(u'\n').toStdString();
    for (const char *figure : kPurchaseFigures)
        EXPECT_TRUE(stored.contains(QString::fromLatin1(figure)))
            << figure << "\nrefused: " << refused.join(u'\n').toStdString();
    // The purchase order and every kind of purchase invoice stored lines
    // whose amounts were compared with their nets and taxes.
    for (const char *document : {"Cg_orderinput", "Cg_InvoiceBill/1", "Cg_InvoiceBill/2", "Cg_InvoiceBill/3",
                                 "Cg_InvoiceBill/4", "Cg_InvoiceBill/5", "Cg_InvoiceBill/6"})
        EXPECT_TRUE(addedUp.contains(QString::fromLatin1(document))) << document;
    EXPECT_GE(stored.size(), 80) << "refused: " << refused.join(u'\n').toStdString();
}

// A figure beyond what its cell takes that reaches 保存 all the same (put in
// the line as a fill puts its figures, past the cell's editor): one decimal
// more, or one integer digit more, in every editable figure column of the
// grid of every document window: purchasing, sales, settlement and
// warehouse. The save refuses it in words at its line and stores nothing; no
// store keeps it rounded. So it is in every purchasing document and in
// every warehouse document.
TEST_F(DbFiguresAsTyped, AFigureBeyondItsCellThatReachesTheSaveIsRefusedThere)
{
    QStringList refusedAtSave, storedAnyway;
    for (const QString &kind : registry_.registeredKinds()) {
        const bool document = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        registry_.release(kind);
        for (const Opening &opening : document ? openings(kind) : QVector<Opening>{}) {
            QVector<std::pair<QString, NumberLimit>> columns;
            {
                auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
                opening.second(*w);
                enterNewDocument(*w);
                if (w->entry && w->description().hasLines)
                    columns = figureColumns(*w->entry);
                registry_.release(kind);
            }
            for (const auto &[code, limit] : columns) {
                const LimitFigures f = figuresFor(limit);
                for (const QString &beyond : {f.decimalsKept.isEmpty() ? QString() : f.moreDecimals, f.moreDigits}) {
                    if (beyond.isEmpty())
                        continue;
                    const QString place = opening.first + u':' + code;
                    SCOPED_TRACE((place + u' ' + beyond).toStdString());
                    auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
                    opening.second(*w);
                    enterNewDocument(*w, w->entry ? materialColumn(*w->entry) : QStringLiteral("001"));
                    const long long before = count(w->description().headerTable);
                    const qsizetype told = ui_->texts().size();
                    w->entry->setCell(w->entry->rowOfLine(1), code, beyond);
                    w->runToolbarAction(QStringLiteral("bc"));
                    const QString said = ui_->texts().mid(told).join(u'|');
                    if (count(w->description().headerTable) == before && said.contains(kOutOfRange)) {
                        refusedAtSave << place;
                    } else {
                        storedAnyway << place + u' ' + beyond + u' ' + said;
                        EXPECT_EQ(count(w->description().headerTable), before) << said.toStdString();
                        EXPECT_TRUE(said.contains(kOutOfRange)) << said.toStdString();
                    }
                    registry_.release(kind);
                }
            }
        }
    }
    for (const char *figure : kPurchaseFigures)
        EXPECT_TRUE(refusedAtSave.contains(QString::fromLatin1(figure)))
            << figure << "\nnot refused: " << storedAnyway.join(u'\n').toStdString();
    for (const char *kind : {"KF_FrmDBD", "KF_FrmMateIn", "KF_FrmMateOut", "KF_FrmIssueApply", "KF_FrmOtherIn",
                             "KF_FrmOtherOut", "KF_FrmPDD", "KF_FrmProductIn", "KF_FrmSellOut", "KF_FrmStartStockIn",
                             "KF_FrmStockIn", "KF_StartInput"}) {
        const QString prefix = QString::fromLatin1(kind) + u':';
        EXPECT_TRUE(std::any_of(refusedAtSave.cbegin(), refusedAtSave.cend(),
                                [&prefix](const QString &place) { return place.startsWith(prefix); }))
            << kind << "\nnot refused: " << storedAnyway.join(u'\n').toStdString();
    }
}
