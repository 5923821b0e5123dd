#pragma once
#include "core/BillOutcome.h"
#include "core/Session.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ly {

class Connection;

// What an operator may use is decided per function: the function's row in
// xt_xtgnb gives its position ID, and the right is granted when the character
// at that position (counted from 1) is "1" in the operator's own rights string
// (Gy_Czygl.AuthorityID) or in that of one of his groups (System_UserGroupInfo,
// System_UserGroup). A right code without a function row is refused.

// The refusal every window shows (full-width "！" and three blanks belong to it).
QString rightRefusedMessage();

// Modes of CheckRight.
enum RightMode {
    RightCheckAndLog = 1, // check; when granted write the usage-log row; when refused and asked, tell
    RightLogOnly = 2,     // write the usage-log row only; the result is always false
    RightCheckOnly = 3,   // check and tell, no log row
};

// The check of modes 1 and 3 (reading every value afresh, so a change of rights
// counts at the next check), the log row of modes 1 and 2 ("进入" when `entry`,
// "完成" otherwise), the refusal message when `msg`. Any failure of a lookup
// refuses the right, except a lost connection in modes 1 and 3, which throws
// DbError (ConnectionLost) so that the caller reports the connection rather
// than a missing right; a log row that cannot be written is dropped silently. Other
// modes do nothing and return false.
bool CheckRight(const QString &rightCode, const QString &operatorCode, int mode, bool entry, bool msg,
                Connection &conn = Session::current().DataConnect());

// CheckRight(rightCode, operatorCode, RightCheckAndLog, true, true, conn) for
// an action whose own transaction on `conn` follows at once (a state action).
// On a shared server the log row then commits on the session beside `conn`
// (Connection::autonomous), whose commits wait for no flush of the server's
// log: the action's own commit flushes the log past it, so the action costs
// one flush, not two; a crash before that flush can lose the row of an action
// that never committed. `conn` itself is not touched when the right is
// granted: its loss is told by the action's first statement.
bool CheckRightBeforeAction(const QString &rightCode, const QString &operatorCode,
                            Connection &conn = Session::current().DataConnect());
// CheckRightBeforeAction as a state action's first step: done when granted,
// silent when refused (the check told why), and refused in the login's
// words when the usage-log row found the set of another schema version or
// the connection lost, as the action's own transaction would have: so that
// every action tells it as a save does, nothing written.
BillOutcome rightBeforeAction(const QString &rightCode, const QString &operatorCode, Connection &conn);

// The same check for modes 1 and 3 without message and without log row (the
// flags are not used); other modes return false.
bool CheckRightNoLog(const QString &rightCode, const QString &operatorCode, int mode, bool entry, bool msg,
                     Connection &conn = Session::current().DataConnect());

// The computer's name for the usage log; "(未知)" when the system gives none.
QString GetWorkstationName();
// The name of the system user running the program, upper-cased; empty when unknown.
QString GetNetUserName();

// Replaces the two names above while it lives (tests check the log columns
// with names they choose, including an unknown computer name).
class WorkstationIdentityOverride {
public:
    WorkstationIdentityOverride(std::optional<QString> hostName, std::optional<QString> userName);
    ~WorkstationIdentityOverride();
    WorkstationIdentityOverride(const WorkstationIdentityOverride &) = delete;
    WorkstationIdentityOverride &operator=(const WorkstationIdentityOverride &) = delete;

private:
    std::optional<QString> prevHost_, prevUser_;
};

// The operator's rights read once, for deciding many entries at a time (the
// desktop's tree): one statement for the operator's string and his groups'
// strings, and one for the positions of the functions. Deciding an entry then
// costs no query. Codes are looked up as the database compares codes, without
// regard to letter case; a code listed on several rows counts by its row with
// the lowest function code, as CheckRight finds it.
class RightsSnapshot {
public:
    RightsSnapshot() = default;

    // A failed read gives a snapshot that grants nothing. Without
    // `withFunctionPositions` only granted(int) answers.
    static RightsSnapshot load(Connection &conn, const QString &operatorCode, bool withFunctionPositions = true);

    const QString &operatorCode() const { return operator_; }
    // Whether the position is granted by the operator's string or a group's.
    bool granted(int id) const;
    // Whether the right code is granted (false when no function row carries it).
    bool granted(const QString &rightCode) const;
    // The position of a right code; 0 when no function row carries it.
    int positionOf(const QString &rightCode) const;
    // The rights strings read: the operator's own first (empty when he has
    // none or does not exist), then his groups'.
    const QStringList &rightsStrings() const { return strings_; }

private:
    QString operator_;
    QStringList strings_;
    std::vector<bool> merged_; // position - 1 -> granted by any string
    QHash<QString, int> positions_; // lower-cased right code -> position
};

} // namespace ly
