/*
 * Lays a print grid out as the pages of a report, scaling its screen sizes to paper.
 * layoutGridReport works out the scale and the rows per block, refuses paper that is too small,
 * then fills sheet after sheet with a slice of the columns. Run carries the values shared by all
 * blocks and those of the current slice; Run::block draws one block and moves y and nextRow on for
 * the caller. When the columns need several sheets, the same rows are gone through again for each
 * slice before the next rows start. The caller's grid is changed on the way, as cleaned cell texts
 * are stored back.
 */
#include "print/GridReport.h"
#include "core/Session.h"
#include "print/Canvas.h"
#include "print/MergedHeader.h"
#include "print/PaperSizes.h"
#include "print/PrintGrid.h"
#include "widgets/Grid.h"

#include <cmath>

namespace ly {

namespace {

// Distance in twips of the guide line from the sheet's top or left edge; the same amount is taken
// from the room for rows or columns.
constexpr double kBindingOffset = 700;
constexpr double kSpacing = 150;
constexpr double kTitleAllowance = 100;
constexpr double kWidthDivisor = 1.001;
// Measured in the grid's font and in the body font; the ratio of the two sizes is the scale from
// screen to paper.
const QString kSample = QStringLiteral("测试");

// One run of the grid report printer: the values every block shares.
struct Run {
    // Only references are kept, so the grid, settings, texts and canvas must outlive the run.
    Run(PrintGrid &g, const PageSettings &settings, const GridReportTexts &t, const FooterTexts &f, Canvas &c)
        : grid(g), s(settings), texts(t), footer(f), canvas(c)
    {
    }
    PrintGrid &grid;
    const PageSettings &s;
    const GridReportTexts &texts;
    const FooterTexts &footer;
    Canvas &canvas;

    FontSpec titleFont;
    FontSpec bodyFont;
    double widthFactor = 1;
    double headerRowHeight = 0;
    double dataRowHeight = 0;
    double samplePaperWidth = 0;
    int rowsPerBlock = 0;
    bool repeatFixed = false;
    int fixedLast = -1;       // last repeated column
    // Stays 0 without repeated columns, so it can be added to a slice's width unconditionally.
    double fixedWidth = 0;

    // The slice of the sheet being laid out.
    int sliceFirst = 0;
    // One less than sliceFirst means that no column has been taken yet.
    int sliceLast = -1;
    int clippedCol = -1;      // a column wider than the paper, cut to clippedWidth
    double clippedWidth = 0;
    double tableX = 0;
    double tableWidth = 0;

    int pageNo = 1;
    int sliceNo = 1;
    // Never set back once true, so the last slice and all later pages keep the two-part number. It
    // is set before the first block is drawn, which is why the first sheet already reads "1-1".
    bool columnsContinue = false;

    double printedWidth(int c) const
    {
        return c == clippedCol ? clippedWidth : grid.column(c).width * widthFactor;
    }

    // The order in which headers, table columns and cells are laid out. With fixedLast 1 and a
    // slice from 4 to 6 it gives 0, 1, 4, 5, 6; slices start after the fixed columns, so none
    // comes twice.
    QVector<int> printedColumns() const
    {
        QVector<int> cols;
        if (repeatFixed)
            for (int c = 0; c <= fixedLast; ++c)
                cols << c;
        for (int c = sliceFirst; c <= sliceLast; ++c)
            cols << c;
        return cols;
    }

    double lineX(const ReportLine &line, double width, double widest) const
    {
        switch (line.kind) {
        case 0: return tableX;
        // The widest line is centred and the others share its left edge: with the table at 1000,
        // 8000 wide, and a widest line of 3000, all kind 1 lines start at 3500.
        case 1: return tableX + tableWidth / 2 - widest / 2;
        case 2: return tableX + tableWidth - width;
        default: return 0;
        }
    }

    void block(double &y, int &nextRow);
};

// On entry y is the top of the block and nextRow the first row to print. On return y lies below
// the footer and its blank lines and nextRow is the first row not printed; the caller uses both to
// decide whether another block follows.
void Run::block(double &y, int &nextRow)
{
    // Leaves out the title's underlines, the table border and the row rules; the flag also goes to
    // the header printer. Texts keep their positions.
    const bool overprint = s.sftdfssc;
    const int lastRow = grid.rows() - 1;

    // Title with its double underline.
    canvas.font = titleFont;
    const QSizeF title = canvas.measure(texts.title);
    const double titleX = tableX + tableWidth / 2 - title.width() / 2;
    canvas.textBox(texts.title, titleX, y, title.width(), title.height(), false);
    if (!overprint) {
        canvas.line(titleX - 300, y + title.height() + 50, titleX + title.width() + 300, y + title.height() + 50);
        canvas.line(titleX - 300, y + title.height() + 100, titleX + title.width() + 300, y + title.height() + 100);
    }
    // The allowance covers the two underlines: for a title 400 high they lie at 450 and 500, and
    // the conditions start at 650.
    y += title.height() + kTitleAllowance + kSpacing;

    // Condition lines; the last one carries the page label at the right.
    canvas.font = bodyFont;
    double widest = 0;
    for (const ReportLine &line : texts.conditions)
        widest = std::max(widest, canvas.measure(line.text).width());
    for (int i = 0; i < texts.conditions.size(); ++i) {
        const ReportLine &line = texts.conditions[i];
        QSizeF size = canvas.measure(line.text);
        // A line of another kind is not drawn but still takes its height, which the header band
        // counted for every line.
        if (line.kind >= 0 && line.kind <= 2)
            canvas.textBox(line.text, lineX(line, size.width(), widest), y, size.width(), size.height(), false);
        // The page label hangs on the last condition line, so a report without conditions gets
        // neither a label nor a page number.
        if (i == texts.conditions.size() - 1) {
            // The third slice of page 2 reads "2-3"; when all columns fit on one sheet the number
            // is plain "2".
            const QString number = columnsContinue ? QStringLiteral("%1-%2").arg(pageNo).arg(sliceNo)
                                                   : QString::number(pageNo);
            const QString label = QStringLiteral("第") + number + QStringLiteral("页  ");
            // The preview tells the page shown by the number it carries.
            canvas.numberPage(number);
            size = canvas.measure(label);
            canvas.textBox(label, tableX + tableWidth - size.width(), y, size.width(), size.height(), false);
        }
        y += size.height() + kSpacing;
    }

    // Column headers: the repeated fixed columns, then the slice.
    const auto width = [this](int c) { return printedWidth(c); };
    double fixedPart = 0;
    if (repeatFixed) {
        PrintMergedHeader(canvas, grid, 0, fixedLast, width, headerRowHeight, y, tableX, tableX, overprint);
        fixedPart = fixedWidth;
    }
    // The slice's header starts where the fixed part ends, so it stands over the columns that
    // printedColumns puts after the fixed ones.
    PrintMergedHeader(canvas, grid, sliceFirst, sliceLast, width, headerRowHeight, y, tableX + fixedPart,
                      tableX + fixedPart, overprint);
    y += grid.fixedRows() * headerRowHeight;

    // The table: the rows of the block, then empty rows up to a full block.
    TableItem table;
    table.origin = QPointF(tableX, y);
    table.font = bodyFont;
    // With an interval of 2 or more the table draws no rules between rows; the loop after the rows
    // adds one every bbbxjg rows.
    table.border = overprint ? TableBorder::None : (s.bbbxjg >= 2 ? TableBorder::BoxColumns : TableBorder::All);
    const QVector<int> cols = printedColumns();
    for (int c : cols)
        table.columns.append(TableColumn{printedWidth(c), isRightAlignment(grid.column(c).alignment)});
    const double narrowest = samplePaperWidth / 2;
    table.rows.reserve(s.sfmydy ? rowsPerBlock : std::min(rowsPerBlock, std::max(0, lastRow - nextRow + 1)));
    int n = 0;
    while (nextRow <= lastRow && n < rowsPerBlock) {
        QStringList cells;
        cells.reserve(cols.size());
        for (int c : cols) {
            const PrintGridColumn &col = grid.column(c);
            // A column narrower than half the sample text prints blank, but its cell is still
            // appended so that the cells stay in step with table.columns.
            if (narrowest > col.width) {
                cells.append(QString());
                continue;
            }
            const QString &raw = grid.text(nextRow, c);
            QString cleaned = raw;
            // The cleaned text is written back to the grid, so a repeated column is already clean
            // on the next slice. Work goes on with the copy, since raw refers to what setText
            // replaces.
            if (raw.contains(QLatin1Char(';')) || raw.contains(QLatin1Char('|'))) {
                CleanTableText(cleaned);
                grid.setText(nextRow, c, cleaned);
            }
            cells.append(col.format.isEmpty() ? cleaned : formatGridText(cleaned, col.format));
        }
        table.rows.append(cells);
        ++n;
        ++nextRow;
    }
    // Pads a short block with empty rows, so the footer stands at the same height as under a full
    // one.
    if (s.sfmydy) {
        while (n < rowsPerBlock) {
            table.rows.append(QStringList(cols.size(), QString()));
            ++n;
        }
    }
    table.rowHeights = QVector<double>(n, dataRowHeight);
    for (int r = 1; r <= n; ++r) {
        y += dataRowHeight;
        // With an interval of 3, seven rows get rules after rows 3 and 6. Six rows get one after
        // row 3 only, as the last row ends at the table's own edge.
        if (s.bbbxjg > 1 && r % s.bbbxjg == 0 && r != n && !overprint)
            canvas.line(tableX, y, tableX + tableWidth, y);
    }
    // Without rows or columns no table item is made, though the headers above and the footer below
    // are still drawn.
    if (n > 0 && !cols.isEmpty())
        canvas.addTable(std::move(table));

    // Footer lines, then the fixed footer.
    y += kSpacing;
    double widestFooter = 0;
    for (const ReportLine &line : texts.footers)
        widestFooter = std::max(widestFooter, canvas.measure(line.text).width());
    for (const ReportLine &line : texts.footers) {
        const QSizeF size = canvas.measure(line.text);
        if (line.kind >= 0 && line.kind <= 2)
            canvas.textBox(line.text, lineX(line, size.width(), widestFooter), y, size.width(), size.height(), false);
        y += size.height();
    }
    canvas.textAt(footer.maker, tableX, y);
    const QSizeF date = canvas.measure(footer.date);
    canvas.textAt(footer.date, tableX + tableWidth - date.width(), y);
    y += date.height();
    canvas.textAt(footer.accountSet, tableX, y);
    const QSizeF tag = canvas.measure(footer.tag);
    canvas.textAt(footer.tag, tableX + tableWidth - tag.width(), y);
    // The last footer line is followed by bjjg blank ones: with a height of 200 and bjjg 2, y
    // moves on by 600. An empty tag still has the height of a line.
    y += tag.height() * (1 + s.bjjg);
}

} // namespace

FooterTexts FooterTexts::make(const QString &operatorName, const QString &accountSetName, const QDate &today)
{
    FooterTexts f;
    f.maker = QStringLiteral("制表:") + operatorName;
    f.date = QStringLiteral("打印日期:") + today.toString(QStringLiteral("yyyy.MM.dd"));
    f.accountSet = QStringLiteral("【") + accountSetName + QStringLiteral("】");
    return f;
}

FooterTexts FooterTexts::fromSession()
{
    QString op, set;
    // current() is asked only when a session exists; without one the names stay empty and the
    // footer prints its labels alone.
    if (Session::hasCurrent()) {
        op = Session::current().ctx.Str_OperatorName;
        set = Session::current().ctx.Str_AccountSetName;
    }
    return make(op, set, QDate::currentDate());
}

QString paperTooShortMessage() { return QStringLiteral("纸张高度不足以输出一行有效数据行,请重新设置!"); }
QString paperTooNarrowMessage() { return QStringLiteral("纸张宽度太小不能输出报表,请重新设置!"); }
QString noPrinterMessage() { return QStringLiteral("本机未安装任何打印机!"); }

// Mode 1 draws across the sheet and sets topBinding, mode 2 draws down it and sets leftBinding.
// Other modes leave both untouched, so the caller must set them to 0 first. Lines take the canvas
// pen as they are added, so it is put back to solid black here, whatever it was before.
void DrawGuideLine(Canvas &canvas, int mode, double position, double &topBinding, double &leftBinding)
{
    if (mode == 0)
        return;
    canvas.lineColor = QColor(255, 0, 0);
    canvas.lineStyle = Qt::DashDotLine;
    if (mode == 1) {
        canvas.line(0, position, canvas.pageWidth(), position);
        topBinding = position;
    } else if (mode == 2) {
        canvas.line(position, 0, position, canvas.pageHeight());
        leftBinding = position;
    }
    canvas.lineColor = Qt::black;
    canvas.lineStyle = Qt::SolidLine;
}

GridReportLayout layoutGridReport(PrintGrid &grid, const PageSettings &s, const QString &printerName,
                                  const GridReportTexts &texts, const FooterTexts &footer,
                                  const FontMeasurer &measurer, const std::function<void(const QString &)> &progress)
{
    GridReportLayout out;
    out.caption = QStringLiteral("报表预览_") + s.bbmc;
    Canvas canvas(measurer);
    canvas.paper = s.setup.paper;
    canvas.marginLeft = s.setup.marginLeft;
    canvas.marginRight = s.setup.marginRight;
    canvas.marginTop = s.setup.marginTop;
    canvas.marginBottom = s.setup.marginBottom;
    out.status = previewStatus(printerName, canvas.paper);

    Run run(grid, s, texts, footer, canvas);
    run.titleFont = FontSpec{s.bbbtfont, PageSettings::roundedFontSize(s.bbbtsize), true};
    run.bodyFont = FontSpec{s.bbsjqfont, PageSettings::roundedFontSize(s.bbsjqsize), false};
    const FontSpec gridFont{grid.fontName, grid.fontSize, false};

    // Screen to paper: the grid's sizes scale by the body font against the grid's own.
    const QSizeF screen = measurer.measure(kSample, gridFont);
    const QSizeF paper = measurer.measure(kSample, run.bodyFont);
    run.samplePaperWidth = paper.width();
    run.widthFactor = screen.width() > 0 ? paper.width() / screen.width() / kWidthDivisor : 1.0;
    const double heightFactor = screen.height() > 0 ? paper.height() / screen.height() : 1.0;
    const int fixedRows = grid.fixedRows();
    const int lastRow = grid.rows() - 1;
    const int lastCol = grid.cols() - 1;
    run.headerRowHeight = (grid.rows() > 0 ? grid.rowHeight(0) : grid.defaultRowHeight) * heightFactor;
    // One height serves all data rows: that of the first data row, else of the last header row,
    // else the grid's default.
    const int dataRowSource = grid.rows() > fixedRows ? grid.rowHeight(fixedRows)
                              : grid.rows() > 0      ? grid.rowHeight(grid.rows() - 1)
                                                     : grid.defaultRowHeight;
    run.dataRowHeight = dataRowSource * heightFactor;

    const double titleBand = measurer.measure(texts.title, run.titleFont).height() + kTitleAllowance;
    const double lineHeight = paper.height();
    const int conditionCount = int(texts.conditions.size());
    const int footerCount = int(texts.footers.size());
    // Must match what Run::block adds to y above the column headers. Two conditions give the title
    // band, two text lines and three spacings: one under the title and one under each condition.
    const double headerBand = lineHeight * conditionCount + titleBand + (conditionCount + 1) * kSpacing;
    const double fixedBand = fixedRows * run.headerRowHeight;
    const double smallestBody = fixedBand + run.dataRowHeight * (s.sfzdbbhs ? s.zdmybbhs : 1);
    const double footerBand = lineHeight * (footerCount + 3) + kSpacing;
    const double footerWithGap = footerBand + lineHeight * s.bjjg;
    const double pageH = canvas.pageHeight();
    const double pageW = canvas.pageWidth();

    // Rows per block.
    const double room = pageH - canvas.marginTop - (s.zdxwz == 1 ? kBindingOffset : 0) - headerBand
                        - canvas.marginBottom - footerWithGap - fixedBand;
    // A room of 5000 and rows of 300 give 16 rows, the remainder staying blank. A row height of 0
    // counts as no room, which avoids the division and ends in the refusal below.
    run.rowsPerBlock = run.dataRowHeight > 0 ? int(std::floor(room / run.dataRowHeight)) : 0;
    if (run.rowsPerBlock <= 0) {
        out.refusal = GridReportLayout::Refusal::PaperTooShort;
        out.message = paperTooShortMessage();
        return out;
    }
    if (s.sfzdbbhs && s.zdmybbhs < run.rowsPerBlock)
        run.rowsPerBlock = s.zdmybbhs;
    out.rowsPerBlock = run.rowsPerBlock;

    // Repeated fixed columns, and the room the paper leaves for the slices.
    run.repeatFixed = s.sfgdsc && s.gdsczzl >= 0 && s.gdsczzl < lastCol;
    run.fixedLast = run.repeatFixed ? s.gdsczzl : -1;
    for (int c = 0; c <= run.fixedLast; ++c)
        run.fixedWidth += grid.column(c).width * run.widthFactor;
    const double available = pageW - canvas.marginLeft - canvas.marginRight - (s.zdxwz == 2 ? kBindingOffset : 0);
    // Repeated columns that fill the paper are refused as well, since a column cut to the room
    // left would otherwise get no width.
    if (available <= 0 || (run.repeatFixed && run.fixedWidth >= available)) {
        out.refusal = GridReportLayout::Refusal::PaperTooNarrow;
        out.message = paperTooNarrowMessage();
        return out;
    }
    const int firstSliced = run.repeatFixed ? s.gdsczzl + 1 : 0;

    canvas.startDoc();
    // At least a page for every block of rows (more when the columns need
    // several sheets side by side).
    canvas.reservePages(qsizetype(std::max(0, lastRow - fixedRows + 1)) / run.rowsPerBlock + 1);
    run.sliceFirst = firstSliced;
    int sheetFirstRow = fixedRows;
    int nextRow = fixedRows;
    // Lets a grid without data rows run through the loop once for each slice, printing titles and
    // headers. Otherwise such a grid leaves only the blank page that startDoc made.
    bool emptyPending = s.sfsckb;
    while (nextRow <= lastRow || emptyPending) {
        if (progress)
            progress(QStringLiteral("正在输出打印信息...第") + QString::number(run.pageNo) + QStringLiteral("页"));
        double topBinding = 0;
        double leftBinding = 0;
        DrawGuideLine(canvas, s.zdxwz, kBindingOffset, topBinding, leftBinding);

        // The slice: as many columns as fit; a column too wide for the paper
        // alone is printed alone, cut to the room left.
        const double avail = pageW - canvas.marginLeft - canvas.marginRight - leftBinding;
        // With 9000 available, 1000 of it fixed, and columns of 3000, the sum runs 4000, 7000,
        // 10000: two columns fit and the third opens the next slice.
        double running = run.fixedWidth;
        run.sliceLast = run.sliceFirst - 1;
        run.clippedCol = -1;
        for (int c = run.sliceFirst; c <= lastCol; ++c) {
            const double w = grid.column(c).width * run.widthFactor;
            if (running + w > avail) {
                if (c == run.sliceFirst) {
                    // Taking the column although it is too wide moves sliceLast forward; otherwise
                    // the next sheet would start at the same column and the loop would never end.
                    run.clippedCol = c;
                    run.clippedWidth = avail - running;
                    running = avail;
                    run.sliceLast = c;
                    if (c < lastCol)
                        run.columnsContinue = true;
                } else {
                    run.columnsContinue = true;
                }
                break;
            }
            running += w;
            run.sliceLast = c;
        }
        run.tableWidth = running;

        if (!s.sfdcybj) {
            run.tableX = leftBinding + canvas.marginLeft;
        } else if (leftBinding > 0) {
            const double room2 = pageW - leftBinding - canvas.marginLeft;
            run.tableX = room2 > run.tableWidth ? canvas.marginLeft + leftBinding + (room2 - run.tableWidth) / 2
                                                : leftBinding + canvas.marginLeft;
        } else {
            // Without a left binding the table is centred on the whole sheet, margins ignored:
            // 8000 on a sheet of 11906 starts at 1953. A table as wide as the sheet falls back to
            // the left margin.
            run.tableX = pageW > run.tableWidth ? (pageW - run.tableWidth) / 2 : canvas.marginLeft;
        }

        double y = topBinding + canvas.marginTop;
        for (;;) {
            run.block(y, nextRow);
            // A further block goes on the same sheet only with sflxdy set, rows left, and height
            // for the header, the smallest body and the footer. The first block is drawn without
            // this test.
            const bool another = s.sflxdy && nextRow <= lastRow
                                 && y <= pageH - canvas.marginBottom - footerWithGap - run.dataRowHeight
                                 && smallestBody + headerBand + footerWithGap <= pageH - y;
            if (!another)
                break;
        }

        if (run.sliceLast >= lastCol) {
            emptyPending = false;
            run.sliceNo = 1;
            run.sliceFirst = firstSliced;
            // A new page is opened only while rows remain, so the document does not end on a blank
            // sheet.
            if (nextRow <= lastRow) {
                sheetFirstRow = nextRow;
                canvas.newPage();
                ++run.pageNo;
            }
        } else {
            // Back to the rows this sheet began with, for the columns not yet printed. Forty rows
            // at 16 a sheet in two slices are numbered 1-1, 1-2, 2-1, 2-2, 3-1, 3-2.
            nextRow = sheetFirstRow;
            ++run.sliceNo;
            run.sliceFirst = run.sliceLast + 1;
            canvas.newPage();
        }
    }
    // An empty text marks the end of the run; the refusals above return without calling progress.
    if (progress)
        progress(QString());
    out.document = canvas.takeDocument();
    out.document.title = s.bbmc;
    return out;
}

} // namespace ly
