#pragma once
#include "sales/deliveries/Delivery.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"

#include <algorithm>

class QGroupBox;
class QRadioButton;

namespace ly {

// The cash or credit choice (现销 / 赊销) of a sales document, placed on
// `window` with cash chosen and closed until an edit opens it.
void addCashCreditChoice(QWidget *window, QGroupBox *&box, QRadioButton *&cash, QRadioButton *&credit);

// The simple document on Xs_ConsignBillMain, its lines and its view.
DocumentDescription consignBillDescription();

// What the delivery window and the sales return window (a delivery taken
// back) share on screen: the cash or credit choice (现销 / 赊销), the rate
// that follows the currency, the customer's department and salesperson as
// defaults, and the way a document or a fill is shown and a cell checked.
class ConsignBillWindow : public DocumentWindow {
    Q_OBJECT
public:
    QGroupBox *XsFlag = nullptr;
    QRadioButton *Option1 = nullptr; // 现销
    QRadioButton *Option2 = nullptr; // 赊销

    const DeliveryContext &context() const { return ctx_; }

protected:
    ConsignBillWindow(const DocumentDescription &description, QWidget *parent);

    // The rate field of the chosen currency: its accounting rate and flag,
    // blank for none.
    void rateFromCurrency(int currencyField, int rateField);
    // The customer's department, salesperson and (with `addressField` 0 or
    // above) address, where the operator has left the field blank.
    void customerDefaults(int customerField, int deptField, int personField, int addressField = -1);
    void showCredit(bool credit);

    // A document as loaded: every header field, the cash or credit choice, the lines.
    template <class Window, class Draft>
    static void showLoaded(Window &w, const Draft &d, int fieldCount)
    {
        w.setLoadedRowVersion(d.rowVersion);
        for (int i = 0; i < fieldCount; ++i)
            w.setHeaderValue(i, d.header.fieldText(i), d.header.fieldTag(i));
        w.showCredit(d.header.credit);
        for (const auto &line : d.lines)
            w.showLine(w.entry->appendLine(), line);
    }

    // A fill's lines, which replace the grid's: nothing of an earlier fill stays.
    template <class Window, class Line>
    static void showFilledLines(Window &w, const QVector<Line> &lines)
    {
        w.entry->clearRows();
        for (const Line &line : lines)
            w.showLine(w.entry->appendLine(), line);
        w.entry->PadGridRows();
    }

    // A changed cell checked by `check` (the lines up to the cell's, its
    // index and column code) on the header as shown and the cell's line. The
    // check compares the other lines by their material alone, and only for
    // the material cell "001" (a material occurs once per document), so only
    // then are they read, and by that cell: a cell costs the same in a long
    // document. The line is shown again when it passes.
    template <class Window, class Check>
    static CellCheck checkLineCell(Window &w, int row, int col, int fieldCount, Check check)
    {
        const QString code = w.entry->layout.col(col).Texts.ColIndex.trimmed();
        const int index = row - w.WglrGrid->FixedRows();
        if (index < 0)
            return CellCheck::passed();
        decltype(w.draft()) d;
        readShownHeader(w, d, fieldCount);
        const int material = code == u"001" ? w.entry->colOf(u"001") : -1;
        const int count = material >= 0 ? std::max(w.entry->lineCount(), index + 1) : index + 1;
        d.lines.resize(count);
        for (int i = 0; material >= 0 && i < count; ++i)
            if (i != index)
                d.lines[i].setCell(u"001", w.WglrGrid->TextMatrix(w.entry->rowOfLine(i + 1), material));
        d.lines[index] = w.lineOfRow(row);
        const BillOutcome outcome = check(d, index, code);
        if (!outcome)
            return CellCheck::refused(outcome.message);
        w.showLine(row, d.lines.at(index));
        return CellCheck::passed();
    }

    // The document's header as shown: its fields, the cash or credit choice.
    template <class Window, class Draft>
    static void readShownHeader(const Window &w, Draft &d, int fieldCount)
    {
        d.id = w.billId();
        d.rowVersion = w.loadedRowVersion();
        w.readHeaderFields(d.header, fieldCount);
        d.header.credit = w.Option2->isChecked();
    }

    // The document as shown: header fields, the cash or credit choice, the lines.
    template <class Window, class Draft>
    static void readShown(const Window &w, Draft &d, int fieldCount)
    {
        readShownHeader(w, d, fieldCount);
        w.readShownLines(d.lines, [&w](int row) { return w.lineOfRow(row); });
        d.kept = w.keptRows();
    }

    DeliveryContext ctx_;
};

} // namespace ly
