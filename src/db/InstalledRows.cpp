// The installation rows of a table brought up to date by an upgrade, and
// what it wrote recorded, so that a later one knows what users have edited.
#include "InstalledRows.h"

#include "Catalog.h"
#include "Connection.h"
#include "Decimal.h"
#include "SchemaDdl.h"
#include "Upgrade.h"

#include <QCryptographicHash>
#include <QHash>

namespace ly {

namespace {
// An installation row's value for binding: typed by its column, NULL for \N.
QVariant rowValue(const ColumnDef &c, const QString &v)
{
    if (v == QLatin1String("\\N"))
        return QVariant();
    switch (c.kind) {
    case ColKind::Id:
    case ColKind::Int:
        return QVariant(v.trimmed().toLongLong());
    case ColKind::Code: {
        const QString code = v.trimmed();
        if (code.isEmpty() && c.nullable)
            return QVariant(); // an empty code names nothing: NULL keeps the foreign key
        return code;
    }
    default:
        if (c.isDecimal())
            return Decimal::fromString(v.trimmed()).toString();
        return v;
    }
}
// Folds A to Z only. QString::toLower would fold other letters too, and so join keys that the
// engines keep apart.
QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// One value in a form that is the same however it was read: from the rows
// file through rowValue, or from either engine. Codes lose their letter case
// in keys only, where the engines ignore it too.
QString canonical(const ColumnDef &c, const QVariant &v, bool key)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\\N");
    QString out;
    switch (c.kind) {
    case ColKind::Id:
    case ColKind::Int:
        out = QString::number(Decimal::fromVariant(v).toInt64());
        break;
    case ColKind::Date:
        out = RecordSet::variantDate(v).toString(Qt::ISODate);
        break;
    case ColKind::DateTime:
        out = RecordSet::variantDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case ColKind::Code:
        out = RecordSet::variantText(v).trimmed();
        if (key)
            out = asciiLower(out);
        break;
    default:
        out = c.isDecimal() ? Decimal::fromVariant(v).toString() : RecordSet::variantText(v);
    }
    // Backslash and tab escaped, so that joined keys cannot run into each other.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\t', QStringLiteral("\\t"));
    // The leading '=' keeps texts apart from the NULL mark: NULL gives \N, an empty text gives =
    // alone, and a text of \N gives =\\N.
    return u'=' + out;
}

QString sha256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Brings the installation rows of one table up to date (see Upgrade.h).
class InstalledRows {
public:
    InstalledRows(Connection &conn, const TableDef &t, const RowsDef &rows, UpgradeResult &r)
        : conn_(conn), t_(t), rows_(rows), r_(r)
    {
        for (const QString &c : rows.columns)
            cols_ << t.column(c);
        // Kept in the order of the primary key, so that fileKey joins its parts as dbKey does. The
        // file's rows must name every key column, since fileKey indexes the values by these
        // positions.
        for (const QString &k : t.primaryKey)
            keyAt_ << int(rows.columns.indexOf(k));
        QStringList lower;
        for (const QString &c : rows.columns)
            lower << c.toLower();
        columnList_ = lower.join(u',');
    }

    // Each row of the file goes one of four ways. Missing from the table, it is inserted. Present
    // without a record, it is left alone, and recorded if it equals the file's. Recorded with the
    // same source sum, it is skipped. Recorded with another source sum, it is replaced if the
    // table's row still has the recorded sum, and otherwise counted as edited and kept.
    void run()
    {
        // Must come before readTable, which selects the columns gathered here.
        readRecords();
        const RecordSet current = readTable();
        QHash<QString, int> byKey;
        for (int i = 0; i < current.recordCount(); ++i)
            byKey.insert(dbKey(current, i), i);

        const QString insert = SchemaDdl(conn_.engine()).insertIfMissing(t_, rows_.columns);
        QVector<QPair<QString, QString>> record; // key, source sum
        for (const QStringList &row : rows_.rows) {
            QVariantList values;
            for (int i = 0; i < row.size(); ++i)
                values << rowValue(*cols_.at(i), row.at(i));
            const QString key = fileKey(values);
            const QString source = sourceSum(row);
            const auto found = byKey.constFind(key);
            if (found == byKey.constEnd()) {
                // A count of 0 means that nothing was inserted; the row is then neither counted
                // nor recorded.
                if (conn_.execute(insert, values) > 0) {
                    ++r_.insertedRows;
                    record << qMakePair(key, source);
                }
                continue;
            }
            const auto rec = records_.constFind(key);
            if (rec == records_.constEnd()) {
                // Installed before rows were recorded: ours when it still equals the file's row.
                if (equalsFile(current, *found, values))
                    record << qMakePair(key, source);
                // A row that differs stays without a record, so later upgrades come this way again
                // and do not overwrite it while it differs.
                continue;
            }
            // The file has not changed this row since it was recorded, so there is nothing to
            // bring in, and a user's edit of it is not even looked for.
            if (rec->source == source)
                continue;
            // Summed over the columns named in the record, not the file's present ones. If the
            // record names code,name and the file now adds rate, a sum with rate in it could not
            // match, and an untouched row would pass for edited.
            if (rowSum(current, *found, rec->columns.split(u',')) != rec->rowSum) {
                ++r_.editedRows;
                // The old record stays, so the next upgrade measures the row against the same sum
                // again.
                continue;
            }
            replace(values);
            ++r_.replacedRows;
            record << qMakePair(key, source);
        }
        if (record.isEmpty())
            return;

        // What the database holds now is what the next upgrade compares with.
        const RecordSet written = readTable();
        // The sums are taken from rows read back, not from the bound values, so that what an
        // engine changes in storing, such as rounding to a column's scale, is not taken for a
        // user's edit later.
        QHash<QString, int> writtenByKey;
        for (int i = 0; i < written.recordCount(); ++i)
            writtenByKey.insert(dbKey(written, i), i);
        const QString upsert = conn_.dialect().upsert(
            kInstalledTable,
            {QStringLiteral("TableName"), QStringLiteral("RowKey"), QStringLiteral("Columns"), QStringLiteral("SourceSum"),
             QStringLiteral("RowSum")},
            {QStringLiteral("TableName"), QStringLiteral("RowKey")});
        for (const auto &[key, source] : std::as_const(record)) {
            const int at = writtenByKey.value(key, -1);
            if (at < 0)
                continue;
            conn_.execute(upsert, {t_.name, key, columnList_, source, rowSum(written, at, rows_.columns)});
        }
    }

private:
    // What an earlier upgrade left for one row: the lower-case column names, the sum of the file's
    // text, and the sum of the stored values over those columns.
    struct Record {
        QString columns;
        QString source;
        QString rowSum;
    };

    void readRecords()
    {
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT RowKey, Columns, SourceSum, RowSum FROM %1 WHERE TableName = ?").arg(kInstalledTable),
            {t_.name});
        for (int i = 0; i < rs.recordCount(); ++i) {
            const QString cols = RecordSet::variantText(rs.at(i, u"Columns"));
            records_.insert(RecordSet::variantText(rs.at(i, u"RowKey")),
                            Record{cols, RecordSet::variantText(rs.at(i, u"SourceSum")),
                                   RecordSet::variantText(rs.at(i, u"RowSum"))});
            // A recorded column that the table no longer has is left out here, as the SELECT would
            // fail on it; rowSum puts a mark in its place.
            for (const QString &c : cols.split(u',', Qt::SkipEmptyParts))
                if (const ColumnDef *def = t_.column(c); def && !readColumns_.contains(def->name))
                    readColumns_ << def->name;
        }
        for (const QString &c : rows_.columns)
            if (!readColumns_.contains(c))
                readColumns_ << c;
    }

    // The table's rows, with every column the file or an earlier record names
    // (names from the catalog).
    RecordSet readTable()
    {
        return conn_.query(QStringLiteral("SELECT %1 FROM %2").arg(readColumns_.join(QStringLiteral(", ")), t_.name));
    }

    // Must give the same text as fileKey for the same key. A code AB and a number 7 give =ab, a
    // tab and =7 from either side.
    QString dbKey(const RecordSet &rs, int row) const
    {
        QStringList parts;
        for (const QString &k : t_.primaryKey)
            parts << canonical(*t_.column(k), rs.at(row, k), true);
        return parts.join(u'\t');
    }

    QString fileKey(const QVariantList &values) const
    {
        QStringList parts;
        for (int at : keyAt_)
            parts << canonical(*cols_.at(at), values.at(at), true);
        return parts.join(u'\t');
    }

    // Sums the file's raw text, so a new spelling of an equal value (1.0 to 1.00) counts as a
    // change, and so does a change in the list of columns. The separator keeps ab, c apart from a,
    // bc.
    QString sourceSum(const QStringList &row) const
    {
        QString text = columnList_;
        for (const QString &v : row)
            text += u'\x1e' + v;
        return sha256(text);
    }

    // Depends on the order of the columns. Names are lower-cased because one caller passes the
    // file's names and the other the lower-case list from a record.
    QString rowSum(const RecordSet &rs, int row, const QStringList &columns) const
    {
        QString text;
        for (const QString &c : columns) {
            const ColumnDef *def = t_.column(c);
            // No canonical value is a bare question mark, so a column gone since the record was
            // made changes the sum, and the row is kept as edited.
            text += c.toLower() + (def && rs.hasField(def->name) ? canonical(*def, rs.at(row, def->name), false)
                                                                 : QStringLiteral("?"));
            text += u'\x1e';
        }
        return sha256(text);
    }

    // Letter case counts here, unlike in the keys: a row found by its key whose code differs only
    // in case is not equal.
    bool equalsFile(const RecordSet &rs, int row, const QVariantList &values) const
    {
        for (int i = 0; i < cols_.size(); ++i)
            if (canonical(*cols_.at(i), rs.at(row, cols_.at(i)->name), false) != canonical(*cols_.at(i), values.at(i), false))
                return false;
        return true;
    }

    void replace(const QVariantList &values)
    {
        QStringList sets, where;
        QVariantList args, keyArgs;
        for (int i = 0; i < cols_.size(); ++i) {
            // The placeholders of SET come before those of WHERE, so key values are gathered apart
            // and bound last: SET Name = ?, Rate = ? WHERE Code = ? takes name, rate, code.
            if (keyAt_.contains(i)) {
                where << cols_.at(i)->name + QStringLiteral(" = ?");
                keyArgs << values.at(i);
            } else {
                sets << cols_.at(i)->name + QStringLiteral(" = ?");
                args << values.at(i);
            }
        }
        if (t_.versioned)
            sets << QStringLiteral("RowVer = RowVer + 1"); // an editor holding the old row must read it again
        // A table of key columns alone has nothing to set, and an UPDATE with an empty SET is not
        // valid SQL.
        if (sets.isEmpty())
            return;
        conn_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(t_.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                      args + keyArgs);
    }

    Connection &conn_;
    const TableDef &t_;
    const RowsDef &rows_;
    UpgradeResult &r_;
    // Runs parallel to the file's columns: value i of a row belongs to column i here.
    QVector<const ColumnDef *> cols_;
    QVector<int> keyAt_;
    QString columnList_;
    QStringList readColumns_;
    // Keyed by the text that dbKey and fileKey build.
    QHash<QString, Record> records_;
};

} // namespace

// The object holds references to all four arguments and lives only for this call. Counts are added
// to those already in r, so one result can gather several tables.
void upgradeInstalledRows(Connection &conn, const TableDef &t, const RowsDef &rows, UpgradeResult &r)
{
    InstalledRows(conn, t, rows, r).run();
}

} // namespace ly
