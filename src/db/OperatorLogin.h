#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace ly {

class Connection;

// The operators' passwords where the workstations share one database login
// (PostgreSQL). That login cannot read Gy_Czygl.czmm nor write Gy_Czygl: a
// login and a password change go through functions the schema's owner makes,
// which run with the owner's rights and answer only yes or no.
//
//   challenge  tells how the operator's password is stored (the old digit
//              string, or PBKDF2-SHA256 with its rounds and salt) and hands
//              out a fresh nonce, kept on the server for this session only;
//   verify     takes HMAC-SHA256(key, nonce), the key being the derived key
//              or the digit string the typed password gives, and answers
//              whether it is the stored one's;
//   change     takes the same proof and the new hash's rounds and salt, with
//              its derived key XORed with HMAC-SHA256(old key, "lanyue new
//              key" + nonce), and stores the new hash while the stored value
//              is still the one the challenge read.
// Each nonce serves one verify or change, within a minute, on the session
// that asked for it (kept under that session's process id and a random value
// of its own, so that no later session meets it whatever process id the
// server gives it). Every other workstation can read the text of this
// session's statements (the driver writes the bound values into it): they
// hold the proof and, for a change, the new salt, rounds and masked key,
// never a password, a key, the stored value or the nonce, so what they show
// can neither be replayed nor tried against guesses.
//
// Guessing is held back on the server, and nothing there waits for it: a try
// is held back at once, its proof not compared, when it comes before the time
// its operator's refusals set, and its answer says how many seconds are left.
// The refusals count per operator and place (the client's address; the
// server's own socket is one place): after a few in a row at one place each
// further try from there must come a while after the last refusal, longer
// after each, until a right password there ends them; and past a ceiling of
// refusals from all places together every place of that operator is slowed
// so, but those where his right password got in within the retention (the
// places he is known at), where only the place's own count and wait apply,
// his own refusals there included. No other operator is ever slowed. A
// refusal counts for a while, then no longer (all figures in
// ly_login.throttle).
//
// A try is on file before anything can tell its outcome. The check (of a
// verify or a change) puts it in the owner's table ly_login.password_try as
// a refusal and compares nothing: whatever the caller's transaction holds or
// reads (the tables' counters, locks, timing, the log's position), right and
// wrong look alike, and a try rolled back takes its record with it and was
// told nothing. The answer is read in a statement of its own, and only once
// the check has been committed; it compares the proof there, and should that
// statement be rolled back, the try stays a refusal. The record keeps
// (operator, time, client address, refused or not, the refusals before it at
// its place, those in flight included, the wait it came after and whether
// the ceiling set it) every refused password, every try not answered yet,
// the right one that ends refusals at its place and the first right one
// there in a day; the refusals are counted from it, and rows past the
// retention go, a few at each challenge. Until its transaction ends a try
// also counts for the others as a refusal in flight: it holds a mark (a
// shared advisory lock under keys only the owner's functions can make, one
// pair for the transaction however many tries it sends) that every other try
// counts, so that tries at once, or held in transactions kept open, are
// compared no faster than one after the other, whatever their number; a try
// held back gives its mark back. What a login function writes in its tables
// only its own session ever adds or takes, a cleanup skips what another
// holds, and a mark is only ever counted, never waited for: whatever
// transaction a caller keeps open, nothing of it is waited for. Verify and
// change must run outside a transaction.
//
// SQLite keeps a single workstation's files private to its user: there the
// program reads the password column itself (core/Password.h).
namespace OperatorLogin {

// Whether the password column is kept from the workstations (PostgreSQL).
bool passwordsOnServer(const Connection &conn);

struct Challenge {
    enum Scheme { Legacy, Pbkdf2Sha256, Unreadable };
    Scheme scheme = Unreadable;
    int iterations = 0; // PBKDF2 only
    QByteArray salt;    // PBKDF2 only
    int keyBytes = 0;   // PBKDF2 only: the length of the stored derived key
    QByteArray nonce;
};

// Nothing when the account set has no operator of that code.
std::optional<Challenge> challenge(Connection &conn, const QString &operatorCode);
// What the server answered a proof. waitSeconds > 0: the try came too
// early and was refused without its proof being compared; one may come in
// that many seconds.
struct ProofAnswer {
    bool matched = false;
    int waitSeconds = 0;
};
// Uses up the session's nonce whatever the answer. Outside a transaction only.
ProofAnswer verify(Connection &conn, const QString &operatorCode, const QByteArray &proof);

enum class ChangeOutcome {
    Stored,
    Refused,          // the proof does not match: the old password is wrong
    ChangedMeanwhile, // the password was changed, or the operator deleted, since the challenge
    TooEarly,         // refused uncompared, as a verify that came too early
};
struct ChangeAnswer {
    ChangeOutcome outcome = ChangeOutcome::Refused;
    int waitSeconds = 0; // TooEarly only
};
// As verify, outside a transaction only.
ChangeAnswer change(Connection &conn, const QString &operatorCode, const QByteArray &proof, int iterations,
                    const QByteArray &salt, const QByteArray &maskedKey, const QDate &changedOn);

// Locks the operator's row until the end of the caller's transaction, as
// SELECT ... FOR UPDATE would, which a login without UPDATE on the table may
// not send. Returns whether the operator exists.
bool lockOperatorRow(Connection &conn, const QString &operatorCode);

// PostgreSQL: makes or replaces the functions, the tables of nonces,
// answers and tries (in a schema of the owner's that nobody else may
// use; the throttle's figures are kept once set, and what older versions
// made is brought to this form) and their rights, EXECUTE
// for `role` only (none when it is empty: the owner works as the
// workstations). Run by every upgrade of an account set.
void install(Connection &conn, const QString &role);

} // namespace OperatorLogin
} // namespace ly
