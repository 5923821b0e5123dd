/*
 * Turns the customers under a condition into an .xlsx workbook. readCustomerExportRows reads the
 * view, customerExportColumns takes titles and widths from two grid layouts, customerExportGrid
 * puts both into a sheet of text cells, and exportCustomerRows writes it to a file.
 * exportCustomers joins the reading to the writing, BillGridPrintExcel opens the workbook or shows
 * the failure, and runCustomerExport puts the right check in front. A DbError from the read or the
 * layouts is caught in exportCustomers or exportCustomerRows and becomes a message in the result.
 */
#include "crm/CustomerExport.h"

#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "print/GridExport.h"
#include "print/PrivateFolder.h"
#include "print/XlsxOpen.h"
#include "widgets/ActionGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace ly {

namespace {

const QString kCustomerLayout = QStringLiteral("Gy_Customer");
const QString kContactLayout = QStringLiteral("Gy_Customer_Xl");

// Chooses between the two title maps only; the data of both kinds come from the same view row.
enum class Source { Customer, Contact };

struct ExportColumnDef {
    const char *field;    // of the view
    Source layout;        // whose layout names its title
    // Tried from left to right, and the first name the layout has decides.
    const char *shownAs;  // the layout's field names that show it, '|' between
    const char *word;     // the title when neither layout shows it
};

// The fixed columns; the contact's name is shown by the contact grid as its
// first part.
const ExportColumnDef kColumns[] = {
    {"CusCode", Source::Customer, "CusCode", "客户编码"},
    {"CusName", Source::Customer, "CusName", "客户名称"},
    {"Areaname", Source::Customer, "AreaName", "所属地区"},
    {"TradeName", Source::Customer, "TradeName", "所属行业"},
    {"Address", Source::Customer, "Address", "客户地址"},
    {"creditgrade", Source::Customer, "creditgrade", "客户等级"},
    {"status", Source::Customer, "status", "状态"},
    {"JianDangRen", Source::Customer, "JianDangRen", "建档人"},
    {"XiuGaiRiQi", Source::Customer, "XiuGaiRiQi", "修改日期"},
    {"XiuGaiRen", Source::Customer, "XiuGaiRen", "修改人"},
    {"linkmanName", Source::Contact, "linkmanName|linkmanName1", "联系人"},
    {"Zhiwu", Source::Contact, "zhiwu", "职务"},
    {"Tel", Source::Contact, "tel", "电话"},
    {"fenji", Source::Contact, "fenji", "分机"},
    {"model", Source::Contact, "Model", "传真"},
    {"aol", Source::Contact, "AOL", "手机"},
    {"E_mail", Source::Contact, "E_mail", "E_mail"},
};

// An empty title or a width of 0 means the layout gives none, and the column keeps its default.
struct LayoutTitle {
    QString title;
    int width = 0;
};

// Field name (lower case) -> title and width of the layout's first column row showing it.
QHash<QString, LayoutTitle> layoutTitles(Connection &conn, const QString &gridCode)
{
    // Rows with an empty ColIndex are left out by the query, and so are those where it is NULL,
    // since a comparison with NULL is not true in SQL.
    QHash<QString, LayoutTitle> out;
    RecordSet rs = conn.query(QStringLiteral("SELECT FieldsName, ColTitle1, ColWidth FROM Xt_Grid "
                                             "WHERE Grid_Code = ? AND ColIndex <> '' ORDER BY ColId"),
                              {gridCode});
    for (; !rs.eof(); rs.moveNext()) {
        // Names are compared in lower case on both sides, because the layouts and the view spell
        // them differently ("Model" here, "model" in the view).
        const QString field = rs.trimmed(u"FieldsName").toLower();
        // The query is sorted by ColId, so when two rows show the same field the earlier one keeps
        // its title and width and the later one is passed over.
        if (!field.isEmpty() && !out.contains(field))
            out.insert(field, {rs.trimmed(u"ColTitle1"), rs.toInt(u"ColWidth")});
    }
    return out;
}

QString customerStatus(const RecordSet &rs)
{
    if (rs.toBool(u"stopflag"))
        return QStringLiteral("停用");
    if (rs.toBool(u"POdingdan"))
        return QStringLiteral("交易");
    return QStringLiteral("活动");
}

QString cellText(const RecordSet &rs, const QString &field)
{
    // Not read as a column: it is worked out from stopflag and POdingdan, which the rows must
    // therefore carry.
    if (field == QLatin1String("status"))
        return customerStatus(rs);
    if (field == QLatin1String("XiuGaiRiQi")) {
        const QDate d = rs.date(field);
        // A valid date is written as year-month-day, such as 2024-03-05; a value that gives no
        // valid date is kept as its trimmed text, so nothing stored is lost.
        return d.isValid() ? d.toString(Qt::ISODate) : rs.trimmed(field);
    }
    return rs.trimmed(field);
}

QString failureMessage(const QString &file, const QString &why)
{
    // Both values go into one arg() call, which fills the two places at once; with chained calls a
    // "%1" or "%2" inside a file name would be taken for a place to fill.
    return QStringLiteral("客户资料导出失败: %1\n%2").arg(QDir::toNativeSeparators(file), why);
}

// What a failed read tells when the database's state is not the cause.
const QString kReadFailed = QStringLiteral("客户资料读取失败");

} // namespace

QVector<CustomerExportColumn> customerExportColumns(Connection &conn)
{
    // Both layouts are read once before the loop, so the export costs two layout queries however
    // many columns there are.
    const QHash<QString, LayoutTitle> customer = layoutTitles(conn, kCustomerLayout);
    const QHash<QString, LayoutTitle> contact = layoutTitles(conn, kContactLayout);
    QVector<CustomerExportColumn> out;
    for (const ExportColumnDef &def : kColumns) {
        // Starts with the column's own word and the default width; the layout row found below
        // replaces what it can.
        CustomerExportColumn c{QString::fromLatin1(def.field), QString::fromUtf8(def.word)};
        const QHash<QString, LayoutTitle> &titles = def.layout == Source::Customer ? customer : contact;
        // For linkmanName the names are "linkmanName" and "linkmanName1": a contact layout holding
        // only the second still gives the column its title.
        for (const QString &shown : QString::fromLatin1(def.shownAs).split(QLatin1Char('|'))) {
            const auto it = titles.find(shown.toLower());
            if (it == titles.end())
                continue;
            // Title and width are taken separately: a row with a title but width 0 sets the title
            // and leaves the 1200 twips.
            if (!it->title.isEmpty())
                c.title = it->title;
            if (it->width > 0)
                c.width = it->width;
            // Stops at the first name found, even if its row had no title; a later name is tried
            // only when the earlier is absent from the layout.
            break;
        }
        out << c;
    }
    return out;
}

RecordSet readCustomerExportRows(Connection &conn, const QueryCondition &condition)
{
    QString sql = QStringLiteral("SELECT * FROM Gy_V_Customer_lin");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    // The contact's id as second key keeps a customer's rows together and in a fixed order.
    sql += QStringLiteral(" ORDER BY CusCode, linkmanID");
    return conn.query(sql, condition.args);
}

PrintGrid customerExportGrid(const QVector<CustomerExportColumn> &columns, const RecordSet &rows)
{
    PrintGrid g;
    // One more row than there are records, for the titles: 25 records make 26 rows.
    g.resize(rows.recordCount() + 1, int(columns.size()));
    g.setFixedRows(1);
    for (int c = 0; c < columns.size(); ++c) {
        g.setText(0, c, columns.at(c).title);
        g.column(c).width = columns.at(c).width;
    }
    // The parameter is const and moving through a record set needs a changeable one, so a copy is
    // walked.
    RecordSet rs = rows;
    int r = 1;
    // Begins at the first record wherever the cursor stood, and r moves on with it: record 1 goes
    // to sheet row 1, under the titles.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++r)
        for (int c = 0; c < columns.size(); ++c)
            g.setText(r, c, cellText(rs, columns.at(c).field));
    return g;
}

QString customerExportFile(const QString &folder, const QDateTime &at)
{
    // An export of the same second gets a name of its own: the earlier one
    // may still be open in the spreadsheet program.
    const QString stem = QStringLiteral("客户资料 ") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString file = QDir(folder).filePath(stem + QStringLiteral(".xlsx"));
    // Counts from 2, so a second file of the same second ends in " (2).xlsx" and a third in "
    // (3).xlsx". The name is only looked for, not reserved.
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = QDir(folder).filePath(stem + QStringLiteral(" (%1).xlsx").arg(n));
    return file;
}

CustomerExportResult exportCustomerRows(Connection &conn, const RecordSet &rows, const QString &folder)
{
    CustomerExportResult r;
    const QString dir = folder.isEmpty() ? privateOutputFolder(QStringLiteral("exports")) : folder;
    // Named before any other step, so that each failure below can say which file it was about.
    r.file = customerExportFile(dir, QDateTime::currentDateTime());
    QString why;
    try {
        // Inside the try because the column titles are read from the database here, even though
        // the rows have been read already.
        const PrintGrid grid = customerExportGrid(customerExportColumns(conn), rows);
        // A folder the caller names is made as an ordinary one, with missing parents. Only
        // makePrivateFolder receives `why`, so for a named folder the general text is used.
        if (folder.isEmpty() ? !makePrivateFolder(dir, &why) : !QDir().mkpath(dir)) {
            r.message = failureMessage(r.file, why.isEmpty() ? QStringLiteral("文件夹无法建立") : why);
            return r;
        }
        // Preset, so the message has a reason even if the writer returns false without setting
        // one.
        WriteFailure failure = WriteFailure::NotWritable;
        if (!exportPrintGrid(grid, r.file, ExportKind::Spreadsheet, nullptr, &failure)) {
            r.message = failureMessage(r.file, writeFailureReason(failure));
            return r;
        }
    } catch (const DbError &e) {
        r.message = failureMessage(r.file, caughtFailureMessage(QStringLiteral("customer export"), e, kReadFailed));
        return r;
    }
    r.ok = true;
    r.rows = rows.recordCount();
    return r;
}

CustomerExportResult exportCustomers(Connection &conn, const QueryCondition &condition, const QString &folder)
{
    RecordSet rows;
    try {
        rows = readCustomerExportRows(conn, condition);
    } catch (const DbError &e) {
        CustomerExportResult r;
        // The read failed before there was a file: the name is made only for the message, and
        // neither folder nor file is created.
        r.file = customerExportFile(folder.isEmpty() ? privateOutputFolder(QStringLiteral("exports")) : folder,
                                    QDateTime::currentDateTime());
        r.message = failureMessage(r.file, caughtFailureMessage(QStringLiteral("customer export"), e, kReadFailed));
        return r;
    }
    return exportCustomerRows(conn, rows, folder);
}

CustomerExportResult BillGridPrintExcel(Connection &conn, const QueryCondition &condition, const QString &folder)
{
    CustomerExportResult r = exportCustomers(conn, condition, folder);
    // The functions below this one report through the result alone; here the operator is shown the
    // failure or gets the workbook.
    if (!r.ok)
        ShowMsg(r.message, MsgOk, IconStop);
    else
        openWorkbookOrShowPath(r.file);
    return r;
}

bool runCustomerExport(Connection &conn, const QString &operatorCode, const QueryCondition &condition,
                       const QString &folder)
{
    // Comes first, so a refused operator causes no read and no file.
    if (!CheckRight(kRightCustomerExport, operatorCode, RightCheckAndLog, true, true, conn))
        return false;
    return BillGridPrintExcel(conn, condition, folder).ok;
}

} // namespace ly
