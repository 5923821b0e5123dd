/*
 * Looks a date or a login period up in the calendar gy_kjrlb and tells the operator why it is
 * refused. The date checks share one path: query the rows holding the date, judge the first by its
 * module's close flag, and let openPeriod copy its year and period into the result. The warehouse
 * and first-open-period functions only answer and show nothing. These reads take no lock, so an
 * answer holds for the moment of the read; the overloads without a connection use the session's.
 */
#include "core/PeriodChecks.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QWidget>

namespace ly {

namespace {

void refuse(const QString &message, QWidget *focus)
{
    ShowMsg(message, MsgOk, IconStop);
    if (focus)
        focus->setFocus();
}

// The period a check found open: the calendar row at the cursor of `rs`.
PeriodResult openPeriod(const RecordSet &rs)
{
    // Reads the current row without testing for one, so callers must rule out eof() first.
    PeriodResult r;
    r.check = PeriodCheck::Open;
    r.year = rs.toInt(u"KjYear");
    r.period = rs.toInt(u"Period");
    return r;
}

} // namespace

QDate parseDocumentDate(const QString &text)
{
    return readTypedDate(text).value_or(QDate());
}

PeriodResult CheckStockPeriod(Connection &conn, const QDate &date, QWidget *dateBox)
{
    // Starts as Refused with year and period 0, so the early returns below can hand it back
    // unchanged.
    PeriodResult r;
    RecordSet rs;
    // An invalid date runs no query: the empty record set then takes the same refusal as a date
    // without a period.
    if (date.isValid())
        rs = conn.query(QStringLiteral("SELECT KjYear, Period, kfjzbz FROM gy_kjrlb "
                                       "WHERE qsrq <= ? AND zzrq >= ? AND KjYear = ? ORDER BY Period"),
                        {date, date, date.year()});
    if (rs.eof()) {
        refuse(QStringLiteral("所选年度不正确!"), dateBox);
        return r;
    }
    if (rs.toInt(u"kfjzbz") != 0) {
        refuse(kStockPeriodClosedMessage, dateBox);
        return r;
    }
    return openPeriod(rs);
}

PeriodResult CheckStockPeriod(const QDate &date, QWidget *dateBox)
{
    return CheckStockPeriod(Session::current().DataConnect(), date, dateBox);
}

PeriodResult CheckSalesPeriod(Connection &conn, const QDate &date)
{
    PeriodResult r;
    RecordSet rs;
    if (date.isValid())
        rs = conn.query(QStringLiteral("SELECT KjYear, Period, xsjzbz FROM gy_kjrlb "
                                       "WHERE qsrq <= ? AND zzrq >= ? ORDER BY KjYear, Period"),
                        {date, date});
    // The query sets no condition on KjYear, so a date of 2 January 2024 in a period of year 2023
    // is accepted here, while CheckStockPeriod finds no row for it.
    if (rs.eof()) {
        ShowMsg(QStringLiteral("当前单据日期的会计年没有设置!"), MsgOk, IconStop);
        return r;
    }
    if (rs.toInt(u"xsjzbz") != 0) {
        ShowMsg(QStringLiteral("当前单据日期所在的会计期间已经结帐!"), MsgOk, IconStop);
        return r;
    }
    return openPeriod(rs);
}

PeriodResult CheckSalesPeriod(const QDate &date)
{
    return CheckSalesPeriod(Session::current().DataConnect(), date);
}

PeriodResult CheckPurchasePeriod(Connection &conn, const QDate &date, int accYear, const QString &dateCaption)
{
    PeriodResult r;
    // Hands back the untouched r, so telling the operator and refusing are one step.
    const auto tell = [&](const char *what) {
        ShowMsg(dateCaption + QString::fromUtf8(what), MsgOk, IconInformation);
        return r;
    };
    if (!date.isValid())
        return tell("不在会计年月内!");
    // A closed period is told first, before the year, as the operator
    // looks at the calendar in that order.
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period, cgjzbz FROM gy_kjrlb "
                                                   "WHERE qsrq <= ? AND zzrq >= ? ORDER BY KjYear, Period"),
                                    {date, date});
    if (!rs.eof() && rs.toInt(u"cgjzbz") == 1)
        return tell("所在的会计期间已经结帐!");
    // Compares the date's own calendar year, not the row's KjYear, and comes before the
    // missing-row test: an early date outside the calendar is told about its year.
    if (date.year() < accYear)
        return tell("中的年份不能小于当前会计年!");
    if (rs.eof())
        return tell("不在会计年月内!");
    return openPeriod(rs);
}

bool CheckLoginPeriod(Connection &conn, int accYear, int accPeriod)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE kfjzbz = 0 "
                                                   "ORDER BY KjYear, Period") +
                                    Dialect::limit(1));
    if (rs.eof())
        return false;
    const int year = rs.toInt(u"KjYear");
    const int period = rs.toInt(u"Period");
    if (year != accYear || period != accPeriod) {
        ShowMsg(QStringLiteral("登录日期不在当前会计期间(%1-%2)!").arg(year).arg(period), MsgOk, IconInformation);
        return false;
    }
    return true;
}

long long firstOpenStockPeriodKey(Connection &conn)
{
    // A row qualifies when neither it nor a later one is closed. With 2024/1 open, 2024/3 closed
    // and 2024/4 open, the result is 202404, since the gap at 2024/1 is passed over. A NULL flag
    // fails <> 0 and so counts as open.
    const RecordSet next = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb g WHERE NOT EXISTS "
                                                     "(SELECT 1 FROM gy_kjrlb c WHERE c.kfjzbz <> 0 AND "
                                                     "(c.KjYear > g.KjYear OR (c.KjYear = g.KjYear AND c.Period >= g.Period))) "
                                                     "ORDER BY KjYear, Period") +
                                      Dialect::limit(1));
    return next.eof() ? 0 : next.toInt(u"KjYear") * 100LL + next.toInt(u"Period");
}

bool WarehouseClosedInPeriod(Connection &conn, const QString &warehouseCode, int year, int period)
{
    const QVariant flag = conn.scalar(QStringLiteral("SELECT EndDealFlagWh FROM gy_warehouse WHERE WhCode = ?"),
                                      {warehouseCode.trimmed()});
    // Without a mark the calendar need not be read.
    if (!flag.isValid() || flag.isNull() || flag.toInt() == 0)
        return false;
    const long long open = firstOpenStockPeriodKey(conn);
    // The mark counts for one period alone: with 202404 first open, 2024/4 is closed and 2024/5 is
    // not. A key of 0 matches nothing.
    return open != 0 && open == year * 100LL + period;
}

bool CheckLoginPeriod()
{
    Session &s = Session::current();
    return CheckLoginPeriod(s.DataConnect(), s.ctx.Int_AccYear, s.ctx.Int_AccPeriod);
}

} // namespace ly
