#pragma once
#include "db/Connection.h"
#include "db/DataEnvironment.h"

#include <QDate>
#include <QString>
#include <array>

namespace ly {

// Who is logged in, to which account set, on which business date, in which
// accounting year and period. Written by the login completion only (the
// operator code also by the login's OK).
struct LoginContext {
    QString Str_OperatorCode;
    QString Str_OperatorName;
    QString Str_AccountSetName;
    QDate Dat_BusinessDate;
    int Int_AccYear = 0;
    int Int_AccPeriod = 0;
};

struct SalesOptionValues {
    bool Xs_IfConsign = false;
    bool Xs_IfInvoice = false;
};

// Parameters of the chosen account set, loaded whenever an account set is chosen.
struct AccountSetParams {
    QString Str_StdCurrencyCode;
    QString Str_StdCurrencyName;
    int Int_AmountWidth = 0;
    int Int_QuantityWidth = 0;
    int Int_PriceWidth = 0;
    int Int_AmountDecimals = 0;
    int Int_QuantityDecimals = 0;
    int Int_PriceDecimals = 0;
    std::array<int, 8> StockOptions{};
    SalesOptionValues SalesOptions;
};

// The program's shared values and its connections: one instance for the
// running program, made by main() and installed as current; tests make their
// own and install it, so nothing here is a hidden global. Values one window
// hands to another are not kept here: they are the typed parameters and
// results of the windows (widgets/WindowRegistry.h).
class Session {
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    DataEnvironment env;
    LoginContext ctx;
    AccountSetParams params;
    bool Bl_SystemExit = false;

    Connection &DataConnect() { return env.DataConnect(); }
    Connection &BaseInfoConnect() { return env.BaseInfoConnect(); }

    // The installed session; throws std::logic_error when none is installed.
    static Session &current();
    static bool hasCurrent();
    // Installs (not owned); nullptr uninstalls.
    static void install(Session *s);
};

// Installs a session for the scope of a test or of main().
class SessionScope {
public:
    explicit SessionScope(Session &s) : prev_(Session::hasCurrent() ? &Session::current() : nullptr) { Session::install(&s); }
    ~SessionScope() { Session::install(prev_); }
    SessionScope(const SessionScope &) = delete;
    SessionScope &operator=(const SessionScope &) = delete;

private:
    Session *prev_;
};

} // namespace ly
