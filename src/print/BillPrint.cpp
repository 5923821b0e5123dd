/*
 * Lays out a business document as printable pages and sends them to preview or printer. The
 * PrintBill functions and PrintBillFields check for a printer, read the page settings and print
 * layouts through the session's connection, have the pages laid out and pass them to ShowReport.
 * The layout functions run no query: they get lines, field texts and layouts as arguments and
 * place them relative to the margins that setUpCanvas puts on the canvas. BillLines separates the
 * table from the source of its lines, and GridBillLines reads them from an entry grid. A refusal
 * in BillLayoutResult must be checked before its document is used.
 */
#include "print/BillPrint.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "print/Canvas.h"
#include "print/FontMeasurer.h"
#include "print/GridReportPrinter.h"
#include "print/MergedHeader.h"
#include "print/PaperSizes.h"
#include "print/PrintGrid.h"
#include "print/PrinterAccess.h"
#include "print/PrinterCheck.h"
#include "core/Session.h"

#include <cmath>

namespace ly {

namespace {

// The number a text starts with (blanks before it ignored, thousands
// separators inside it skipped); 0 when it starts with none.
Decimal leadingNumber(const QString &text)
{
    // Collects sign, digits and the first point into a plain string for the parser: "-1,234.50 kg"
    // becomes "-1234.50". A comma after the point ends the number, so "1.5,3" gives 1.5.
    const QString t = text.trimmed();
    QString digits;
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        digits += t[i++];
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
        else if (ch == QLatin1Char('.') && !point)
            point = true, digits += ch;
        else if (ch == QLatin1Char(',') && !point)
            continue;
        else
            break;
    }
    // A point with no digits after it is dropped, so "12." is parsed as "12".
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    // Text without a number, or one the parser rejects, counts as zero, so a blank or wordy cell
    // does not disturb a subtotal.
    return Decimal::parse(digits).value_or(Decimal());
}

// The canvas of a document print: paper and orientation from the row, the
// left and top margins from the row in whole twips.
void setUpCanvas(Canvas &canvas, const PageSettings &s)
{
    canvas.paper = s.setup.paper;
    canvas.marginLeft = std::round(s.setup.marginLeft);
    canvas.marginTop = std::round(s.setup.marginTop);
}

// Caption and value of every printed field; the value `valueOffset` right of PrintLeft.
void printFields(Canvas &canvas, const QVector<BillFieldLayout> &layout, const QHash<int, QString> &fields,
                 double valueOffset)
{
    // Captions and values are placed separately, each from its own left position but on the same
    // top. A field number missing from `fields` yields an empty text, so its caption still prints.
    for (const BillFieldLayout &f : layout) {
        if (!f.YnPrint)
            continue;
        canvas.textAt(f.Text_Name.trimmed() + QLatin1Char(':'), canvas.marginLeft + f.printLabelLeft,
                      canvas.marginTop + f.PrintTop);
        canvas.textAt(fields.value(f.Text_Index), canvas.marginLeft + f.PrintLeft + valueOffset,
                      canvas.marginTop + f.PrintTop);
    }
}

ReportOutput outputOf(const BillPrintRequest &request)
{
    return request.printNow ? ReportOutput::PrintNow : ReportOutput::Preview;
}

} // namespace

QString billOneRowLayoutMessage()
{
    return QStringLiteral("单据打印格式每页只有一行,容不下单据行和小计行,请修改打印格式!");
}

BillGridLayout readBillGridLayout(Connection &conn, const QString &gridCode, const QString &printCode)
{
    BillGridLayout layout;
    // The order gives the rows their meaning: the one that sorts first by ColId holds the settings
    // of the whole table, the later ones are its columns from left to right.
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Xt_V_BillGridPrint WHERE Grid_Code = ? AND PrintGridCode = ? "
                                             "ORDER BY ColId"),
                              {gridCode.trimmed(), printCode.trimmed()});
    // A print layout without a column's row would print the lines shifted
    // or without a column: it is printed whole or not at all.
    if (!installedSetUpKeys(QStringLiteral("xt_billgridprint"), {gridCode, printCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("xt_billgridprint"), {gridCode, printCode}, rs);
    // The defaults returned here have `present` false, which layoutBill turns into one page
    // without title or table, leaving just the header fields.
    if (rs.recordCount() == 0)
        return layout;
    layout.present = true;
    rs.moveFirst();
    layout.FixRows = rs.toInt(u"FixRows");
    layout.PrintGridTop = rs.toDouble(u"PrintGridTop");
    layout.PrintGridLeft = rs.toDouble(u"PrintGridLeft");
    layout.FixRowHeight = rs.toDouble(u"FixRowHeight");
    layout.PrintDataRows = rs.toInt(u"PrintDataRows");
    layout.DataRowHeight = rs.toInt(u"DataRowHeight");
    layout.BillTitleLeft = rs.toInt(u"BillTitleLeft");
    layout.BillTitleTop = rs.toInt(u"BillTitleTop");
    layout.BillTitlePrint = rs.trimmed(u"BillTitlePrint");
    // Starts at the second row, because the first one describes the table and is no column.
    for (rs.moveNext(); !rs.eof(); rs.moveNext()) {
        // Here a set YnPrint leaves the column out, the reverse of its sense in BillFieldLayout,
        // where a set YnPrint prints the field.
        if (rs.toBool(u"YnPrint"))
            continue;
        BillGridLayout::Column c;
        c.ColTitle1 = rs.trimmed(u"ColTitle1");
        c.ColTitle2 = rs.trimmed(u"ColTitle2");
        c.ColTitle3 = rs.trimmed(u"ColTitle3");
        c.PrintColWidth = rs.toInt(u"PrintColWidth");
        c.ColAlignment = rs.toInt(u"ColAlignment");
        c.ColIndex = rs.trimmed(u"ColIndex");
        c.ColSum_flag = rs.toBool(u"ColSum_flag");
        layout.columns.append(c);
    }
    return layout;
}

QVector<BillFieldLayout> readBillFieldLayout(Connection &conn, const QString &textGroupCode, const QString &printCode)
{
    QVector<BillFieldLayout> out;
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Xt_V_BillTextPrint WHERE Text_Group_Code = ? AND PrintTextCode = ? "
                                             "ORDER BY Text_Index"),
                              {textGroupCode.trimmed(), printCode.trimmed()});
    // The check comes before the rows are read and also sees an empty result, as in
    // readBillGridLayout.
    if (!installedSetUpKeys(QStringLiteral("xt_billtextprint"), {textGroupCode, printCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("xt_billtextprint"), {textGroupCode, printCode}, rs);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        BillFieldLayout f;
        f.Text_Index = rs.toInt(u"Text_Index");
        f.YnPrint = rs.toBool(u"YnPrint");
        // This position is read as text and cut to its leading number, unlike the other two; an
        // empty text gives 0.
        f.printLabelLeft = leadingNumber(rs.text(u"printLabelLeft")).toDouble();
        f.PrintTop = rs.toDouble(u"PrintTop");
        f.Text_Name = rs.trimmed(u"Text_Name");
        f.PrintLeft = rs.toDouble(u"PrintLeft");
        out.append(f);
    }
    return out;
}

// Counts the lines once, stopping at the first data row without "*" in column 0, so marked rows
// below a gap are not included. The grid is held by reference: it must outlive this object, and
// rows added later do not change the count.
GridBillLines::GridBillLines(const Grid &grid) : grid_(grid)
{
    for (int r = grid.FixedRows(); r < grid.Rows() && grid.TextMatrix(r, 0).trimmed() == QLatin1String("*"); ++r)
        ++count_;
}

int GridBillLines::column(const QString &key) const
{
    return grid_.ColIndex(key.trimmed());
}

// `line` counts from 0 at the first data row; the fixed rows are added here, so callers never deal
// with grid row numbers. No range check is made.
QString GridBillLines::text(int line, int col) const
{
    return grid_.TextMatrix(grid_.FixedRows() + line, col);
}

bool GridBillLines::isBoolean(int col) const
{
    return grid_.ColDataType(col) == GridDataBoolean;
}

QString GridBillLines::format(int col) const
{
    return grid_.ColFormat(col);
}

// Runs through the pages with one line counter, `next`, that is not reset between them, so a page
// continues where the previous one stopped. A line's cells are built and its amounts added to the
// subtotals in the same pass.
BillLayoutResult layoutBill(const BillLines &lines, const QHash<int, QString> &fields, const BillGridLayout &grid,
                            const QVector<BillFieldLayout> &fieldLayout, const PageSettings &s, bool withSubtotals,
                            const QString &printer, const FontMeasurer &measurer)
{
    BillLayoutResult out;
    Canvas canvas(measurer);
    setUpCanvas(canvas, s);
    out.status = previewStatus(printer, canvas.paper);
    const FontSpec titleFont{s.bbbtfont.trimmed(), PageSettings::fontSize(s.bbbtsize), false};
    const FontSpec bodyFont{s.bbsjqfont.trimmed(), PageSettings::fontSize(s.bbsjqsize), false};

    const int dataRows = grid.present ? grid.PrintDataRows : 0;
    // Must come before the page count below: one row a page would make `perPage` 0 and the
    // division there a division by zero.
    if (dataRows == 1) {
        out.refusal = billOneRowLayoutMessage();
        return out;
    }
    const QString title = grid.present ? grid.BillTitlePrint : QString();
    const QVector<BillGridLayout::Column> columns = grid.present ? grid.columns : QVector<BillGridLayout::Column>();

    // The column header as a print grid of FixRows header rows (three title texts a column).
    PrintGrid &header = out.header;
    header.setFixedRows(std::max(0, grid.FixRows));
    // At least three rows are needed because three titles are written for each column whatever
    // FixRows says. The surplus rows are cut off again at the end.
    header.resize(std::max(3, grid.FixRows), int(columns.size()));
    QVector<int> gridCol(columns.size());
    for (int k = 0; k < columns.size(); ++k) {
        const BillGridLayout::Column &c = columns[k];
        header.setText(0, k, c.ColTitle1);
        header.setText(1, k, c.ColTitle2);
        header.setText(2, k, c.ColTitle3);
        header.column(k).width = c.PrintColWidth;
        // Looked up once per column; a negative index marks a key the lines do not have and is
        // tested before each use.
        gridCol[k] = lines.column(c.ColIndex);
    }
    // The lines start below the header, whose height is rounded to a whole number, by default with
    // halves going to the even one: 2 rows of 310.25 make 620.5, hence 620, and with PrintGridTop
    // 1000 the table starts at 1620.
    const double tableTop = grid.PrintGridTop + std::nearbyint(grid.FixRows * grid.FixRowHeight);

    const int lineCount = lines.count();
    // One row a page is kept back for the subtotal, even when subtotals are not asked for.
    const int perPage = dataRows - 1;
    // Rounds up: with 6 rows a page `perPage` is 5, so 10 lines take (10 + 4) / 5 = 2 pages and 11
    // lines take 3. A document without lines still gets one page, filled with empty rows.
    const int pages = dataRows <= 0 ? 1 : std::max(1, (lineCount + perPage - 1) / perPage);
    // An empty entry means the column has met no line yet and prints an empty subtotal cell; a
    // zero is a real sum and is printed.
    QVector<std::optional<Decimal>> subtotal(columns.size());

    canvas.startDoc();
    int next = 0;
    for (int page = 1; page <= pages; ++page) {
        canvas.font = titleFont;
        canvas.textAt(title, canvas.marginLeft + grid.BillTitleLeft, canvas.marginTop + grid.BillTitleTop);
        canvas.font = bodyFont;
        printFields(canvas, fieldLayout, fields, 100);

        if (dataRows > 0 && !columns.isEmpty()) {
            TableItem table;
            table.font = bodyFont;
            table.origin = QPointF(canvas.marginLeft + grid.PrintGridLeft, canvas.marginTop + tableTop);
            for (const BillGridLayout::Column &c : columns)
                table.columns.append(TableColumn{double(c.PrintColWidth), c.ColAlignment == kAlignRightTop});
            int onPage = 0;
            for (; next < lineCount && onPage < perPage; ++next, ++onPage) {
                QStringList cells;
                for (int k = 0; k < columns.size(); ++k) {
                    const int col = gridCol[k];
                    if (col < 0) {
                        cells << QStringLiteral(" ");
                        // A summed column without a source still gets a zero, so its subtotal
                        // shows a number although its cells are blank.
                        if (columns[k].ColSum_flag && !subtotal[k])
                            subtotal[k] = Decimal();
                        continue;
                    }
                    const QString raw = lines.text(next, col);
                    if (lines.isBoolean(col)) {
                        cells << (gridTextIsTrue(raw) ? QStringLiteral("√") : QStringLiteral(" "));
                    } else {
                        const QString t = raw.trimmed();
                        const QString f = lines.format(col);
                        cells << (f.isEmpty() ? t : formatGridText(t, f));
                    }
                    // Adds the number in the raw text, not in the formatted cell, so digits hidden
                    // by the column format still count.
                    if (columns[k].ColSum_flag)
                        subtotal[k] = subtotal[k].value_or(Decimal()) + leadingNumber(raw);
                }
                table.rows.append(cells);
            }
            // Padding keeps the subtotal row at the same height on a page that is not full.
            while (table.rows.size() < perPage)
                table.rows.append(QStringList(columns.size(), QStringLiteral(" ")));
            if (withSubtotals) {
                QStringList cells{QStringLiteral("小计:")};
                // Starts at 1 because the label occupies the first column, whose own sum is
                // therefore not shown even if it is flagged.
                for (int k = 1; k < columns.size(); ++k) {
                    if (!columns[k].ColSum_flag) {
                        cells << QStringLiteral(" ");
                        continue;
                    }
                    QString shown;
                    if (subtotal[k]) {
                        const QString f = gridCol[k] >= 0 ? lines.format(gridCol[k]) : QString();
                        shown = f.isEmpty() ? subtotal[k]->toString() : formatGridText(subtotal[k]->toString(), f);
                        // Restarts the sum for the next page: 3 and 4 on page one print 7, and a 5
                        // on page two prints 5, not 12.
                        subtotal[k] = Decimal();
                    }
                    cells << shown;
                }
                table.rows.append(cells);
            }
            // Set after the last row is appended, so that there is one height per row.
            table.rowHeights = QVector<double>(table.rows.size(), grid.DataRowHeight);

            PrintMergedHeader(canvas, header, 0, int(columns.size()) - 1, 1.0, grid.FixRowHeight,
                              canvas.marginTop + grid.PrintGridTop, canvas.marginLeft + grid.PrintGridLeft,
                              canvas.marginLeft + grid.PrintGridLeft, false);
            canvas.addTable(std::move(table));
        }
        // No page is opened after the last one, which would leave a blank sheet at the end.
        if (page < pages)
            canvas.newPage();
    }
    out.document = canvas.takeDocument();
    // The title is set after the assignment above, which replaces the whole document.
    out.document.title = s.bbmc;
    header.resize(header.fixedRows(), header.cols()); // the header rows alone, for the export
    return out;
}

BillLayoutResult layoutBillFields(const QString &title, double titleWidth, const QHash<int, QString> &fields,
                                  const QVector<BillFieldLayout> &fieldLayout, const PageSettings &s,
                                  const QString &printer, const FontMeasurer &measurer)
{
    BillLayoutResult out;
    Canvas canvas(measurer);
    setUpCanvas(canvas, s);
    out.status = previewStatus(printer, canvas.paper);
    canvas.startDoc();
    canvas.font = FontSpec{s.bbbtfont.trimmed(), PageSettings::fontSize(s.bbbtsize), false};
    // The title font is set beforehand because the measured width depends on it. A negative width
    // is measured too, like 0.
    const double width = titleWidth > 0 ? titleWidth : canvas.measure(title).width();
    // Centred on the sheet itself, without the left margin: on a page 12000 wide, a title of 2000
    // starts at 6000 - 1000 = 5000.
    canvas.textAt(title, canvas.pageWidth() / 2 - width / 2, canvas.marginTop);
    canvas.font = FontSpec{s.bbsjqfont.trimmed(), PageSettings::fontSize(s.bbsjqsize), false};
    printFields(canvas, fieldLayout, fields, 0);
    out.document = canvas.takeDocument();
    out.document.title = title;
    return out;
}

void PrintBill(const Grid &entryGrid, const QHash<int, QString> &fieldTexts, const BillPrintRequest &request,
               QWidget *parent)
{
    // The temporary adapter lives until the call returns, and the lines are read only while the
    // pages are laid out.
    PrintBill(GridBillLines(entryGrid), fieldTexts, request, parent);
}

void PrintBill(const BillLines &lines, const QHash<int, QString> &fieldTexts, const BillPrintRequest &request,
               QWidget *parent)
{
    if (!checkPrinterInstalled())
        return;
    Connection &conn = Session::current().DataConnect();
    const PageSettings settings = loadPageSettings(conn, request.reportCode);
    BillGridLayout grid = readBillGridLayout(conn, request.gridCode, request.printCode);
    // The layout's own title wins; the request's is used only when that is empty.
    if (grid.BillTitlePrint.isEmpty())
        grid.BillTitlePrint = request.title.trimmed();
    const QVector<BillFieldLayout> fields = readBillFieldLayout(conn, request.textGroupCode, request.printCode);
    // Fetched once, so the preview status and the output refer to the same printer.
    const QString printer = PrinterAccess::current().defaultPrinter();
    BillLayoutResult laid = layoutBill(lines, fieldTexts, grid, fields, settings, request.withSubtotals, printer,
                                       defaultMeasurer());
    if (!laid.refusal.isEmpty()) {
        ShowMsg(laid.refusal, MsgOk, IconInformation);
        return;
    }
    // Only the document is moved out; status and header remain valid in `laid`. The header is
    // passed by pointer into this local, so it exists only until this function returns.
    ShowReport(std::move(laid.document), QStringLiteral("报表预览_") + settings.bbmc, laid.status, printer, &laid.header,
               outputOf(request), parent);
}

void PrintBillFields(const QString &title, double titleWidth, const QHash<int, QString> &fieldTexts,
                     const BillPrintRequest &request, QWidget *parent)
{
    if (!checkPrinterInstalled())
        return;
    Connection &conn = Session::current().DataConnect();
    const PageSettings settings = loadPageSettings(conn, request.reportCode);
    const QVector<BillFieldLayout> fields = readBillFieldLayout(conn, request.textGroupCode, request.printCode);
    const QString printer = PrinterAccess::current().defaultPrinter();
    BillLayoutResult laid = layoutBillFields(title, titleWidth, fieldTexts, fields, settings, printer, defaultMeasurer());
    // There is no line table here, so no column header is passed for the export.
    ShowReport(std::move(laid.document), QString(), laid.status, printer, nullptr, outputOf(request), parent);
}

} // namespace ly
