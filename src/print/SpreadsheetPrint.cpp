/*
 * Fills a spreadsheet template and saves the result under a name built from the number. The
 * caller's body writes into Sheet1 before the output folder is made and the book saved, so a body
 * that throws leaves an earlier print untouched. The exceptions caught here become a message in
 * PrintResult.
 */
#include "print/SpreadsheetPrint.h"

#include "db/DbError.h"
#include "print/PrivateFolder.h"
#include "print/XlsxWorkbook.h"
#include "widgets/ActionGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace ly {

SpreadsheetPrint::SpreadsheetPrint(QString templateFolder, QString outputFolder)
    : templates_(templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(templateFolder)),
      output_(outputFolder.isEmpty() ? privateOutputFolder() : std::move(outputFolder))
{
}

QString SpreadsheetPrint::outputFile(const QString &number, const QString &what) const
{
    // Separators become underscores, so number "A/1" gives "A_1 <what>.xlsx" inside output_ rather
    // than a path into a subfolder.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString name = number.trimmed();
    name.replace(unsafe, QStringLiteral("_"));
    // Blank numbers share one name, so their prints with the same `what` go to the same file.
    if (name.isEmpty())
        name = QStringLiteral("未保存");
    return QDir(output_).filePath(name + u' ' + what + QStringLiteral(".xlsx"));
}

namespace {

QString where(const QString &file) { return QStringLiteral("spreadsheet print ") + file; }
QString shown(const QString &file) { return QDir::toNativeSeparators(file); }

} // namespace

PrintResult SpreadsheetPrint::fill(const QString &number, const QString &what, const QString &templateFile,
                                   const std::function<void(XlsxSheet &)> &body) const
{
    PrintResult r;
    r.file = outputFile(number, what);
    try {
        auto book = XlsxWorkbook::open(QDir(templates_).filePath(templateFile));
        XlsxSheet *sheet = book->sheet(QStringLiteral("Sheet1"));
        if (!sheet)
            throw XlsxError(QStringLiteral("模板中没有工作表Sheet1: %1").arg(book->path()));
        body(*sheet);
        QString why;
        if (!makePrivateFolder(output_, &why))
            throw XlsxError(why);
        // A new print is the operator's alone; one written over keeps the
        // mode its owner gave it.
        book->saveAs(r.file);
    } catch (const XlsxError &e) {
        // An XlsxError's text reaches the operator unchanged, including the missing-sheet and
        // folder reasons thrown above.
        r.message = e.message();
        return r;
    } catch (const DbError &e) {
        // The driver's words name tables and columns: the log keeps them.
        r.message = caughtFailureMessage(where(r.file), e,
                                         QStringLiteral("读取打印数据时出现错误,文件未生成: %1").arg(shown(r.file)));
        return r;
    } catch (const std::exception &e) {
        r.message = caughtFailureMessage(where(r.file), e, QStringLiteral("打印文件未能生成: %1").arg(shown(r.file)));
        return r;
    }
    // Set only once saveAs has returned; r.file is filled in on failure too, so callers must test
    // ok.
    r.ok = true;
    return r;
}

int copyLineRows(XlsxSheet &sheet, int lastLineRow, int lines, int templateLines)
{
    // With 8 lines and 5 template lines, 3 copies are inserted; with 3 lines the result is 0 and
    // no row is removed.
    const int extra = std::max(0, lines - templateLines);
    for (int i = 0; i < extra; ++i)
        sheet.insertRowCopy(lastLineRow, lastLineRow + 1);
    return extra;
}

} // namespace ly
