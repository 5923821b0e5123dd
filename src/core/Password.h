#pragma once
#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Operator passwords live in Gy_Czygl.czmm in one of two forms:
//  - the legacy digit string of EncodePassword, which account sets brought over
//    from the old program still hold; it is only ever compared, never decoded;
//  - a salted PBKDF2-SHA256 hash, "pbkdf2$sha256$<iterations>$<salt>$<hash>"
//    (salt and hash in base64), which is what the program writes today. Each
//    hash carries its count, so hashes written with an older count still
//    verify.
// The old transform lets several texts match one stored value ("abc", "cba"
// and "bbb" all give "200201202") and is cheap to try, so a login that a
// legacy value lets in replaces it by a hash of the text typed
// (CheckLoginPassword): from then on that text alone is the password.
// A stored value is compared after removing surrounding blanks; the typed
// password is taken exactly as typed.

// The keyless transform of the old program: for i = 1..n the decimal number
// code(c[i]) + code(c[n+1-i]) + n + i, where code() is the character's value
// in code page 936 (double-byte characters as a signed 16-bit number, so
// negative; unrepresentable characters as '?'). "abc" gives "200201202".
QString EncodePassword(const QString &text);

// A new salted hash of the password (fresh random salt on every call).
QString HashPassword(const QString &text);

// True when the stored value is not a hash written by this program (the
// legacy digit string, an empty value, or anything unrecognised).
bool IsLegacyPassword(const QString &stored);

// Whether the typed password matches the stored value, in either form.
// Comparisons take the same time wherever the values differ. A value that
// looks like a hash but cannot be read never matches.
bool VerifyPassword(const QString &typed, const QString &stored);

// The number of PBKDF2 iterations new hashes use.
int passwordHashIterations();

// Whether `typed` is the password of the operator of that code. On
// PostgreSQL the workstations cannot read the stored value: the server
// checks a proof the password gives (db/OperatorLogin.h); on SQLite it is
// read and compared here. TooEarly (PostgreSQL): the server refused the try
// without comparing, since it came before the time the operator's refusals
// set; `waitSeconds` then takes the seconds left. Database errors reach the
// caller.
enum class PasswordCheck { Matches, Refused, NoOperator, TooEarly };
PasswordCheck CheckOperatorPassword(Connection &conn, const QString &operatorCode, const QString &typed,
                                    int *waitSeconds = nullptr);

// The same check at a login; when the stored value is still in the old form
// and matches, the typed text is stored as a hash (through the password
// change, the change date kept), so that the operator leaves the old form
// at this login without seeing anything of it. Outside a transaction.
PasswordCheck CheckLoginPassword(Connection &conn, const QString &operatorCode, const QString &typed,
                                 int *waitSeconds = nullptr);

// Replaces the operator's password `oldPlain` by the hash of `newPlain` (with
// the change date xgrq when `changedOn` is valid), only while the stored
// value is still the one the old password was checked against: a change made
// meanwhile at another workstation is never overwritten. Both texts are
// taken as given. TooEarly as for the check. Database errors reach the caller.
enum class PasswordChange { Stored, NoOperator, WrongPassword, ChangedMeanwhile, TooEarly };
PasswordChange ChangeOperatorPassword(Connection &conn, const QString &operatorCode, const QString &oldPlain,
                                      const QString &newPlain, const QDate &changedOn, int *waitSeconds = nullptr);

// Writes the hash of `plain` as the operator's password. With a valid
// `changedOn` the change date xgrq is written too. With `onlyIfStored` set, the
// row is written only while czmm still holds that value, so that a change made
// meanwhile on another workstation is not overwritten. Returns whether a row
// was written. Database errors reach the caller. It needs the right to write
// the operators' table: the schema's owner, or the workstation on SQLite.
bool StoreOperatorPassword(Connection &conn, const QString &operatorCode, const QString &plain,
                           const QDate &changedOn = QDate(), const QString *onlyIfStored = nullptr);

} // namespace ly
