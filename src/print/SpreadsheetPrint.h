#pragma once
#include <QString>

#include <functional>

namespace ly {

class XlsxSheet;

// What a spreadsheet print of a document did.
struct PrintResult {
    bool ok = false;
    QString file;    // the filled workbook
    QString message; // why it failed, naming the file
};

// The spreadsheet prints of the documents: a copy of a template from the
// program's folder, filled on its sheet "Sheet1" and written into the
// operator's own folder (never a shared temporary one: the files hold
// customers' prices), readable by him alone.
class SpreadsheetPrint {
public:
    // Empty folders mean the program's folder and the private print folder.
    explicit SpreadsheetPrint(QString templateFolder = {}, QString outputFolder = {});

    QString templateFolder() const { return templates_; }
    QString outputFolder() const { return output_; }

    // "<number> <what>.xlsx" in the output folder; characters no file name
    // may hold become "_", a document without a number is "未保存".
    QString outputFile(const QString &number, const QString &what) const;

    // Fills the template and writes it as outputFile(number, what). A missing
    // template or sheet, a fill that fails (spreadsheet or database) or a
    // folder that cannot be made private is told, naming the file.
    PrintResult fill(const QString &number, const QString &what, const QString &templateFile,
                     const std::function<void(XlsxSheet &)> &body) const;

private:
    QString templates_;
    QString output_;
};

// Copies of the last line row below it, one for each line beyond the
// template's `templateLines`; returns how many rows were added, by which every
// row below the lines moves down.
int copyLineRows(XlsxSheet &sheet, int lastLineRow, int lines, int templateLines);

} // namespace ly
