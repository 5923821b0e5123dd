#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

namespace ly {

class Connection;

// Record ids and document numbers come from counters in the account set
// (Gy_BillNumber.IDNow per id family, Gy_Maxnum per number key). Taking one
// is atomic: the counter is advanced and read back in one statement, so two
// workstations never get the same value.
//
// A number is taken inside the caller's transaction and held to its commit:
// a rolled-back save gives it back. The counter rows have their place in the
// one lock order (PeriodGuard.h): a transaction takes its numbers together,
// in bill-code order (takeNewBills), once it holds every other row it locks
// and has done its checks.
//
// An id is the family's next IDNow whoever asks, and every row of a family
// advances together. On a shared server (PostgreSQL) an id taken inside a
// transaction is taken on a session of its own beside it and committed at
// once (Connection::autonomous): many bill codes share a family (the eight
// of the warehouse documents), and a family's rows held to each save's
// commit would queue every save of the family behind the others. A
// rolled-back save so leaves its id unused: ids have gaps, never repeats.
// On SQLite, whose writing transaction holds the whole file anyway, the id
// is taken inside the caller's transaction and a rollback gives it back.
// Called outside a transaction, a take runs in one of its own.
//
// That session commits without a flush of its own (Connection::autonomous):
// the save that uses the ids commits after the take and so flushes it too,
// and a save commits once. A take whose session was lost meanwhile (its
// server process ended, the connection cut) opens a fresh session and takes
// again, once, within the same save; only when that fails too does the take
// throw, and the save rolls back with nothing written.

// A numbering failure the operator must read (no settings row, a number that
// does not fit its code length). The caller's save rolls back and shows
// message().
class NumberingError : public std::runtime_error {
public:
    explicit NumberingError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The next record id of the bill code's family (every bill code of one
// BillType shares one sequence), as described above. Throws NumberingError
// when the bill code has no settings row; DbError when the database fails
// (on PostgreSQL inside a transaction, the id's own session too).
long long NextBillId(Connection &conn, const QString &billCode);
// `count` consecutive ids at once (a posting that writes many rows): the
// first of them; the counter moves past the last.
long long NextBillIds(Connection &conn, const QString &billCode, int count);
long long NextBillId(const QString &billCode); // on the session's DataConnect
// The ids of several takes in one statement, whatever their families (a save
// that writes documents of several bill codes): each take's first id, in the
// order asked. Takes of one family get consecutive blocks in that order, and
// the family's counter moves past them all at once. NumberingError as above
// when a bill code has no settings row (on SQLite and outside the shared
// server's session beside the transaction, nothing is taken then).
struct IdTake {
    QString billCode;
    int count = 1;
};
QVector<long long> NextBillIds(Connection &conn, const QVector<IdTake> &takes);

enum class NumberTake {
    Preview, // the number the next take would give now; reads only, writes nothing
    Take,    // the number, and its counter advances
};

struct BillNumber {
    QString number; // empty when the bill code has no settings row or its mode and serial kind make no number
    int year = 0;   // year and month of the clock used for the number; 0 when the
    int month = 0;  // bill code has no settings row
    bool isEmpty() const { return number.isEmpty(); }
};

// The document number of a bill code, built from its settings: prefix, the
// warehouse code (numbering by warehouse), the clock's year and month (yearly
// and monthly serials), the series letter (bill codes "1401", "1402", "1404",
// "1410", "3301" numbered monthly by bill code: A to Z, serials 1 to 99 within
// a letter, under Z on past 99 while the code length holds it), zeros, the
// serial. `clock` is
// the workstation's date at the call; the login's year and period play no part.
// Throws NumberingError when the fixed part and the serial are longer than
// the code length (seriesUsedUpMessage once the letter series is used up),
// or when the number would hold a character the code filter refuses (nothing
// is taken then: a take inside the caller's transaction is undone by its
// rollback).
BillNumber NextBillNumber(Connection &conn, const QString &billCode, NumberTake take,
                          const QString &warehouseCode = {}, const QDate &clock = QDate::currentDate());
BillNumber NextBillNumber(const QString &billCode, NumberTake take, const QString &warehouseCode = {});
// `count` numbers taken at once (an action that writes many documents of one
// bill code and warehouse on one date): the same numbers, in the same order,
// as `count` takes one after another, its counter advanced once. When one of
// them cannot be made, NumberingError as that take would throw; the
// transaction's rollback gives the counter back. Entries are empty when the
// bill code makes no number; none for a count below 1.
QVector<BillNumber> NextBillNumbers(Connection &conn, const QString &billCode, int count,
                                    const QString &warehouseCode = {}, const QDate &clock = QDate::currentDate());
// The numbers of documents of one bill code in warehouses `warehouseCodes`
// (one a document, in order): what takes one after another in that order
// give, each counter row advanced once.
QVector<BillNumber> NextBillNumbers(Connection &conn, const QString &billCode, const QStringList &warehouseCodes,
                                    const QDate &clock = QDate::currentDate());

// What a new document takes inside its save's transaction: its number (per
// warehouse where the bill code numbers so), then its record id. Throws
// NumberingError when the bill code has no settings row or makes no number.
struct NewBill {
    QString number;
    long long id = 0;
};
NewBill takeNewBill(Connection &conn, const QString &billCode, const QString &warehouseCode = {});

// A document a transaction numbers: its bill code and, where the bill code
// numbers by warehouse, its warehouse.
struct BillToNumber {
    QString billCode;
    QString warehouseCode;
};
// The numbers of every document one transaction writes, taken together in
// the lock order's place of the counters: by bill code, each bill code's
// counter rows in key order; returned in the order asked. Throws
// NumberingError as takeNewBill does when one makes no number.
QStringList takeBillNumbers(Connection &conn, const QVector<BillToNumber> &bills);
// Those numbers, then the documents' record ids, all in one statement.
QVector<NewBill> takeNewBills(Connection &conn, const QVector<BillToNumber> &bills);

// Bill codes whose monthly numbers by bill code carry a series letter.
bool HasSeriesLetter(const QString &billCode);

// Messages of NumberingError.
QString noBillSettingsMessage(const QString &billCode);
QString numberTooLongMessage(const QString &billCode);
// A lettered month's numbers used up: the letter stands at Z (letters run A
// to Z only) and the serial has outgrown the code length.
QString seriesUsedUpMessage(const QString &billCode);
// The settings make a number with a character the code filter refuses
// (a prefix with a blank or punctuation).
QString numberCharacterMessage(const QString &billCode);

} // namespace ly
