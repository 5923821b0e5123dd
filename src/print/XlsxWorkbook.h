#pragma once
#include "db/Decimal.h"
#include "print/XlsxPackage.h"
#include "print/XlsxValues.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace ly {

namespace xlsx {
struct XmlNode;
struct XmlDocument;
}

// A workbook file that cannot be read or written. The message names the file
// and is meant for the operator.
class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A rectangle of cells, 1-based rows and columns (column A = 1).
struct XlsxRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool operator==(const XlsxRange &) const = default;
};

// "D6" -> row 6, column 4; false for anything that is no single cell reference.
bool parseCellRef(QStringView ref, int *row, int *col);
QString cellRef(int row, int col);
QString columnLetters(int col);

class XlsxWorkbook;

// One worksheet of a workbook opened from a template. Cells are addressed by
// row and column number, as the document prints address them; a cell keeps
// its style when its value changes.
class XlsxSheet {
public:
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    QString name() const { return name_; }

    // The cell's value as text: a shared or inline string or a formula's
    // text result (its escapes decoded), or the number, boolean (1 or 0) or
    // error as stored; "" for an empty or missing cell.
    QString text(int row, int col) const;
    bool isNumber(int row, int col) const;
    // The value as the spreadsheet shows it where a text is asked for: a
    // number under a date format as that format shows it (in the workbook's
    // date system), a boolean as TRUE or FALSE, anything else as text().
    QString shownText(int row, int col) const;
    // A number cell, whatever its format, or a date cell as the date and
    // time it stands for in the workbook's date system; nothing for any other
    // cell or for a day no spreadsheet shows.
    std::optional<QDateTime> dateTime(int row, int col) const;

    // Replaces the value. Texts go into the workbook's shared strings.
    void setText(int row, int col, const QString &text);
    void setNumber(int row, int col, const Decimal &value);
    // What a spreadsheet does with a typed value: a plain number (no blanks,
    // no leading zero before digits, no exponent) becomes a number cell,
    // anything else text.
    void setValue(int row, int col, const QString &value);
    // Appends to the cell's own text, so a label in the template stays in
    // front of what is filled in; the result is always text.
    void appendText(int row, int col, const QString &value);
    // Replaces every `from` in the cell's text by `to` (case-sensitive).
    void replaceInText(int row, int col, const QString &from, const QString &to);

    // Inserts a copy of `sourceRow` (values, styles, height, merges within the
    // row) at `atRow`; that row and every row below it move down by one, with
    // their merges, the sheet's dimension and the print area. Formulas are
    // copied as written and not rewritten.
    void insertRowCopy(int sourceRow, int atRow);

    QVector<XlsxRange> merges() const;
    // Highest row holding a row element; 0 for an empty sheet.
    int lastRow() const;

private:
    friend class XlsxWorkbook;
    struct Index;
    XlsxSheet(XlsxWorkbook *book, QString name, QString part);
    // The rows by number and each row's cells by column, built once from the
    // tree and kept with it, so that a cell is found without a walk over the
    // sheet. Rows that move (insertRowCopy) drop it; the next look builds it.
    Index &index() const;
    xlsx::XmlNode *sheetData() const;
    xlsx::XmlNode *rowNode(int row) const;
    xlsx::XmlNode *cellNode(int row, int col) const;
    xlsx::XmlNode *ensureCell(int row, int col);
    QString textOf(const xlsx::XmlNode *cell) const;
    static std::optional<QDateTime> dateTimeOf(const xlsx::XmlNode *cell, XlsxDateSystem system);
    void setString(xlsx::XmlNode *cell, const QString &text);
    void shiftDefinedNames(int atRow);
    void updateDimension();

    XlsxWorkbook *book_;
    QString name_;
    QString part_; // path of the sheet's part inside the package
    std::unique_ptr<xlsx::XmlDocument> doc_;
    mutable std::unique_ptr<Index> index_;
};

// A workbook read whole into memory from an .xlsx file (a template) and
// written out as a new file; the template itself is never changed. Parts the
// program does not understand are copied byte for byte.
class XlsxWorkbook {
public:
    // Throws XlsxError naming the file when it is missing or no workbook: a
    // damaged or hostile file among them (a package beyond the bounds of
    // readPackage, parts nesting deeper than kMaxXmlDepth, rows or columns
    // beyond a spreadsheet's last).
    static std::unique_ptr<XlsxWorkbook> open(const QString &path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    QString path() const { return path_; }
    XlsxDateSystem dateSystem() const { return dateSystem_; }
    QStringList sheetNames() const;
    // nullptr when the workbook has no sheet of that name.
    XlsxSheet *sheet(const QString &name);
    XlsxSheet *sheet(int index);

    // Writes the workbook to a new file (replacing one that exists). Throws
    // XlsxError with writeFailureMessage() when it cannot be written; a
    // write that fails leaves the file that was there, or none.
    void saveAs(const QString &path);

private:
    friend class XlsxSheet;
    XlsxWorkbook() = default;
    void load();
    bool loadStyles(const QByteArray &bytes); // false: the part is no styles part
    int sharedString(const QString &text); // index of the text, added when new
    QString sharedStringAt(int index) const;
    // The date format of a cell style (the cell's "s"), or nullptr when the
    // style shows numbers as numbers.
    const XlsxDateFormat *dateFormatOf(int style) const;

    using Entry = xlsx::PackageEntry;
    QString path_;
    QString workbookPart_;
    QVector<Entry> entries_; // in package order
    std::vector<std::unique_ptr<XlsxSheet>> sheets_;
    std::unique_ptr<xlsx::XmlDocument> workbook_;
    std::unique_ptr<xlsx::XmlDocument> strings_;
    QString stringsPart_;
    QStringList stringTexts_;
    // Each text's first plain item, built at the first text written.
    std::unique_ptr<QHash<QString, int>> plainStrings_;
    bool stringsAdded_ = false;
    XlsxDateSystem dateSystem_ = XlsxDateSystem::From1900;
    // Per cell style, its number format's id; the codes of the workbook's
    // own formats by id; the date formats met, made at their first use.
    std::vector<int> styleFormats_;
    QHash<int, QString> formatCodes_;
    mutable QHash<int, std::shared_ptr<XlsxDateFormat>> dateFormats_;
};

} // namespace ly
