#pragma once
#include <QDate>
#include <QString>

class QWidget;

namespace ly {

class Connection;

// Whether a document date may be booked, checked against the accounting
// calendar gy_kjrlb. A refusal has already been shown to the operator; the
// caller only decides what it refuses.
enum class PeriodCheck {
    Open,    // the date lies in a known period that the module has not closed
    Refused, // no period holds the date, or the module has closed it (told)
};

struct PeriodResult {
    PeriodCheck check = PeriodCheck::Refused;
    int year = 0;   // the period found (0 when refused): the document's kjYear and Period
    int period = 0;
    bool isOpen() const { return check == PeriodCheck::Open; }
};

// Warehouse documents: the period of the date's year that holds it, still
// open for the warehouse (kfjzbz). Refusals: "所选年度不正确!" (no such
// period, or an invalid date) and "所选会计期间已经结帐,不能再填制单据!"; the
// focus then goes to `dateBox` when one is given.
PeriodResult CheckStockPeriod(Connection &conn, const QDate &date, QWidget *dateBox = nullptr);
PeriodResult CheckStockPeriod(const QDate &date, QWidget *dateBox = nullptr);

// Sales documents: the period that holds the date, of any year, still open
// for sales (xsjzbz). Refusals: "当前单据日期的会计年没有设置!" and
// "当前单据日期所在的会计期间已经结帐!". The year and period found go into
// the document's kjyear and period.
PeriodResult CheckSalesPeriod(Connection &conn, const QDate &date);
PeriodResult CheckSalesPeriod(const QDate &date);

// Purchasing documents: the period that holds the date, of the logged-in
// accounting year or a later one, still open for purchasing (cgjzbz). The
// refusals name the document's date by its caption (`dateCaption`, e.g.
// "收料日期"): caption + "所在的会计期间已经结帐!", caption +
// "中的年份不能小于当前会计年!", caption + "不在会计年月内!" (also for an
// invalid date). Each is shown with the information icon.
PeriodResult CheckPurchasePeriod(Connection &conn, const QDate &date, int accYear, const QString &dateCaption);

// Whether the logged-in year and period are the first period the warehouse
// has not closed. When another one is, the operator is told
// "登录日期不在当前会计期间(<year>-<period>)!"; when every period is closed,
// false without a message.
bool CheckLoginPeriod(Connection &conn, int accYear, int accPeriod);
bool CheckLoginPeriod(); // the session's DataConnect and login context

// Whether warehouse `warehouseCode` has closed the stock period `year`/`period`
// (the period a document's date lies in, as the stock period check found it):
// a warehouse's closing mark (EndDealFlagWh) stands for the period right
// after the calendar's last closed stock period, or for its first period when
// none is closed yet. Every warehouse document and the costing receipt refuse
// such a date with kWarehouseClosedMessage. A missing warehouse row is open.
bool WarehouseClosedInPeriod(Connection &conn, const QString &warehouseCode, int year, int period);
// The period a closing mark stands for, as WarehouseClosedInPeriod finds it:
// year × 100 + period of the first period that no closed stock period
// follows or is; 0 when the calendar's last period is closed. Read by a
// guard in a statement of its own once it holds the warehouse rows (see
// core/PeriodGuard.h), never beside the locks it waits for.
long long firstOpenStockPeriodKey(Connection &conn);
inline const QString kStockPeriodClosedMessage = QStringLiteral("所选会计期间已经结帐,不能再填制单据!");
inline const QString kWarehouseClosedMessage = QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!");

// A document's date as its field or cell holds it, read as every date the
// program takes is (readTypedDate); an invalid QDate for a text that is no
// date.
QDate parseDocumentDate(const QString &text);

} // namespace ly
