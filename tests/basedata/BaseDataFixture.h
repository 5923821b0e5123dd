#pragma once
#include "basedata/Contacts.h"
#include "basedata/Customers.h"
#include "basedata/Suppliers.h"
#include "support/DbTest.h"

#include <functional>
#include <thread>

// What the customer, supplier and contact tests share: records with a few
// values, a table that refers to a customer or supplier (the "in use" fixture)
// and a race of two workstations.
class BaseDataTest : public DbTest {
protected:
    static ly::CustomerRecord customer(const QString &name, const QString &code = {})
    {
        ly::CustomerRecord c;
        c.CusCode = code;
        c.CusName = name;
        return c;
    }
    static ly::SupplierRecord supplier(const QString &code, const QString &name)
    {
        ly::SupplierRecord s;
        s.SupplierCode = code;
        s.SupplierName = name;
        return s;
    }
    static ly::ContactFields contact(const QString &name1, const QString &name2 = {})
    {
        ly::ContactFields f;
        f.linkmanName1 = name1;
        f.linkmanName2 = name2;
        f.xingbie = QStringLiteral("未知");
        return f;
    }
    void addCustomerRow(const QString &code, const QString &name)
    {
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", name}});
    }
    void addSupplierRow(const QString &code, const QString &name)
    {
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", code}, {"SupplierName", name}});
    }
    int count(const QString &sql, const QVariantList &args = {})
    {
        return conn().scalar(sql, args).toInt();
    }
    // A table whose rows name a customer or supplier, as documents do.
    void makeReferringTable(const QString &table, const QString &target, const QString &column)
    {
        const QString type = isPostgres() ? QStringLiteral("citext") : QStringLiteral("TEXT");
        executeAsOwner(QStringLiteral("CREATE TABLE %1 (RefCode %2 REFERENCES %3 (%4))").arg(table, type, target, column));
    }

    // Workstation A holds a transaction in which `holdInA` wrote; meanwhile
    // workstation B runs `inB` on its own connection; A commits once B waits
    // for it, and B's result is returned once it is done.
    template <class R>
    R raceAgainst(const std::function<void(ly::Connection &)> &holdInA, const std::function<R(ly::Connection &)> &inB)
    {
        const auto observer = openSecond();
        ly::Transaction a(conn());
        holdInA(conn());
        R result{};
        QString error;
        const ly::ConnectionParams p = params();
        std::thread b([&] {
            try {
                ly::Connection c;
                c.open(p);
                result = inB(c);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        });
        // B waits for A at the key (PostgreSQL, seen from another session), or
        // at BEGIN (SQLite, unseen: B waits there or begins after the commit,
        // and sees A's row either way).
        EXPECT_TRUE(waitForQueuedSessions(*observer, 1));
        a.commit();
        b.join();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
};
