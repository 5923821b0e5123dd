#pragma once
#include "templates/DocumentWindow.h"
#include "core/FieldChecks.h"

#include <functional>

class QMenu;
class QRadioButton;

namespace ly {

// What the material cell of a warehouse document's line takes where its
// check finds the materials that meet `condition` (a fixed text; empty: any
// material), for the save to confirm the row it keeps: refused as that
// check refuses ("此物料编码不存在!").
KeptCellRule lineMaterialRule(const QString &condition);

// What a warehouse document adds to its document description: the header
// field of its warehouse, which gates the grid, numbers the document and
// decides its areas, batches and prices.
struct WarehouseDocumentDescription {
    DocumentDescription document;
    int warehouseField = 1;
    int sourceField = -1; // the source document's number (its lookup offers the colour's sources); -1: none
    // The header fields a fill takes from the source that stay the source's
    // while one is named (its partner; a warehouse or department the source
    // decides): closed once a fill gave them a value, and on an edit of a
    // document that names its source; open again when the source field of a
    // new document is emptied.
    QVector<int> sourceKeptFields;
    // Grid columns shown only for a warehouse that manages storage areas
    // (and only while areas are managed at all).
    QStringList areaColumns;
    // The columns that show a row's name (an area's, say) and the columns
    // of the line that keep its code: their lookups open on that code.
    QVector<std::pair<QString, QString>> keptCodes;
    // The column among them that shows a line's storage area, which the
    // save confirms as a leaf area of the document's warehouse; empty: none.
    QString storageAreaColumn;
    // The plan price and plan money columns, shown only for a warehouse
    // priced by plan ("计划价法"), and what plan money is worked from.
    QString planPriceColumn;
    QString planMoneyColumn;
    QString materialColumn;
    QString planQuantityColumn;
    // The colour options 蓝字/红字 on a new document; false: hidden, and the
    // document is never red.
    bool colourOptions = true;
    // The grid opens no editor on a new document before its warehouse is
    // entered; false: lines may come first.
    bool gridNeedsWarehouse = true;
};

// The template of every warehouse receipt and issue: the document window
// with the colour options 蓝字 (OptBlue) and 红字 (OptRed), which are open only
// while a new document is entered (a click starts the new document afresh in
// that colour; the operator always types positive quantities), a grid that
// opens no editor on a new document before its warehouse is entered
// ("请先输入仓库!"), the number previewed for the warehouse once it is
// accepted, the working columns 1 to 3 of the grid (area code, batch flag,
// shelf-life flag) hidden, and the popup menu 库存管理系统 with 查询现存量.
// Open mode "3" (from the ledgers) is read-only, as in every document window.
//
// A copy supplies its description, its loading and saving (DocumentWindow's
// hooks), its source fill and the text of the stock query.
class WarehouseDocumentWindow : public DocumentWindow {
    Q_OBJECT
public:
    WarehouseDocumentWindow(WarehouseDocumentDescription description, QWidget *parent = nullptr);

    QRadioButton *OptBlue = nullptr;
    QRadioButton *OptRed = nullptr;
    QMenu *mnuSys = nullptr;
    QAction *mnuNowQuan = nullptr;

    bool isRed() const;
    // Selects the colour by code (loading): never starts a new document.
    void setRed(bool red);
    // A stored document's colour, the options closed: it keeps it.
    void showLoadedColour(bool red);
    int warehouseField() const { return warehouseField_; }
    QString warehouseCode() const { return headerTag(warehouseField_).trimmed(); }
    int sourceField() const { return sourceField_; }

    // The grid's gate: false while browsing, and on a new document without
    // warehouse (told, the focus goes to the warehouse field).
    bool canEnterGrid();
    // 查询现存量: the copy's text of the cursor line's stock, shown.
    void showCurrentStock();

    // The warehouse lookup offers the operator's warehouses ("czybm"), the
    // source lookup the sources of the document's colour ("billtype": "1"
    // red, "0" blue), the grid's lookups what the warehouse holds ("whcode").
    StoredQuery headerLookupQuery(int index) override;
    StoredQuery gridLookupQuery(int col);

    // The price mode of the warehouse last accepted or loaded in this
    // window, and whether that warehouse keeps no storage areas.
    QString whPriceMode() const { return whPriceMode_; }
    bool whNoArea() const { return whNoArea_; }
    static bool isPlanPriceMode(const QString &mode);
    // The print layout of the shown document: "plan" for a warehouse priced
    // by plan, else "default".
    virtual QString printLayoutCode() const;

protected:
    // The stock of the cursor's line as the operator is told it.
    virtual QString currentStockMessage(int row) = 0;
    // After a header field passed its check on a changed text.
    virtual void warehouseFieldChecked(int index) { Q_UNUSED(index); }
    // The new document's defaults besides the colour options.
    virtual void warehouseNewDefaults() {}

    // What a line needs before the cursor leaves it, as `check(areaShown,
    // row)` tells it: the area is asked only while its column shows.
    template <class Check>
    void checkLinesBeforeLeaving(Check check)
    {
        entry->checkLine = [this, check](int row) {
            const int area = entry->colOf(u"005");
            const BillOutcome o = check(area >= 0 && !WglrGrid->ColHidden(area), row);
            return o ? CellCheck::passed() : CellCheck::refused(o.message, entry->colOf(o.column));
        };
    }

    // The columns of the shown document's warehouse (after a load): areas
    // and plan prices as that warehouse keeps them.
    void showWarehouseColumns();
    // The same in two steps, for a document read whole before it is shown:
    // what warehouse `code` keeps, read with the document, then shown
    // without a statement.
    struct WarehouseColumns {
        bool found = false;
        bool noArea = false;
        QString priceMode;
    };
    static WarehouseColumns readWarehouseColumns(const QString &code);
    void showWarehouseColumns(const WarehouseColumns &warehouse);
    // A warehouse accepted on a new document: its columns, and the lines
    // re-priced at plan price when it is priced by plan.
    void applyWarehouseSettings();
    // The warehouse field passed its check: the number previewed for it (a
    // new document), then its settings.
    void warehouseChecked();

    // A fill from the source names it only once all it shows is read:
    // `read` reads the source, its names, the number preview and the lines
    // and hands back what shows them without a statement, or nothing when
    // it refused the source (told). A read that fails leaves the window as
    // it was before the source field's check: the field names again the
    // source it named then, or none, over the lines and partner it shows.
    void fillWhole(const std::function<DocumentShowing()> &read);

    void newDocumentDefaults() final;
    void showEvent(QShowEvent *event) override;
    void printDocument(const QString &key) override;
    void headerFieldChecked(int index) final;
    void enableDocumentControls(bool editing) override;

private:
    void colourClicked(bool red);
    void closeSourceKeptFields();

    void setColumnsHidden(const QStringList &keys, bool hidden);
    void repriceAtPlan();
    // Once the window is first shown: totals of what it opened with, the
    // focus on the first header field.
    void firstShown();

    int warehouseField_;
    int sourceField_;
    bool colourOptions_;
    bool gridNeedsWarehouse_;
    QStringList areaColumns_;
    QString planPriceColumn_;
    QString planMoneyColumn_;
    QString materialColumn_;
    QString planQuantityColumn_;
    QString whPriceMode_;
    bool whNoArea_ = false;
    bool shownOnce_ = false;
    QVector<int> sourceKeptFields_;
    // The source the window showed before the source field's last check:
    // its number and id.
    QString shownSourceText_, shownSourceTag_;
};

} // namespace ly

namespace ly {

// What a document between two warehouses adds to its document description:
// the header fields of the sending and the receiving warehouse, each side's
// storage-area name column with the hidden code column beside it, and the
// plan price columns, which follow the receiving warehouse.
struct TwoWarehouseDocumentDescription {
    DocumentDescription document;
    int sendingField = 4;
    int receivingField = 5;
    QString areaColumn1, areaCodeColumn1; // sending side: name, code
    QString areaColumn2, areaCodeColumn2; // receiving side
    QString planPriceColumn;
    QString planMoneyColumn;
    QString batchColumn; // shown while batches are managed
    // The same warehouse on both sides, told at the field just checked.
    QString sameAsReceivingMessage; // at the sending field
    QString sameAsSendingMessage;   // at the receiving field
};

// The warehouse document template for a document that moves stock between
// two warehouses (a transfer): a grid that opens no editor on a new document
// before both warehouses are entered ("请先输入仓库!"), each side's area
// column shown for a warehouse that keeps areas (while areas are managed),
// its area lookup within that side's warehouse, a changed warehouse
// clearing its side's areas, the same warehouse on both sides refused (the
// field emptied), and the plan columns and print layout of the receiving
// warehouse's price mode; the batch column while batches are managed.
class TwoWarehouseDocumentWindow : public DocumentWindow {
    Q_OBJECT
public:
    TwoWarehouseDocumentWindow(TwoWarehouseDocumentDescription description, QWidget *parent = nullptr);

    enum Side { Sending = 1, Receiving = 2 };
    QString warehouseCode(Side side) const;
    bool canEnterGrid();
    StoredQuery headerLookupQuery(int index) override;
    StoredQuery gridLookupQuery(int col);
    // The receiving warehouse's price mode, as last loaded or accepted.
    QString receivingPriceMode() const { return priceMode2_; }
    QString printLayoutCode() const;

protected:
    // After a side's warehouse changed and its areas were cleared.
    virtual void sideWarehouseChanged(Side side) { Q_UNUSED(side); }
    // The columns of a loaded document: areas by what each warehouse keeps,
    // plan prices by the receiving warehouse's price mode.
    void showSideColumns(bool areas1, bool areas2, const QString &priceMode2);
    // The area columns by the stock options (a new document).
    void showOptionColumns();

    void headerFieldChecked(int index) final;
    void printDocument(const QString &key) override;

private:
    void setColumnsHidden(const QStringList &keys, bool hidden);
    void clearSideAreas(Side side);

    TwoWarehouseDocumentDescription two_;
    QString priceMode2_;
    QString accepted1_, accepted2_; // the warehouses the areas were typed for
};

} // namespace ly

namespace ly {

// The header fields every material receipt ("1212") window has, by index.
struct MaterialReceiptFields {
    int date, number, warehouse, supplier, inoutClass, department, person, remark;
};

// The window of a material receipt ("1212"): a warehouse document that
// carries a cost into the warehouse's books and moves no stock. No colours,
// lines typed before a warehouse, the plan price "006" and plan money "008"
// shown by the warehouse's price mode, the material looked up in "001", the
// amounts worked from quantity "005", unit cost "007" and amount "009", the
// operator's restriction on every header lookup but the calendar's, no
// stock query, and the print layout "default" whatever the price mode.
class MaterialReceiptDocumentWindow : public WarehouseDocumentWindow {
    Q_OBJECT
public:
    // The description's colours, gate, warehouse field and plan columns are
    // this window's own.
    MaterialReceiptDocumentWindow(WarehouseDocumentDescription description, MaterialReceiptFields fields,
                                  QWidget *parent = nullptr);

    bool planColumnsShown() const;
    // The warehouse field checked: its plan columns and, for a new receipt,
    // the number previewed. Other fields: nothing.
    void ApplyWarehouseSettings(int index);
    StoredQuery headerLookupQuery(int index) override;
    QString printLayoutCode() const override { return QStringLiteral("default"); }

    // The receipt on screen as `Draft` (id, number, the row version loaded,
    // date, the codes of warehouse, supplier, class, department and person,
    // remark, whether the plan columns show, and the lines): 0 as id and -1
    // as version for a new receipt.
    template <class Draft>
    Draft shownDraft() const;
    // The lines on screen as `Line` (members material, quantity, price,
    // money, planPrice, planMoney: the cells' trimmed texts).
    template <class Line>
    QVector<Line> shownLines() const;
    // Shows stored lines (members as above, with name, model and unit); a
    // zero number is an empty cell.
    template <class Line>
    void showLines(const QVector<Line> &lines);

protected:
    CellCheck checkGridCell(int row, int col) override;
    void recalcRow(int row, int col) override;
    QString currentStockMessage(int row) override;
    // The required cells of every line, as the layout asks for them; false
    // with the first refusal told and its cell focused.
    bool checkLinesForSave();

private:
    // A code field whose text was emptied names nothing, whatever its tag kept.
    QString headerCode(int index) const;
    void recalc(int row, QStringView changedColumn);
    void showLine(int row, const QStringList &cells);

    MaterialReceiptFields fields_;
};

template <class Draft>
Draft MaterialReceiptDocumentWindow::shownDraft() const
{
    Draft d;
    d.id = operStatus().trimmed() == u"2" ? 0 : billId();
    d.rowVersion = d.id == 0 ? -1 : loadedRowVersion();
    d.number = headerText(fields_.number).trimmed();
    d.date = readTypedDate(headerText(fields_.date)).value_or(QDate());
    d.warehouse = headerTag(fields_.warehouse).trimmed();
    d.supplier = headerCode(fields_.supplier);
    d.inoutClass = headerCode(fields_.inoutClass);
    d.department = headerCode(fields_.department);
    d.person = headerCode(fields_.person);
    d.remark = headerText(fields_.remark).trimmed();
    d.planColumnsShown = planColumnsShown();
    d.lines = shownLines<typename decltype(d.lines)::value_type>();
    return d;
}

template <class Line>
QVector<Line> MaterialReceiptDocumentWindow::shownLines() const
{
    QVector<Line> lines;
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        Line l;
        l.material = entry->cell(row, u"001").trimmed();
        l.quantity = entry->cell(row, u"005").trimmed();
        l.planPrice = entry->cell(row, u"006").trimmed();
        l.price = entry->cell(row, u"007").trimmed();
        l.planMoney = entry->cell(row, u"008").trimmed();
        l.money = entry->cell(row, u"009").trimmed();
        lines.append(l);
    }
    return lines;
}

template <class Line>
void MaterialReceiptDocumentWindow::showLines(const QVector<Line> &lines)
{
    for (const Line &l : lines)
        showLine(entry->appendLine(),
                 {l.material, l.name, l.model, l.unit, l.quantity, l.planPrice, l.price, l.planMoney, l.money});
}

} // namespace ly
