// The data layer's own test tables and the fixture that declares them.
#pragma once

#include "db/Catalog.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QString>

// Two throwaway tables for the data layer's own tests, declared the way the
// real schema is, so the engines' constraints come from the same generator.
inline const char *kParent = R"(# test parent
table T_Parent  测试主表

Code   code(10)
Name   name(40)
Qty    quantity
Amt    amount
Memo   memo

primary key (Code)
unique (Name)
versioned
)";

inline const char *kChild = R"(# test child
table T_Child  测试子表

Id          id
ParentCode  code(10)  null  ref T_Parent.Code
Amount      amount
Day         date
Tag         code(4)

primary key (Id)
)";

class DbConnection : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema_.table(QStringLiteral("T_Parent"), kParent);
        schema_.table(QStringLiteral("T_Child"), kChild);
        catalog_ = schema_.load();
        applyCatalog(catalog_);
        conn().setCatalog(&catalog_);
    }

    void addParent(const QString &code, const QString &name)
    {
        conn().insertRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), code}, {QStringLiteral("Name"), name}});
    }

    long long count(const QString &table)
    {
        // table names here are the test's own constants
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    SchemaFolder schema_;
    ly::Catalog catalog_;
};
