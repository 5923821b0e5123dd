#pragma once
#include "core/QueryCondition.h"
#include "print/PrintGrid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ly {

class Connection;
class RecordSet;

inline const QString kRightCustomerExport = QStringLiteral("Gy_Customer_DauChu");

// The customer export of the customer platform: the listed customers with
// each of their contacts (the view Gy_V_Customer_lin), one sheet row per
// customer and contact, in seventeen fixed columns:
//    1 CusCode      2 CusName     3 Areaname   4 TradeName   5 Address
//    6 creditgrade  7 status      8 JianDangRen 9 XiuGaiRiQi 10 XiuGaiRen
//   11 linkmanName 12 Zhiwu      13 Tel       14 fenji      15 model
//   16 aol         17 E_mail
// Status is "停用" for a stopped customer, else "交易" for one that trades,
// else "活动". Every cell is text, trimmed; NULL is empty.
//
// Each column's title is the title of the layout row that shows the same
// field in the customer grid ("Gy_Customer") or the contact grid
// ("Gy_Customer_Xl"), so that titles stay over their data whatever the
// layouts hide or reorder; a field neither layout shows keeps its own word.
struct CustomerExportColumn {
    QString field;       // column of Gy_V_Customer_lin
    QString title;       // from the layout, else the word below
    int width = 1200;    // twips, from the same layout row
};

// The seventeen columns with their titles and widths from the layouts.
QVector<CustomerExportColumn> customerExportColumns(Connection &conn);

// The rows of the view under the customer list's condition (empty: every
// customer), customer by customer and each customer's contacts in the order
// they were added. Every row is read: there is no cap.
RecordSet readCustomerExportRows(Connection &conn, const QueryCondition &condition);

// The sheet: row 0 the titles, then one row per record.
PrintGrid customerExportGrid(const QVector<CustomerExportColumn> &columns, const RecordSet &rows);

struct CustomerExportResult {
    bool ok = false;
    QString file;    // the workbook written (or meant to be)
    QString message; // why it failed, naming the file
    int rows = 0;    // customer-and-contact rows written
};

// The workbook's name in a folder: "客户资料 <date>-<time>.xlsx".
QString customerExportFile(const QString &folder, const QDateTime &at);

// Writes the export of these rows (read already) as an .xlsx workbook into
// the folder (empty: the operator's private export folder, made private when
// missing). A database, folder or file failure is reported, naming the file;
// nothing half-written is left under the name.
CustomerExportResult exportCustomerRows(Connection &conn, const RecordSet &rows, const QString &folder = {});
// Reads the rows under the condition, then as above.
CustomerExportResult exportCustomers(Connection &conn, const QueryCondition &condition, const QString &folder = {});

// The platform's "导出" after its right check: the export of the customers
// under the list's condition, opened with the desktop's spreadsheet program
// (or its place told); a failure is shown with its reason.
CustomerExportResult BillGridPrintExcel(Connection &conn, const QueryCondition &condition, const QString &folder = {});

} // namespace ly

namespace ly {

// The customer toolbar's "导出": the right "Gy_Customer_DauChu" (refusal told,
// usage-log row when granted), then BillGridPrintExcel. False when refused or
// failed.
bool runCustomerExport(Connection &conn, const QString &operatorCode, const QueryCondition &condition,
                       const QString &folder = {});

} // namespace ly
