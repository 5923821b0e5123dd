#pragma once
#include "core/Session.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ly {

class Connection;

// Every account set keeps its switches in Gy_AccInformation (SystemCode,
// ItemCode, ItemValue, DataType): digit counts (system "Cwzz"), warehouse
// options and the initialisation flag ("KF"), sales options ("Xs"), the
// purchase opening close ("Cg") and the costing-receipt option ("chhs").
// The loaders copy them into an AccountSetParams once per choice of account
// set; the checks read the database on every call.

// An account set lacks data it cannot work without (no standard currency, no
// accounting calendar, no warehouse initialisation flag). what() is the
// message for the operator.
class AccountSetDataMissing : public std::runtime_error {
public:
    explicit AccountSetDataMissing(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Digit counts an account set without the row gets (or with a value no
// amount, quantity or price could use: text that does not start with a
// number, decimals outside 0..18, widths outside 1..38): amounts 16 digits with 2 decimals, quantities and prices 16
// digits with 4 decimals.
struct DigitDefaults {
    static constexpr int AmountWidth = 16;
    static constexpr int QuantityWidth = 16;
    static constexpr int PriceWidth = 16;
    static constexpr int AmountDecimals = 2;
    static constexpr int QuantityDecimals = 4;
    static constexpr int PriceDecimals = 4;
};

// Positions of the eight warehouse options in AccountSetParams::StockOptions.
enum StockOption { KF_Area, KF_Batch, KF_Quan, KF_Exceed, KF_Forbid, KF_Alart, KF_Allow, KF_HLFlag };
// Their item codes, in the order of StockOption.
const QStringList &stockOptionCodes();

// The number at the start of a stored value, as the option readers take it:
// blanks removed, optional sign, digits, optional decimal point and digits;
// rounded to a whole number, halves to the even neighbour. No leading number
// gives 0; a number beyond the 32-bit range gives the nearest 32-bit value.
int leadingWholeNumber(const QString &value);

// Standard currency and the six digit counts. No standard currency throws
// AccountSetDataMissing (nothing is changed then); a missing or unusable
// digit count takes its default from DigitDefaults.
// The overload without arguments reloads the session's account set (the
// options windows, after they saved) and gives the entry fields' filters the
// new digit counts.
void LoadSessionParams(Connection &conn, AccountSetParams &params);
void LoadSessionParams();

// Gives the entry fields' number filters the digit counts of `params`
// (amounts, quantities, prices).
void applyNumberPrecisions(const AccountSetParams &params);

// The eight warehouse options, each off unless its row says otherwise (an
// option never survives from the account set chosen before).
void LoadStockOptions(Connection &conn, AccountSetParams &params);
void LoadStockOptions();

// The two sales options, each off unless its row says otherwise.
void LoadSalesOptions(Connection &conn, AccountSetParams &params);
void LoadSalesOptions();

// Throws AccountSetDataMissing when the account set has no accounting
// calendar (a login needs its years and periods).
void CheckAccountingCalendar(Connection &conn);

// Everything an account-set choice loads, in order: the calendar check,
// LoadSessionParams, LoadStockOptions, LoadSalesOptions, into `params` only
// when all succeeded (the login loads into a pending copy and swaps it in on
// OK). Throws AccountSetDataMissing or DbError.
void LoadAccountSetParams(Connection &conn, AccountSetParams &params);

// Whether the warehouse initialisation is complete (KF/KFInit: a non-zero
// number, or the word True). No row, or a value that is neither, throws
// AccountSetDataMissing.
bool IsStockInitDone(Connection &conn = Session::current().DataConnect());

// Whether the purchase opening invoices are closed (Cg/Cg_StartAccount is "1").
bool IsPurchaseOpeningClosed(Connection &conn = Session::current().DataConnect());

// The same read inside a writing transaction, with the mark's row
// share-locked to its end (PostgreSQL), so that an opening close or its undo
// under way is waited for and none passes the action once it has judged the
// mark. In the one lock order the mark comes after the calendar rows and
// before any document.
bool lockPurchaseOpeningMark(Connection &conn);

inline const QString kPurchaseOpeningOpenNoClose = QStringLiteral("期初尚未结帐，不能进行月末结帐!");
inline const QString kPurchaseMonthClosedNoUndo = QStringLiteral("月末已经结帐，不能取消期初结帐!");
// The purchase opening close may not be undone while a purchase month stands
// closed (the month-end needs the opening closed): that refusal, or empty.
// Every calendar row is read share-locked in key order, as a purchase close
// locks them all for update, so inside a transaction a close under way is
// waited for and then seen.
QString purchaseOpeningUndoRefusal(Connection &conn);

// Whether the purchase opening may be closed (cancel false) or reopened
// (cancel true); otherwise tells the operator why and returns false.
bool CheckPurchaseOpeningClose(bool cancel, Connection &conn = Session::current().DataConnect());

// Mode 1 closes the purchase opening, any other mode undoes the close, each
// after the check above and the operator's Yes, through the procedure
// Cg_Sp_StartAccount in one transaction. Every error is shown, never thrown.
void ClosePurchaseOpening(int mode, Connection &conn, const QString &operatorName);
void ClosePurchaseOpening(int mode);

// Whether costing material receipts are produced by the warehouse (chhs/Chhs_ClrkdKfsc is 1).
bool ClrkdKfscOption(Connection &conn = Session::current().DataConnect());
// The same option looked up by its item code under any system code.
bool ClrkdKfscOptionAny(Connection &conn = Session::current().DataConnect());

} // namespace ly
