// The key a connection's session hashes a list's rows with
// (Dialect::rowHash), and on SQLite the functions that hash them, beside
// the exact sum of figures (DialectSum.h).
#include "Connection.h"
#include "DialectSum.h"
#include "SipHash.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace ly {

namespace {

// A connection's key, drawn as it opens, and the tag that tells it
// (Dialect::rowHashKey): nothing that reads the key's hashes can learn it.
struct RowKey {
    quint64 k0, k1;
    qint64 tag;
};

// Each value with its kind and, for a text or a blob, its length before its
// bytes: the values of two rows give the same bytes only where they agree.
// Gathered first and hashed at once, whole blocks at a time.
class RowBytes {
public:
    void add(const void *data, std::size_t n)
    {
        if (used_ + n > sizeof local_ && !spilled_) {
            heap_.assign(local_, local_ + used_);
            spilled_ = true;
        }
        if (spilled_) {
            const auto *p = static_cast<const unsigned char *>(data);
            heap_.insert(heap_.end(), p, p + n);
        } else {
            std::memcpy(local_ + used_, data, n);
        }
        used_ += n;
    }
    void addValue(sqlite3_value *v)
    {
        const unsigned char kind = static_cast<unsigned char>(sqlite3_value_type(v));
        add(&kind, 1);
        switch (kind) {
        case SQLITE_INTEGER: {
            const qint64 n = qToLittleEndian<qint64>(sqlite3_value_int64(v));
            add(&n, sizeof n);
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            quint64 bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            bits = qToLittleEndian(bits);
            add(&bits, sizeof bits);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void *bytes = kind == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            const quint32 n = quint32(sqlite3_value_bytes(v));
            const quint32 le = qToLittleEndian(n);
            add(&le, sizeof le);
            if (bytes && n > 0)
                add(bytes, n);
            break;
        }
        default:
            break; // NULL: its kind alone
        }
    }
    quint64 hash(quint64 k0, quint64 k1) const
    {
        SipHash h(k0, k1);
        h.add(spilled_ ? heap_.data() : local_, used_);
        return h.value();
    }

private:
    unsigned char local_[512];
    std::size_t used_ = 0;
    bool spilled_ = false;
    std::vector<unsigned char> heap_;
};

void rowHash(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *key = static_cast<const RowKey *>(sqlite3_user_data(ctx));
    RowBytes bytes;
    for (int i = 0; i < argc; ++i)
        bytes.addValue(argv[i]);
    sqlite3_result_int64(ctx, sqlite3_int64(bytes.hash(key->k0, key->k1) >> 4));
}

void rowHashKeyTag(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, static_cast<const RowKey *>(sqlite3_user_data(ctx))->tag);
}

void rowHashSumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto *sum = static_cast<qint64 *>(sqlite3_aggregate_context(ctx, sizeof(qint64)));
    if (!sum) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const qint64 m = Dialect::kRowHashModulus;
    *sum = Dialect::addRowHash(*sum, ((sqlite3_value_int64(argv[0]) % m) + m) % m);
}

void rowHashSumFinal(sqlite3_context *ctx)
{
    const auto *sum = static_cast<const qint64 *>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, sum ? *sum : 0);
}

QSqlError driverError(sqlite3 *db)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to add a function"),
                     QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db))), QSqlError::ConnectionError,
                     QString::number(sqlite3_errcode(db)));
}

} // namespace

void Connection::addSqliteFunctions()
{
    sqlite3 *db = sqliteHandle();
    if (!db)
        throw DbError(DbError::ConnectionLost, QStringLiteral("the driver holds no SQLite connection"));
    QRandomGenerator *random = QRandomGenerator::system();
    auto *key = new RowKey{random->generate64(), random->generate64(), qint64(random->generate64() >> 1)};
    const qint64 tag = key->tag;
    // The connection owns the key from here: it is freed as the connection
    // closes, or at once where the function is refused. The values hold for
    // this connection only: no view, trigger or index may call them.
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    if (sqlite3_create_function_v2(db, "ly_rowhash", -1, flags, key, rowHash, nullptr, nullptr,
                                   [](void *k) { delete static_cast<RowKey *>(k); }) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "ly_rowhashkey", 0, flags, key, rowHashKeyTag, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "ly_rowhashsum", 1, flags, nullptr, nullptr, rowHashSumStep, rowHashSumFinal, nullptr) !=
            SQLITE_OK ||
        !addExactSum(db))
        fail(driverError(db));
    rowHashKey_ = QString::number(tag);
}

void Connection::ensureRowHashKey()
{
    if (rowHashKey_.isEmpty())
        rowHashKey_ = scalar(dialect_.drawRowHashKey()).toString();
}

} // namespace ly
