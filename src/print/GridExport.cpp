/*
 * Writes a print grid out as an xlsx workbook, an HTML table or tab-separated text.
 * exportPrintGrid picks the writer by kind and passes it to one of the replacing file helpers,
 * which give the workbook writer a path and the other two an open file. A writer that fails
 * returns false and leaves the reason in why. The workbook and HTML writers share isBlockStart for
 * merged headers and numberCell for telling numbers from text, so a change to either shows in both
 * formats.
 */
#include "print/GridExport.h"
#include "db/Decimal.h"
#include "print/PrintGrid.h"
#include "widgets/Grid.h"
#include "print/SafeFile.h"
#include "print/XlsxPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <xlsxwriter.h>

#include <cerrno>
#include <functional>

namespace ly {

namespace {

// A cell of a number column that reads as a number (not a code with leading
// zeros such as "007").
std::optional<double> numberCell(const PrintGridColumn &col, const QString &text)
{
    // A format, a right alignment or alignment 9 makes a number column; in other columns even
    // plain digits stay text.
    const bool numberColumn = !col.format.isEmpty() || isRightAlignment(col.alignment) || col.alignment == 9;
    if (!numberColumn)
        return std::nullopt;
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    const QString digits = t.startsWith(QLatin1Char('-')) ? t.mid(1) : t;
    // With the sign set aside, "007" and "-007" stay text, while "0" and "0.5" go on to the
    // parser. "1,234.50" reaches it as "1234.50", the commas having been removed above.
    if (digits.size() > 1 && digits.startsWith(QLatin1Char('0')) && digits[1] != QLatin1Char('.'))
        return std::nullopt;
    const std::optional<Decimal> d = Decimal::parse(t);
    if (!d)
        return std::nullopt;
    return d->toDouble();
}

// Top-left cells of the header's merged blocks, and which cells they cover.
bool isBlockStart(const PrintGrid &g, int r, int c, MergedRange &m)
{
    // m is filled whatever the answer. For a block over columns 2 to 4 of row 0 only cell (0, 2)
    // returns true, so the writers emit the block once and skip the cells it covers.
    m = g.mergedRange(r, c);
    return m.firstRow == r && m.firstCol == c;
}

bool writeXlsx(const PrintGrid &g, const QString &path, QString &why)
{
    // The library's own working files go beside the workbook, in the
    // private folder it is built in.
    QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // options holds a bare pointer into folder, so folder has to be a named variable that is still
    // alive when the workbook is created.
    lxw_workbook_options options{LXW_FALSE, folder.data(), LXW_FALSE};
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb) {
        why = QStringLiteral("workbook_new");
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    format_set_border(header, LXW_BORDER_THIN);
    QHash<QString, lxw_format *> numberFormats;
    // One workbook format is made for each distinct format text and then reused, rather than one
    // per cell. The workbook owns them, so nothing here frees them.
    auto numberFormat = [&](const QString &f) {
        auto it = numberFormats.find(f);
        if (it == numberFormats.end()) {
            lxw_format *fmt = workbook_add_format(wb);
            if (!f.isEmpty())
                format_set_num_format(fmt, f.toUtf8().constData());
            it = numberFormats.insert(f, fmt);
        }
        return *it;
    };
    lxw_error err = LXW_NO_ERROR;
    // Keeps the first error and lets the writing go on, so a later success cannot hide it and the
    // workbook still reaches its close.
    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    // A column 1500 twips wide is 100 pixels, which gives (100 - 5) / 7, about 13.6 characters.
    // The floor of 1 keeps a very narrow column from getting a zero or negative width.
    for (int c = 0; c < g.cols(); ++c) {
        // Excel widths count characters of about 7 pixels; 15 twips make a pixel.
        const double chars = std::max(1.0, (g.column(c).width / 15.0 - 5) / 7.0);
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), chars, nullptr));
    }
    // A grid may hold fewer rows than its fixed row count; the smaller number keeps the header
    // loop inside the grid.
    const int headerRows = std::min(g.fixedRows(), g.rows());
    for (int r = 0; r < headerRows; ++r) {
        for (int c = 0; c < g.cols(); ++c) {
            MergedRange m;
            if (!isBlockStart(g, r, c, m))
                continue;
            const QByteArray text = g.text(r, c).toUtf8();
            // The library refuses to merge a range of one cell, so a block of a single cell is
            // written as a plain string with the same header format.
            if (m.lastRow > m.firstRow || m.lastCol > m.firstCol)
                check(worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstCol), lxw_row_t(m.lastRow),
                                            lxw_col_t(m.lastCol), text.constData(), header));
            else
                check(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.constData(), header));
        }
    }
    for (int r = headerRows; r < g.rows(); ++r) {
        for (int c = 0; c < g.cols(); ++c) {
            const QString &text = g.text(r, c);
            if (text.isEmpty())
                continue;
            const PrintGridColumn &col = g.column(c);
            // The unformatted number is stored and the column's format goes on the cell, so the
            // workbook keeps the full value. A text the library rejects, such as one over its
            // length limit, fails the whole export through check.
            if (const std::optional<double> n = numberCell(col, text))
                check(worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), *n, numberFormat(col.format)));
            else
                check(worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr));
        }
    }
    // Closing writes the file and also frees the workbook, so it runs even after an earlier error,
    // and wb, ws and the formats must not be used below.
    check(workbook_close(wb));
    if (err != LXW_NO_ERROR) {
        const int systemError = errno; // the close's, before anything else sets it
        why = QString::fromUtf8(lxw_strerror(err));
        errno = systemError;
        return false;
    }
    // The package is read back before it is told done: a directory or an
    // entry the disk cut short shows there. What the library wrote into
    // its working files is not checked by it, since each entry's checksum
    // is computed from what the library read back of them.
    if (!xlsx::zipPackageIsWhole(path)) {
        why = QStringLiteral("the written package does not read back whole");
        return false;
    }
    return true;
}

// Escaping comes first: done after the replacement, it would turn the <br> tags into visible text.
QString htmlText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Writes UTF-8 text into the open file; false with the reason when the
// stream could not hand it all to the file.
bool writeUtf8File(QFile &file, QString &why, const std::function<void(QTextStream &)> &write)
{
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    write(out);
    // The stream buffers its output, so a failed write may show in its status only after the
    // flush.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        why = file.errorString();
        return false;
    }
    return true;
}

bool writeHtml(const PrintGrid &g, QFile &file, QString &why)
{
    return writeUtf8File(file, why, [&](QTextStream &out) {
        out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
            << "<style>table{border-collapse:collapse}td,th{border:1px solid #000;padding:2px 4px}"
               "th{text-align:center}td.n{text-align:right}</style>\n</head>\n<body>\n<table>\n";
        out << "<colgroup>";
        for (int c = 0; c < g.cols(); ++c)
            out << "<col style=\"width:" << qRound(g.column(c).width / 15.0) << "px\">";
        out << "</colgroup>\n";
        const int headerRows = std::min(g.fixedRows(), g.rows());
        if (headerRows > 0)
            out << "<thead>\n";
        for (int r = 0; r < headerRows; ++r) {
            out << "<tr>";
            for (int c = 0; c < g.cols(); ++c) {
                MergedRange m;
                if (!isBlockStart(g, r, c, m))
                    continue;
                out << "<th";
                if (m.lastRow > m.firstRow)
                    out << " rowspan=\"" << (m.lastRow - m.firstRow + 1) << "\"";
                if (m.lastCol > m.firstCol)
                    out << " colspan=\"" << (m.lastCol - m.firstCol + 1) << "\"";
                out << ">" << htmlText(g.text(r, c)) << "</th>";
            }
            out << "</tr>\n";
        }
        if (headerRows > 0)
            out << "</thead>\n";
        out << "<tbody>\n";
        for (int r = headerRows; r < g.rows(); ++r) {
            out << "<tr>";
            for (int c = 0; c < g.cols(); ++c) {
                const PrintGridColumn &col = g.column(c);
                const QString &text = g.text(r, c);
                // HTML has no cell formats, so the formatted text itself is written here.
                // numberCell still judges the raw text, because formatting may add characters that
                // no longer parse.
                const QString shown = col.format.isEmpty() ? text : formatGridText(text, col.format);
                out << (isRightAlignment(col.alignment) || numberCell(col, text) ? "<td class=\"n\">" : "<td>")
                    << htmlText(shown) << "</td>";
            }
            out << "</tr>\n";
        }
        out << "</tbody>\n</table>\n</body>\n</html>\n";
    });
}

bool writeText(const PrintGrid &g, QFile &file, QString &why)
{
    return writeUtf8File(file, why, [&](QTextStream &out) {
        for (int r = 0; r < g.rows(); ++r) {
            for (int c = 0; c < g.cols(); ++c) {
                if (c > 0)
                    out << '\t';
                // Tabs and line breaks separate cells and rows in this format, so those inside a
                // cell become spaces; a "\r\n" becomes two. Column formats are not applied here.
                QString t = g.text(r, c);
                t.replace(QLatin1Char('\t'), QLatin1Char(' '))
                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                    .replace(QLatin1Char('\n'), QLatin1Char(' '));
                out << t;
            }
            out << '\n';
        }
    });
}

} // namespace

ExportKind exportKindOfFile(const QString &path, ExportKind fallback)
{
    // Only what follows the last dot counts, in either case: "a.b.DOC" asks for the word-processor
    // kind.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xls"))
        return ExportKind::Spreadsheet;
    if (ext == QLatin1String("doc"))
        return ExportKind::WordProcessor;
    if (ext == QLatin1String("txt"))
        return ExportKind::Text;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return ExportKind::Html;
    return fallback;
}

QString exportExtension(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Spreadsheet: return QStringLiteral("xlsx");
    case ExportKind::WordProcessor: return QStringLiteral("doc");
    case ExportKind::Text: return QStringLiteral("txt");
    case ExportKind::Html: return QStringLiteral("htm");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("htm");
}

QString exportFileName(const QString &path, ExportKind kind)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return path + QLatin1Char('.') + exportExtension(kind);
    // The added letter follows the case of the last one: "a.xls" becomes "a.xlsx" and "A.XLS"
    // becomes "A.XLSX". Other extensions are kept even when they do not match the kind.
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return path + QLatin1Char(suffix.back().isUpper() ? 'X' : 'x');
    return path;
}

bool exportPrintGrid(const PrintGrid &grid, const QString &path, ExportKind kind, QString *error, WriteFailure *failure)
{
    switch (kind) {
    case ExportKind::Spreadsheet:
        // The library opens its file by name: it builds the workbook in a
        // private folder, and the export copies it in.
        return writeFileReplacing(
            path, [&](const QString &temp, QString &why) { return writeXlsx(grid, temp, why); }, error, failure);
    case ExportKind::Text:
        return writeOpenFileReplacing(
            path, [&](QFile &file, QString &why) { return writeText(grid, file, why); }, error, failure);
    // Both kinds leave the switch for the HTML writer below.
    case ExportKind::WordProcessor:
    case ExportKind::Html: break;
    }
    return writeOpenFileReplacing(
        path, [&](QFile &file, QString &why) { return writeHtml(grid, file, why); }, error, failure);
}

} // namespace ly
