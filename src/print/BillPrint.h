#pragma once
#include "print/PageDocument.h"
#include "print/PageSettings.h"
#include "print/PaperSizes.h"
#include "print/PreviewStatus.h"
#include "print/PrintGrid.h"

#include <QHash>
#include <QString>
#include <QVector>

class QWidget;

namespace ly {

class Connection;
class FontMeasurer;
class Grid;

// The line-table print layout of a document type (Xt_V_BillGridPrint for a
// grid code and layout variant): the values of its first row and its printed
// columns in order (rows switched off by YnPrint are left out).
struct BillGridLayout {
    bool present = false; // the layout has rows
    int FixRows = 1;
    double PrintGridTop = 0;
    double PrintGridLeft = 0;
    double FixRowHeight = 300;
    int PrintDataRows = 0;
    int DataRowHeight = 300;
    int BillTitleLeft = 0;
    int BillTitleTop = 0;
    QString BillTitlePrint;

    struct Column {
        QString ColTitle1, ColTitle2, ColTitle3;
        int PrintColWidth = 1000;
        int ColAlignment = 0; // 6 = right-aligned
        QString ColIndex;     // the entry grid's column key
        bool ColSum_flag = false;
    };
    QVector<Column> columns;
};

// A header field of a document's print layout (Xt_V_BillTextPrint).
struct BillFieldLayout {
    int Text_Index = 0;
    bool YnPrint = false; // true = printed
    double printLabelLeft = 0;
    double PrintTop = 0;
    QString Text_Name;
    double PrintLeft = 0;
};

BillGridLayout readBillGridLayout(Connection &conn, const QString &gridCode, const QString &printCode);
QVector<BillFieldLayout> readBillFieldLayout(Connection &conn, const QString &textGroupCode, const QString &printCode);

// The lines of a document as the bill printer reads them: the entry grid's
// rows from its first data row while column 0 holds "*", its columns found by
// key.
class BillLines {
public:
    virtual ~BillLines() = default;
    virtual int count() const = 0;
    // The column with this key, -1 when none has it.
    virtual int column(const QString &key) const = 0;
    virtual QString text(int line, int col) const = 0;
    virtual bool isBoolean(int col) const = 0;
    virtual QString format(int col) const = 0;
};

// The lines of an entry grid laid out by LoadGridFormat (its columns carry keys).
class GridBillLines final : public BillLines {
public:
    explicit GridBillLines(const Grid &grid);
    int count() const override { return count_; }
    int column(const QString &key) const override;
    QString text(int line, int col) const override;
    bool isBoolean(int col) const override;
    QString format(int col) const override;

private:
    const Grid &grid_;
    int count_ = 0;
};

// A document laid out for printing, or why it cannot be.
struct BillLayoutResult {
    QString refusal; // a message for ShowMsg; empty when laid out
    PageDocument document;
    PreviewStatus status;
    PrintGrid header; // the column header, what the preview's export writes
};

// The pages of a document: on every page the title, the header fields and a
// table of PrintDataRows - 1 lines under its boxed column header, filled with
// empty rows and closed by the page's subtotal row ("小计:") when asked.
// A cell prints its whole text; a column whose key the grid lacks prints
// blank; a layout of one row a page is refused.
BillLayoutResult layoutBill(const BillLines &lines, const QHash<int, QString> &fields, const BillGridLayout &grid,
                            const QVector<BillFieldLayout> &fieldLayout, const PageSettings &settings,
                            bool withSubtotals, const QString &printer, const FontMeasurer &measurer);

// The one page of a single-record document: its title centred across the
// sheet (titleWidth: the width of the window's title label in twips; 0 measures
// the title), its header fields, the value at PrintLeft itself.
BillLayoutResult layoutBillFields(const QString &title, double titleWidth, const QHash<int, QString> &fields,
                                  const QVector<BillFieldLayout> &fieldLayout, const PageSettings &settings,
                                  const QString &printer, const FontMeasurer &measurer);

// The refusal of a layout with one table row a page.
QString billOneRowLayoutMessage();

// What a document window passes to print its document.
struct BillPrintRequest {
    QString gridCode;      // the bill design's Grid_Code
    QString textGroupCode; // its Text_Group_Code
    QString reportCode;    // its Print_Code (the page settings row)
    QString printCode = QStringLiteral("default"); // layout variant ("plan" for planned-price warehouses)
    QString title;         // printed where the layout names no title (a window whose title follows its document)
    bool printNow = false; // "dy" prints at once, "yl" previews
    bool withSubtotals = true;
};

// Prints a document from its print layouts: the entry grid's lines (column 0
// "*") and the header fields' texts by field number. Previews, or with
// printNow prints at once on the default printer (all pages, one copy).
// The page settings row of the report code is read as stored.
void PrintBill(const Grid &entryGrid, const QHash<int, QString> &fieldTexts, const BillPrintRequest &request,
               QWidget *parent = nullptr);
void PrintBill(const BillLines &lines, const QHash<int, QString> &fieldTexts, const BillPrintRequest &request,
               QWidget *parent = nullptr);

// Prints a single-record document (title and header fields) on one page.
void PrintBillFields(const QString &title, double titleWidth, const QHash<int, QString> &fieldTexts,
                     const BillPrintRequest &request, QWidget *parent = nullptr);

} // namespace ly
