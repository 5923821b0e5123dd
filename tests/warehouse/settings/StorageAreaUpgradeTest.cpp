#include "warehouse/posting/StockServices.h"

#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Decimal.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The storage areas and stock classes as account sets of the version before
// trees of areas held them.
const char *kOldAreas = R"(table KF_MArea  货区
WhCode     code(20)  ref gy_warehouse.WhCode
MArea      code(20)
MAreaName  name(40)
endflag    int
primary key (WhCode, MArea)
)";

const char *kOldClasses = R"(table Kf_InvSort  存货分类
InvSortCode  code(20)
InvSortName  name(40)
ParentCode   code(20)
primary key (InvSortCode)
)";

// The last version whose areas had no levels.
constexpr int kBeforeAreaLevels = 17;

// This program's account schema as the version before it was: the areas and
// classes of old, without the view and the step that came with the trees.
class PreviousAccountSchema : public SchemaFolder {
public:
    PreviousAccountSchema() : SchemaFolder(kBeforeAreaLevels)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/") || rel == u"views/KF_V_Area.sql")
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            write(rel, f.readAll());
        }
        table(QStringLiteral("KF_MArea"), kOldAreas);
        table(QStringLiteral("Kf_InvSort"), kOldClasses);
    }
};

QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SchemaError &e) {
        return e.message();
    }
    return QStringLiteral("(no refusal)");
}

} // namespace

class DbStorageAreaUpgrade : public DbTest {
protected:
    // An account set of the previous version with these areas (warehouse,
    // code, name), a stock row in the first one and a class tree.
    QString oldAccountSet(const QVector<std::tuple<const char *, const char *, const char *>> &areas)
    {
        static const PreviousAccountSchema folder;
        static const Catalog previous = folder.load();
        const QString db = scratchDatabase();
        Admin a = admin();
        a.createEmptyDatabase(db);
        a.upgradeDatabase(db, previous);
        ConnectionParams p = params();
        p.database = a.databaseName(db);
        Connection ws;
        ws.open(p);
        ws.setCatalog(&previous);
        for (const char *wh : {"W1", "W2"})
            ws.execute(QStringLiteral("INSERT INTO gy_warehouse (WhCode, WhName, ishqgl) VALUES (?, ?, 1)"),
                       {QString::fromLatin1(wh), QStringLiteral("仓库") + QString::fromLatin1(wh)});
        for (const auto &[wh, code, name] : areas)
            ws.execute(QStringLiteral("INSERT INTO KF_MArea (WhCode, MArea, MAreaName, endflag) VALUES (?, ?, ?, 1)"),
                       {QString::fromLatin1(wh), QString::fromLatin1(code), QString::fromUtf8(name)});
        ws.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName) VALUES ('M1', '芯片')"));
        ws.execute(QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) "
                                  "VALUES ('W1', 'A1', 'M1', '', 5)"));
        for (const auto &[code, parent] : {std::pair("01", ""), std::pair("0101", "01"), std::pair("010101", "0101"),
                                           std::pair("02", "")})
            ws.execute(QStringLiteral("INSERT INTO Kf_InvSort (InvSortCode, InvSortName, ParentCode) VALUES (?, ?, ?)"),
                       {QString::fromLatin1(code), QStringLiteral("分类") + QString::fromLatin1(code),
                        QString::fromLatin1(parent)});
        return db;
    }
    std::unique_ptr<Connection> openSet(const QString &db)
    {
        auto c = std::make_unique<Connection>();
        ConnectionParams p = params();
        p.database = admin().databaseName(db);
        c->open(p);
        return c;
    }
};

// The upgrade keeps the areas and the stock: every area stands on the first
// level of its warehouse, the stock checks still find it, and the classes get
// their levels and leaf flags from their parents.
TEST_F(DbStorageAreaUpgrade, AreasAndStockSurviveTheUpgrade)
{
    const QString db = oldAccountSet({{"W1", "A1", "货架一"}, {"W1", "A2", "货架二"}, {"W2", "B1", "货架三"}});
    admin().upgradeDatabase(db, Catalog::accountSet());
    auto c = openSet(db);
    const RecordSet areas = c->query(QStringLiteral("SELECT MArea, WhCode, ParentCode, CodeLevel, EndFlag, WhName "
                                                    "FROM KF_V_Area ORDER BY MArea"));
    ASSERT_EQ(areas.recordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(areas.text(i, areas.fieldIndex(u"ParentCode")), "");
        EXPECT_EQ(areas.toInt64(i, areas.fieldIndex(u"CodeLevel")), 1);
        EXPECT_EQ(areas.toInt64(i, areas.fieldIndex(u"EndFlag")), 1);
    }
    EXPECT_EQ(areas.text(2, areas.fieldIndex(u"WhName")), "仓库W2");
    const std::optional<StorageArea> found = CheckStorageArea(*c, QStringLiteral("W1"), QStringLiteral("货架一"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->code, "A1");
    EXPECT_EQ(Decimal::fromVariant(c->scalar(QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = 'W1' AND MArea = 'A1'"))),
              Decimal(5));

    const RecordSet classes = c->query(QStringLiteral("SELECT InvSortCode, CodeLevel, EndFlag FROM Kf_InvSort ORDER BY InvSortCode"));
    QStringList seen;
    for (int i = 0; i < classes.recordCount(); ++i)
        seen << classes.text(i, 0) + u':' + classes.text(i, 1) + u'/' + classes.text(i, 2);
    EXPECT_EQ(seen, (QStringList{"01:1/0", "0101:2/0", "010101:3/1", "02:1/1"}));

    // The new uniqueness holds from now on.
    EXPECT_EQ(failureOf([&] {
                  c->execute(QStringLiteral("INSERT INTO KF_MArea (WhCode, MArea, MAreaName) VALUES ('W2', 'A1', '别处')"));
              }),
              DbError::Duplicate);
}

// Areas that share a code over two warehouses stop the upgrade with a
// message that names them, and the account set stays as it was.
TEST_F(DbStorageAreaUpgrade, SharedAreaCodesStopTheUpgrade)
{
    const QString db = oldAccountSet({{"W1", "A1", "货架一"}, {"W2", "A1", "货架二"}});
    const QString refusal = refusalOf([&] { admin().upgradeDatabase(db, Catalog::accountSet()); });
    EXPECT_TRUE(refusal.contains(u"KF_MArea") && refusal.contains(u"A1")) << refusal.toStdString();
    auto c = openSet(db);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Version FROM Xt_SchemaInfo")).toInt(), kBeforeAreaLevels);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MArea")).toInt(), 2);
}
