/*
 * Reads the settings of an account set into AccountSetParams and runs the closing of the purchase
 * opening and its undo. Option values are stored as text, so the loaders share a few parsers that
 * settle what odd text means. Missing data that a set can't work without raises
 * AccountSetDataMissing. Each loader assigns to the caller's parameters only after its reading is
 * done, so a failure leaves them as they were. The closing goes through a check, a question to the
 * operator and a stored procedure, in that order.
 */
#include "core/AccountOptions.h"
#include "core/OptionTests.h"

#include "core/DocumentFailure.h"
#include "core/FailureLog.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

namespace ly {

namespace {

const QString kCwzz = QStringLiteral("Cwzz");
const QString kKF = QStringLiteral("KF");
const QString kXs = QStringLiteral("Xs");
const QString kCg = QStringLiteral("Cg");
const QString kStartAccount = QStringLiteral("Cg_StartAccount");

RecordSet optionRows(Connection &conn, const QString &systemCode)
{
    return conn.query(QStringLiteral("SELECT ItemCode, ItemValue FROM Gy_AccInformation WHERE SystemCode = ? "
                                     "ORDER BY ItemCode"),
                      {systemCode});
}

RecordSet optionRow(Connection &conn, const QString &systemCode, const QString &itemCode)
{
    return conn.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = ? AND "
                                     "ItemCode = ?"),
                      {systemCode, itemCode});
}

// Declared ahead because digitCount() uses it; the body stands further down in the same unnamed
// namespace.
std::optional<int> leadingNumber(const QString &value);

// A digit count, or its default when the row is missing or its value could
// not serve as one (it sizes every amount, quantity and price of the set).
int digitCount(RecordSet &rows, const QString &itemCode, int fallback, int lowest, int highest)
{
    // Rewinds each time, since one record set is searched again for every count.
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        if (rows.trimmed(u"ItemCode").compare(itemCode, Qt::CaseInsensitive) != 0)
            continue;
        // Text that starts with no number says nothing about the count; 0
        // decimals would silently round every amount to whole units.
        const std::optional<int> v = leadingNumber(rows.text(u"ItemValue"));
        // The first row with the item code decides. A value out of range is replaced and not
        // clamped: with bounds 0 to 18, "4" gives 4 but "25" gives the fallback.
        return v && *v >= lowest && *v <= highest ? *v : fallback;
    }
    return fallback;
}

// Has three outcomes, so that unreadable text is not mistaken for false: "TRUE" and "-1" are true,
// "False" and "0.0" are false, "yes" and empty text give nullopt.
std::optional<bool> readBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v != 0.0;
}

int showInfo(const QString &text)
{
    return ShowMsg(text, MsgOk, IconInformation);
}

} // namespace

AccountSetDataMissing::AccountSetDataMissing(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// The order is part of the meaning: LoadStockOptions() stores each value at its code's position
// here, so KF_Quan is always StockOptions[2]. Moving an entry would give readers of the array
// another option's value, and a ninth entry would need a larger array there.
const QStringList &stockOptionCodes()
{
    static const QStringList codes{
        QStringLiteral("KF_Area"),   QStringLiteral("KF_Batch"), QStringLiteral("KF_Quan"),
        QStringLiteral("KF_Exceed"), QStringLiteral("KF_Forbid"), QStringLiteral("KF_Alart"),
        QStringLiteral("KF_Allow"),  QStringLiteral("KF_HLFlag"),
    };
    return codes;
}

// Text without a number and a real "0" look the same to the caller. Where the difference matters,
// as in digitCount(), leadingNumber() is used instead.
int leadingWholeNumber(const QString &value)
{
    return leadingNumber(value).value_or(0);
}

namespace {

// Takes the number at the start of the text, rounds it and ignores what follows: "12abc" gives 12,
// "2.5" gives 2, "3.5" gives 4, "2.51" gives 3 and "abc" gives nullopt.
std::optional<int> leadingNumber(const QString &value)
{
    const QString t = value.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    const auto isDigit = [&](qsizetype at) { return at < t.size() && t.at(at) >= u'0' && t.at(at) <= u'9'; };
    constexpr long long cap = 10'000'000'000LL; // beyond any 32-bit value; keeps the sum from overflowing
    long long whole = 0;
    bool any = false;
    for (; isDigit(i); ++i) {
        any = true;
        // Digits beyond the cap are still stepped over, so the position is right for the fraction
        // that may follow.
        if (whole < cap)
            whole = whole * 10 + (t.at(i).unicode() - u'0');
    }
    // The fraction decides the rounding: above one half up, exactly one half
    // to the even neighbour.
    if (i < t.size() && t.at(i) == u'.' && isDigit(i + 1)) {
        any = true;
        ++i;
        const int first = t.at(i).unicode() - u'0';
        bool restNonZero = false;
        for (++i; isDigit(i); ++i)
            restNonZero = restNonZero || t.at(i) != u'0';
        // Works on the magnitude, with the sign applied afterwards, so "-3.5" gives -4 just as
        // "3.5" gives 4. At exactly one half only an odd whole part moves up.
        if (first > 5 || (first == 5 && (restNonZero || whole % 2 == 1)))
            ++whole;
    }
    if (!any)
        return std::nullopt;
    // Clamped while still 64 bits wide; narrowing first could turn a huge value into an unrelated
    // small one.
    return int(std::clamp<long long>(negative ? -whole : whole, INT_MIN, INT_MAX));
}

} // namespace

void LoadSessionParams(Connection &conn, AccountSetParams &params)
{
    // If several currencies carry the flag, the sort makes the choice stable: the one with the
    // lowest code is taken.
    RecordSet currency = conn.query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName FROM Gy_ForeignCurrency "
                                                   "WHERE StandardFlag = 1 ORDER BY ForeignCurrCode") +
                                    Dialect::limit(1));
    if (currency.eof())
        throw AccountSetDataMissing(QStringLiteral("该帐套没有本位币,请先在币种设置中指定本位币!"));
    const QString code = currency.trimmed(u"ForeignCurrCode");
    const QString name = currency.trimmed(u"ForeignCurrName");

    RecordSet rows = optionRows(conn, kCwzz);
    constexpr int maxWidth = 38;
    constexpr int maxDecimals = 18;
    // A width must be at least 1 while decimals may be 0, so a stored "0" falls back to the
    // default for a width but is kept for decimals.
    const int amountWidth = digitCount(rows, QStringLiteral("cwjezws"), DigitDefaults::AmountWidth, 1, maxWidth);
    const int quantityWidth = digitCount(rows, QStringLiteral("cwslzws"), DigitDefaults::QuantityWidth, 1, maxWidth);
    const int priceWidth = digitCount(rows, QStringLiteral("cwdjzws"), DigitDefaults::PriceWidth, 1, maxWidth);
    const int amountDecimals =
        digitCount(rows, QStringLiteral("cwjexsws"), DigitDefaults::AmountDecimals, 0, maxDecimals);
    const int quantityDecimals =
        digitCount(rows, QStringLiteral("cwslxsws"), DigitDefaults::QuantityDecimals, 0, maxDecimals);
    const int priceDecimals = digitCount(rows, QStringLiteral("cwdjxsws"), DigitDefaults::PriceDecimals, 0, maxDecimals);

    params.Str_StdCurrencyCode = code;
    params.Str_StdCurrencyName = name;
    params.Int_AmountWidth = amountWidth;
    params.Int_QuantityWidth = quantityWidth;
    params.Int_PriceWidth = priceWidth;
    params.Int_AmountDecimals = amountDecimals;
    params.Int_QuantityDecimals = quantityDecimals;
    params.Int_PriceDecimals = priceDecimals;
}

// Passes the digit counts to the program-wide number settings. The LoadSessionParams() that takes
// a connection leaves this step out, so code that fills the running session's parameters through
// it has to call this as well.
void applyNumberPrecisions(const AccountSetParams &p)
{
    NumberPrecisions n;
    n.amount = {p.Int_AmountWidth, p.Int_AmountDecimals};
    n.quantity = {p.Int_QuantityWidth, p.Int_QuantityDecimals};
    n.price = {p.Int_PriceWidth, p.Int_PriceDecimals};
    setNumberPrecisions(n);
}

void LoadSessionParams()
{
    Session &s = Session::current();
    LoadSessionParams(s.DataConnect(), s.params);
    // Every entry field of the running program follows the new digit counts.
    applyNumberPrecisions(s.params);
}

void LoadStockOptions(Connection &conn, AccountSetParams &params)
{
    RecordSet rows = optionRows(conn, kKF);
    // Starts from zeros, so an option without a row reads as 0 and does not keep the value of an
    // account set loaded earlier.
    std::array<int, 8> options{};
    const QStringList &codes = stockOptionCodes();
    for (; !rows.eof(); rows.moveNext()) {
        // Item codes are matched letter for letter: "kf_area" is not KF_Area.
        const qsizetype at = codes.indexOf(rows.trimmed(u"ItemCode"));
        // Codes that are not in the list are skipped. If a code has two rows, the later one
        // stands.
        if (at >= 0)
            options[size_t(at)] = leadingWholeNumber(rows.text(u"ItemValue"));
    }
    params.StockOptions = options;
}

void LoadStockOptions()
{
    Session &s = Session::current();
    LoadStockOptions(s.DataConnect(), s.params);
}

void LoadSalesOptions(Connection &conn, AccountSetParams &params)
{
    RecordSet rows = optionRows(conn, kXs);
    // Starts from the struct's own defaults, which is what an item without a row ends up with.
    SalesOptionValues options;
    for (; !rows.eof(); rows.moveNext()) {
        const QString item = rows.trimmed(u"ItemCode");
        // Any whole number other than 0 turns the option on. A word such as "true" holds no
        // number, reads as 0 and leaves it off.
        const bool on = leadingWholeNumber(rows.text(u"ItemValue")) != 0;
        if (item == u"Xs_IfConsign")
            options.Xs_IfConsign = on;
        else if (item == u"Xs_IfInvoice")
            options.Xs_IfInvoice = on;
    }
    params.SalesOptions = options;
}

void LoadSalesOptions()
{
    Session &s = Session::current();
    LoadSalesOptions(s.DataConnect(), s.params);
}

void CheckAccountingCalendar(Connection &conn)
{
    // One row is enough; which years or periods the calendar covers is not examined.
    if (!conn.scalar(QStringLiteral("SELECT KjYear FROM gy_kjrlb") + Dialect::limit(1)).isValid())
        throw AccountSetDataMissing(QStringLiteral("该帐套没有会计日历,请先设置会计期间!"));
}

void LoadAccountSetParams(Connection &conn, AccountSetParams &params)
{
    // Works on a copy because each loader protects only its own step. If the sales options failed
    // after the currency had been stored, the caller would hold a mixture of two account sets.
    // Fields that no loader fills keep their values through the copy.
    AccountSetParams loaded = params;
    CheckAccountingCalendar(conn);
    LoadSessionParams(conn, loaded);
    LoadStockOptions(conn, loaded);
    LoadSalesOptions(conn, loaded);
    params = loaded;
}

bool IsStockInitDone(Connection &conn)
{
    RecordSet rs = optionRow(conn, kKF, QStringLiteral("KFInit"));
    // A missing mark is an error and not "not done", since false is a real answer on which callers
    // may act.
    if (rs.eof() || rs.isNull(u"ItemValue"))
        throw AccountSetDataMissing(QStringLiteral("公用信息表中未有库存初始化标识!"));
    const auto done = readBoolean(rs.text(u"ItemValue"));
    if (!done)
        throw AccountSetDataMissing(QStringLiteral("公用信息表中的库存初始化标识无法识别!"));
    return *done;
}

// Only the exact text "1" counts as closed. A missing row is simply not closed here, whereas
// CheckPurchaseOpeningClose() reports it to the operator.
bool IsPurchaseOpeningClosed(Connection &conn)
{
    for (RecordSet rs = optionRow(conn, kCg, kStartAccount); !rs.eof(); rs.moveNext())
        if (rs.trimmed(u"ItemValue") == u"1")
            return true;
    return false;
}

// Reads the mark with the dialect's share clause. A row lock lasts no longer than the transaction
// that took it, so call this inside the one whose work depends on the answer. A missing row gives
// false.
bool lockPurchaseOpeningMark(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?") +
                           conn.dialect().forShare(),
                       {kCg, kStartAccount})
               .toString()
               .trimmed() == u"1";
}

// Returns the text of the refusal, or an empty string if the undo may go ahead. A single period
// whose cgjzbz is neither null nor 0 is enough to refuse.
QString purchaseOpeningUndoRefusal(Connection &conn)
{
    // Under the lock a row updated meanwhile is read as its update left it.
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT cgjzbz FROM gy_kjrlb ORDER BY KjYear, Period") + conn.dialect().forShare());
    for (int r = 0; r < rs.recordCount(); ++r)
        if (!rs.isNull(r, 0) && rs.toInt64(r, 0) != 0)
            return kPurchaseMonthClosedNoUndo;
    return {};
}

// Lets through only a change of state: closing what is open or undoing what is closed. It tells
// the operator the reason itself, so a caller that gets false just stops.
bool CheckPurchaseOpeningClose(bool cancel, Connection &conn)
{
    RecordSet rs = optionRow(conn, kCg, kStartAccount);
    if (rs.eof()) {
        showInfo(QStringLiteral("公用信息表中未有发票结帐标识!"));
        return false;
    }
    const bool closed = rs.trimmed(u"ItemValue") == u"1";
    if (closed && !cancel) {
        showInfo(QStringLiteral("期初发票已经结帐!"));
        return false;
    }
    if (!closed && cancel) {
        showInfo(QStringLiteral("期初尚未结帐，不能取消期初结帐!"));
        return false;
    }
    return true;
}

// A standard exception ends as a message here, and in most cases a log entry, and does not reach
// the caller. Nothing is returned either, so code that needs the outcome has to read the mark
// again.
void ClosePurchaseOpening(int mode, Connection &conn, const QString &operatorName)
{
    try {
        // Only 1 closes; any other number is an undo.
        const bool close = mode == 1;
        // The parameter means "cancel", the opposite of close, hence the negation.
        if (!CheckPurchaseOpeningClose(!close, conn))
            return;
        if (!close)
            if (const QString why = purchaseOpeningUndoRefusal(conn); !why.isEmpty()) {
                showInfo(why);
                return;
            }
        const QString question = close ? QStringLiteral("是否期初结账?") : QStringLiteral("是否取消期初结账?");
        if (ShowMsg(question, MsgYesNo, IconQuestion) != ResultYes)
            return;
        // Opened after the operator has answered, so no transaction stays open while the question
        // is on the screen.
        Transaction t(conn);
        // The undo passes no arguments and leaves it to the procedure to take that as an undo; the
        // operator's name goes along with a close only.
        if (close)
            conn.callProc(QStringLiteral("Cg_Sp_StartAccount"), {1, operatorName});
        else
            conn.callProc(QStringLiteral("Cg_Sp_StartAccount"));
        t.commit();
        // Reported after the commit has returned, so a failing commit ends in the handlers below
        // and not in a message of success.
        showInfo(close ? QStringLiteral("期初结账完成!") : QStringLiteral("取消期初结账完成!"));
    } catch (const DbError &e) {
        // The procedure refuses in its own words, as a database error of no
        // driver's code; what the database itself says goes to the log.
        if (e.kind() == DbError::Other && e.nativeCode().isEmpty()) {
            showInfo(e.message());
        } else {
            logFailure(QStringLiteral("purchase opening close"), e);
            showInfo(documentFailureMessage(e, kActionFailedMessage));
        }
    } catch (const std::exception &e) {
        logFailure(QStringLiteral("purchase opening close"), e);
        showInfo(documentFailureMessage(e, kActionFailedMessage));
    }
}

void ClosePurchaseOpening(int mode)
{
    Session &s = Session::current();
    ClosePurchaseOpening(mode, s.DataConnect(), s.ctx.Str_OperatorName);
}

// Stricter than the sales options: the whole text must be a number equal to 1, so "1" and "1.0"
// are on, while "2", "1x" and a missing row are off.
bool ClrkdKfscOption(Connection &conn)
{
    RecordSet rs = optionRow(conn, QStringLiteral("chhs"), kClrkdKfsc);
    if (rs.eof())
        return false;
    bool ok = false;
    const double v = rs.trimmed(u"ItemValue").toDouble(&ok);
    return ok && v == 1.0;
}

bool ClrkdKfscOptionAny(Connection &conn)
{
    const QueryCondition on = clrkdKfscOptionAnyTest();
    // The condition's SQL and its bound values come as a pair and must be used together. CASE
    // turns a condition that is false or null into 0, so the query returns a number in either
    // case.
    return conn.scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END").arg(on.sql), on.args).toInt() == 1;
}

} // namespace ly
