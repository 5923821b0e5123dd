#include "BaseDataFixture.h"

#include "core/CodeLookup.h"
#include "db/Catalog.h"
#include "db/Upgrade.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ly;

namespace {

// The customer and supplier lookups as the installation rows give them.
struct PartnerList {
    QString sql, code, name;
};
const PartnerList kCustomerQuery{
    QStringLiteral("SELECT CusCode, CusName FROM Gy_V_Customer WHERE StopFlag = 0 ORDER BY CusCode"),
    QStringLiteral("CusCode"), QStringLiteral("CusName")};
const PartnerList kSupplierQuery{QStringLiteral("SELECT SupplierCode, SupplierName FROM Gy_Supplier ORDER BY SupplierCode"),
                                 QStringLiteral("SupplierCode"), QStringLiteral("SupplierName")};

// Names around the examples: 北京 → BJ, texts at the end of a name and of its
// initials, and a row far below the first pages.
const std::pair<const char *, const char *> kNamed[] = {
    {"K001", "上海电子"},       {"K002", "天津北京路店"}, {"K003", "北京电子"}, {"K004", "中国科技"},
    {"K005", "Beijing Trading"}, {"BJ7", "A1部件厂"},      {"Q5", "50%_x 板"},  {"Z999", "西安北栈"},
};

// One or two characters typed, and a few longer for contrast.
const char *const kTyped[] = {"北", "北京", "BJ", "bj", "J", "京", "店", "路店", "DZ", "dz", "D", "栈", "XA",
                              "_x", "%", "x", "9", "Z", "K0", "北栈", "京路", "TJBJ", "电子", "无此"};

// Adds the examples and filler enough for several pages of one row.
template <class Add>
void addPartners(Add add)
{
    for (const auto &[code, name] : kNamed)
        add(QString::fromUtf8(code), QString::fromUtf8(name));
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("M%1").arg(i, 3, 10, QChar(u'0')),
            QString::fromUtf8(i % 2 ? "华东贸易商行%1" : "深圳电容%1").arg(i));
}

LookupList openList(Connection &conn, const PartnerList &l, int wholeLimit)
{
    const QVector<LookupColumn> columns{{QStringLiteral("001"), l.code}, {QStringLiteral("002"), l.name}};
    LookupList list;
    list.open(conn, BoundQuery{l.sql, {}}, columns, QStringLiteral("001"), QStringLiteral("002"), wholeLimit, 1);
    return list;
}

// The paged list, which asks the server, locates every typed text where the
// list loaded whole locates it in memory.
void expectSameLocates(Connection &conn, const PartnerList &sql)
{
    const LookupList whole = openList(conn, sql, LookupList::kWholeListLimit);
    LookupList paged = openList(conn, sql, 0);
    ASSERT_FALSE(whole.paged());
    ASSERT_TRUE(paged.paged());
    ASSERT_EQ(paged.rowCount(), whole.rowCount());
    for (const char *t : kTyped)
        for (bool fuzzy : {true, false})
            EXPECT_EQ(paged.locate(QString::fromUtf8(t), fuzzy), whole.locate(QString::fromUtf8(t), fuzzy))
                << sql.sql.toStdString() << ": " << t << " fuzzy " << fuzzy;
}

// The short-text index tables of the customer and supplier names and initials.
const QStringList kShortTextIndexes{QStringLiteral("st_gy_customer_cusname"), QStringLiteral("st_gy_customer_cusnameinitials"),
                                    QStringLiteral("st_gy_supplier_suppliername"),
                                    QStringLiteral("st_gy_supplier_suppliernameinitials")};

} // namespace

class DbPartnerLookup : public BaseDataTest {
protected:
    void addBoth(Connection &c)
    {
        addPartners([&](const QString &code, const QString &name) {
            c.insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", name}});
            c.insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", code}, {"SupplierName", name}});
        });
    }
};

// A search of one or two characters in the customer and supplier lookups
// finds the rows the whole list finds, through the names' own short-text
// index: on SQLite, emptied, it finds nothing below the first rows.
TEST_F(DbPartnerLookup, ShortTextsLocateAsTheWholeListAndAskTheIndex)
{
    addBoth(conn());
    expectSameLocates(conn(), kCustomerQuery);
    expectSameLocates(conn(), kSupplierQuery);
    // A rename is followed (天津北京路店 → 天津北京路栈: initials TJBJLZ).
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET CusName = ? WHERE CusCode = ?"),
                   {QStringLiteral("天津北京路栈"), QStringLiteral("K002")});
    expectSameLocates(conn(), kCustomerQuery);
    LookupList customers = openList(conn(), kCustomerQuery, 0);
    const int xian = customers.locate(QStringLiteral("安北"), true);
    ASSERT_GE(xian, LookupList::kHeadPages);
    ASSERT_EQ(customers.code(xian), QStringLiteral("Z999"));
    if (isPostgres()) {
        for (const QString &ix : kShortTextIndexes)
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?"), {ix}).toInt(), 1)
                << ix.toStdString();
        // The lookup's view passes the question on to the index of the table
        // (a scan is ruled out: a few rows would rather be read).
        Transaction t(conn());
        conn().executeDirect(QStringLiteral("SET LOCAL enable_seqscan = off"));
        const RecordSet plan = conn().query(QStringLiteral("EXPLAIN SELECT CusCode FROM Gy_V_Customer WHERE StopFlag = 0 AND "
                                                           "ly_pieces2(CusName) @> ARRAY[CAST('北' AS text)]"));
        QString text;
        for (int i = 0; i < plan.recordCount(); ++i)
            text += plan.text(i, 0) + u'\n';
        EXPECT_TRUE(text.contains(QStringLiteral("st_gy_customer_cusname"))) << text.toStdString();
        return;
    }
    conn().execute(QStringLiteral("INSERT INTO st_gy_customer_cusname (st_gy_customer_cusname) VALUES ('delete-all')"));
    EXPECT_EQ(customers.locate(QStringLiteral("安北"), true), -1);
    EXPECT_EQ(customers.locate(QStringLiteral("西安北"), true), xian); // three characters: the trigram table
}

// An account set from before the index gets it on upgrade, filled for the
// customers and suppliers already there.
TEST_F(DbPartnerLookup, UpgradeMakesTheShortTextIndexesForTheRowsPresent)
{
    const Catalog &current = Catalog::accountSet();
    // The account schema as it stood before: the same files without the
    // customers' and suppliers' short-text lines.
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/account");
    static const QRegularExpression shortLine(QStringLiteral("^shorttext \\((CusName|CusNameInitials|SupplierName|SupplierNameInitials)\\).*$\\n"),
                                              QRegularExpression::MultilineOption);
    for (QDirIterator it(QStringLiteral(":/schema/account"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        // The step of the current version belongs to the schema after it.
        if (from.endsWith(QStringLiteral("/steps/%1.sql").arg(current.version())))
            continue;
        const QString to = root + from.mid(QStringLiteral(":/schema/account").size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile in(from);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        if (from.endsWith(QStringLiteral("/VERSION")))
            text = QByteArray::number(current.version() - 1) + '\n';
        else if (from.endsWith(QStringLiteral("/Gy_Customer.tbl")) || from.endsWith(QStringLiteral("/Gy_Supplier.tbl")))
            text = QString::fromUtf8(text).remove(shortLine).toUtf8();
        QFile out(to);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    const Catalog before = Catalog::load(root);
    ASSERT_EQ(before.table(u"Gy_Customer")->shortTexts, QStringList());
    ASSERT_EQ(before.table(u"Gy_Supplier")->shortTexts, QStringList());

    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, before);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        Connection old;
        old.open(p);
        old.setCatalog(&before);
        addBoth(old);
    }
    const UpgradeResult up = a.upgradeDatabase(db, current);
    for (const QString &ix : kShortTextIndexes)
        EXPECT_TRUE(up.createdIndexes.contains(ix)) << ix.toStdString();

    Connection ws;
    ws.open(p);
    expectSameLocates(ws, kCustomerQuery);
    expectSameLocates(ws, kSupplierQuery);
    EXPECT_TRUE(a.upgradeDatabase(db, current).createdIndexes.isEmpty());
}
