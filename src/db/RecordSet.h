#pragma once
#include "Decimal.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace ly {

// A query result fetched whole: knows its row count, moves both ways, reads
// values by column name without regard to case. NULL reads as '' / 0 / false
// through the typed getters; value() keeps it visible.
class RecordSet {
public:
    // What kind of value a column holds, as the engine declares it. Numbers of
    // the decimal kinds come back as text on PostgreSQL and as binary numbers on
    // SQLite; the getters by index below read both the same way.
    enum class FieldKind { Other, Text, Integer, Decimal, Boolean, Date, DateTime };

    RecordSet();

    int recordCount() const { return rows_; }
    bool eof() const { return pos_ >= recordCount(); }
    bool bof() const { return pos_ < 0 || recordCount() == 0; }
    int position() const { return pos_; }
    void moveFirst() { pos_ = 0; }
    void moveLast() { pos_ = recordCount() - 1; }
    void moveNext() { if (pos_ < recordCount()) ++pos_; }
    void movePrevious() { if (pos_ >= 0) --pos_; }
    void moveTo(int row) { pos_ = row; }

    int fieldCount() const { return int(names_->size()); }
    QString fieldName(int i) const { return names_->at(i); }
    int fieldIndex(QStringView name) const; // -1 when absent
    bool hasField(QStringView name) const { return fieldIndex(name) >= 0; }

    // Current row. An unknown column name throws std::out_of_range naming it;
    // reading at EOF/BOF throws std::out_of_range.
    QVariant value(QStringView name) const;
    bool isNull(QStringView name) const;
    QString text(QStringView name) const;      // NULL -> "", trailing blanks kept
    QString trimmed(QStringView name) const;   // NULL -> "", blanks removed
    // Every record id (kind `id`) and any count that may pass 2^31 is read
    // with toInt64. toInt is for flags, levels and small counters: a value
    // beyond 32 bits throws std::out_of_range instead of being cut down.
    long long toInt64(QStringView name) const; // NULL -> 0
    int toInt(QStringView name) const;         // NULL -> 0
    Decimal dec(QStringView name) const;       // NULL -> 0, never through binary rounding of exact values
    double toDouble(QStringView name) const;   // display only
    bool toBool(QStringView name) const;       // NULL -> false; "1", "true", non-zero -> true
    QDate date(QStringView name) const;        // NULL or unparsable -> invalid date
    QDateTime dateTime(QStringView name) const;

    // Any row by index.
    const QVariant &at(int row, int col) const { return (*values_)[qsizetype(row) * width_ + col]; }
    QVariant at(int row, QStringView name) const;

    // Typed values of any row by column index. NULL reads as '' / 0 / false /
    // an invalid date. text() gives decimals in their shortest form ("12.5")
    // on both engines and dates as yyyy-MM-dd.
    FieldKind fieldKind(int col) const;
    bool isNull(int row, int col) const;
    QString text(int row, int col) const;
    Decimal dec(int row, int col) const;
    long long toInt64(int row, int col) const;
    bool toBool(int row, int col) const;
    QDate date(int row, int col) const;
    QDateTime dateTime(int row, int col) const;

    // Building (used by the data layer and by registered procedures that return rows).
    // `values` holds the rows one after another, names.size() values each.
    RecordSet(QStringList names, QVector<QVariant> values);
    RecordSet(QStringList names, const QVector<QVector<QVariant>> &rows);
    // The data layer tells the kinds of the columns (one per column).
    void setFieldKinds(QVector<FieldKind> kinds);
    static FieldKind kindOfType(int metaTypeId);

    static QString variantText(const QVariant &v);
    static Decimal variantDecimal(const QVariant &v);
    static QDate variantDate(const QVariant &v);
    static QDateTime variantDateTime(const QVariant &v);
    static long long variantInt64(const QVariant &v);
    static bool variantBool(const QVariant &v);

private:
    int col(QStringView name) const; // throws
    const QVariant &cell(int c) const { return at(pos_, c); }
    void index();
    QSharedPointer<QStringList> names_;
    QSharedPointer<QHash<QString, int>> lower_;
    static constexpr int kScannedFields = 24;
    QSharedPointer<QVector<QVariant>> values_;
    QSharedPointer<QVector<FieldKind>> kinds_;
    int width_ = 0;
    int rows_ = 0;
    int pos_ = 0;
};

} // namespace ly
