// Account sets made by an older program take what an upgrade step gives the
// rows they hold: the schema files as they stood at the older version (the
// present ones, each with what came since taken back), a database made from
// them with a few rows, then upgraded to the present schema.
#include "db/Admin.h"
#include "db/Catalog.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using ly::Catalog;
using ly::Connection;

class DbSchemaStep : public DbTest {
protected:
    // The account set's schema files at `before`'s version: the present ones
    // (no steps), each as `edit` takes back what came since.
    static void writeAsBefore(SchemaFolder &before, const std::function<void(const QString &, QString &)> &edit)
    {
        QDirIterator files(QStringLiteral(":/schema/account"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString rel = path.mid(QStringLiteral(":/schema/account/").size());
            if (rel == u"VERSION" || rel.startsWith(u"steps/"))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QString text = QString::fromUtf8(f.readAll());
            edit(rel, text);
            before.write(rel, text.toUtf8());
        }
    }

    // A new database made at `old`'s version; its workstation connection
    // open on it (with `old`'s catalog) for the rows of that version.
    void makeAt(const Catalog &old)
    {
        db_ = scratchDatabase();
        ly::Admin a = admin();
        a.createEmptyDatabase(db_);
        a.upgradeDatabase(db_, old);
        ws_.open(connection());
        ws_.setCatalog(&old);
    }
    // The same database upgraded to the present schema, the connection open
    // on it again.
    void upgrade()
    {
        ws_.close();
        admin().upgradeDatabase(db_, Catalog::accountSet());
        ws_.open(connection());
        ws_.setCatalog(&Catalog::accountSet());
    }
    Connection &ws() { return ws_; }

    // Whether the database holds an index of that name.
    int indexCount(const QString &name)
    {
        return ws_.scalar(isPostgres() ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?")
                                       : QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'index' AND name = ?"),
                          {name})
            .toInt();
    }

    void TearDown() override
    {
        ws_.close();
        DbTest::TearDown();
    }

private:
    ly::ConnectionParams connection() const
    {
        ly::ConnectionParams p = params();
        p.database = admin().databaseName(db_);
        return p;
    }
    QString db_;
    Connection ws_;
};

// An account set made before each invoice line kept its invoice's number and
// codes: the upgrade gives every stored line those of its invoice (none
// where the invoice names none) and drops the goods' single-column index,
// which the goods' ordering index now serves.
TEST_F(DbSchemaStep, AnAccountSetFromBeforeInvoiceLinesKeptTheirCodesIsUpgraded)
{
    SchemaFolder before(66); // the last version whose invoice lines had no codes
    writeAsBefore(before, [](const QString &rel, QString &text) {
        if (rel == u"tables/Xs_InvoiceBillSub.tbl") {
            text.remove(QRegularExpression(QStringLiteral("^(deptCode|cusCode|personCode|index) .*\n"),
                                           QRegularExpression::MultilineOption));
            text += QStringLiteral("index (wareCode)\n");
        }
        if (rel == u"views/Xs_V_InvoiceBill.sql")
            text.replace(QRegularExpression(QStringLiteral(",\\s*s\\.InvoiceCode AS LineInvoiceCode.*LinePersonCode"),
                                            QRegularExpression::DotMatchesEverythingOption),
                         QString());
    });
    const Catalog old = before.load();
    ASSERT_EQ(old.table(u"Xs_InvoiceBillSub")->column(QStringLiteral("deptCode")), nullptr);

    makeAt(old);
    ws().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('D1', '一部')"));
    for (const char *c : {"C1", "C2"})
        ws().execute(QStringLiteral("INSERT INTO Gy_Customer (CusCode, CusName) VALUES (?, ?)"),
                     {QString::fromLatin1(c), QString::fromLatin1(c)});
    for (const auto &[id, dept, cus] : {std::tuple{1, "D1", "C1"}, std::tuple{2, "", "C2"}}) {
        ws().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate, "
                                    "deptCode, cusCode) VALUES (?, ?, ?, ?, ?)"),
                     {id, QStringLiteral("FP%1").arg(id), QDate(2024, 6, 3), QString::fromLatin1(dept),
                      QString::fromLatin1(cus)});
        for (int line = 1; line <= 2; ++line)
            ws().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID) VALUES (?, ?)"),
                         {id, line});
    }

    upgrade();
    const ly::RecordSet rs = ws().query(QStringLiteral("SELECT InvoiceBillMainID, InvoiceCode, deptCode, cusCode, personCode "
                                                       "FROM Xs_InvoiceBillSub ORDER BY InvoiceBillMainID, InvoiceBillSubID"));
    QStringList lines;
    for (int r = 0; r < rs.recordCount(); ++r)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(rs.toInt64(r, 0))
                     .arg(rs.text(r, 1), rs.isNull(r, 2) ? QStringLiteral("-") : rs.text(r, 2), rs.text(r, 3),
                          rs.isNull(r, 4) ? QStringLiteral("-") : rs.text(r, 4));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1 FP1 D1 C1 -"), QStringLiteral("1 FP1 D1 C1 -"),
                                  QStringLiteral("2 FP2 - C2 -"), QStringLiteral("2 FP2 - C2 -")}));
    EXPECT_EQ(indexCount(QStringLiteral("ix_xs_invoicebillsub_warecode")), 0);
}

// An account set made before delivery, return and invoice lines kept their
// document's date: the upgrade gives every stored line its header's date,
// and the invoice lines' ordering indexes, made before without the date,
// give way to those that end with it.
TEST_F(DbSchemaStep, AnAccountSetFromBeforeLinesKeptTheirDocumentsDateIsUpgraded)
{
    SchemaFolder before(67); // the last version whose lines had no date
    writeAsBefore(before, [](const QString &rel, QString &text) {
        if (rel == u"tables/Xs_ConsignBillSub.tbl")
            text.remove(QRegularExpression(QStringLiteral("^(ConsignDate .*|index \\(ConsignDate\\))\n"),
                                           QRegularExpression::MultilineOption));
        if (rel == u"tables/Xs_InvoiceBillSub.tbl") {
            text.remove(QRegularExpression(QStringLiteral("^InvoiceDate .*\n"), QRegularExpression::MultilineOption));
            text.replace(QStringLiteral(", InvoiceDate)"), QStringLiteral(")"));
        }
        text.remove(QStringLiteral(", s.ConsignDate AS LineDate"));
        text.remove(QStringLiteral(", s.InvoiceDate AS LineInvoiceDate"));
    });
    const Catalog old = before.load();
    ASSERT_EQ(old.table(u"Xs_ConsignBillSub")->column(QStringLiteral("ConsignDate")), nullptr);
    ASSERT_EQ(old.table(u"Xs_InvoiceBillSub")->column(QStringLiteral("InvoiceDate")), nullptr);

    makeAt(old);
    // A delivery and a return of another day, an invoice of a third.
    for (const auto &[id, type, day] : {std::tuple{1, 0, 3}, std::tuple{2, 1, 5}}) {
        ws().execute(QStringLiteral("INSERT INTO Xs_ConsignBillMain (ConsignBillMainID, ConsignCode, ConsignDate, BillType) "
                                    "VALUES (?, ?, ?, ?)"),
                     {id, QStringLiteral("FH%1").arg(id), QDate(2024, 6, day), type});
        for (int line = 1; line <= 2; ++line)
            ws().execute(QStringLiteral("INSERT INTO Xs_ConsignBillSub (ConsignBillMainID, ConsignBillSubID) VALUES (?, ?)"),
                         {id, line});
    }
    ws().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceDate) "
                                "VALUES (1, 'FP1', ?)"),
                 {QDate(2024, 6, 7)});
    ws().execute(QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID) VALUES (1, 1)"));
    const QStringList oldIndexes{QStringLiteral("ix_xs_invoicebillsub_deptcode_warecode_invoicecode_inv_af0c972a"),
                                 QStringLiteral("ix_xs_invoicebillsub_cuscode_warecode_invoicecode_invo_eac24190"),
                                 QStringLiteral("ix_xs_invoicebillsub_personcode_warecode_invoicecode_i_e1294102"),
                                 QStringLiteral("ix_xs_invoicebillsub_warecode_invoicecode_invoicebillm_f7407555")};
    for (const QString &name : oldIndexes)
        ASSERT_EQ(indexCount(name), 1) << name.toStdString();

    upgrade();
    const auto dates = [&](const char *column, const char *table) {
        QStringList out;
        const ly::RecordSet rs = ws().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1")
                                                .arg(ws().dialect().dateText(QString::fromLatin1(column)),
                                                     QString::fromLatin1(table)));
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, 0);
        return out;
    };
    EXPECT_EQ(dates("ConsignDate", "Xs_ConsignBillSub"),
              (QStringList{QStringLiteral("2024-06-03"), QStringLiteral("2024-06-03"), QStringLiteral("2024-06-05"),
                           QStringLiteral("2024-06-05")}));
    EXPECT_EQ(dates("InvoiceDate", "Xs_InvoiceBillSub"), QStringList{QStringLiteral("2024-06-07")});
    for (const QString &name : oldIndexes)
        EXPECT_EQ(indexCount(name), 0) << name.toStdString();
    EXPECT_EQ(indexCount(QStringLiteral("ix_xs_consignbillsub_consigndate")), 1);
}

// An account set from before the proofs of commits were the owner's to
// write: the table that every session wrote goes with its rows, the one the
// owner's function writes comes, and a workstation's save proves itself
// there (PostgreSQL; SQLite keeps it empty).
TEST_F(DbSchemaStep, AnAccountSetFromBeforeCommitProofsWereTheOwnersIsUpgraded)
{
    SchemaFolder before(73); // the last version whose sessions wrote their own rows
    writeAsBefore(before, [](const QString &, QString &) {});
    before.remove(QStringLiteral("tables/Xt_CommitProof.tbl"));
    before.table(QStringLiteral("Xt_CommitMark"), "table Xt_CommitMark  事务提交凭据\n"
                                                  "fillfactor 50\n"
                                                  "ServerStart  decimal(18,6)\n"
                                                  "Pid          int\n"
                                                  "Xid          id\n"
                                                  "Written      datetime\n"
                                                  "primary key (ServerStart, Pid)\n");
    const Catalog old = before.load();
    ASSERT_EQ(old.table(u"Xt_CommitProof"), nullptr);

    makeAt(old);
    ws().execute(QStringLiteral("INSERT INTO Xt_CommitMark (ServerStart, Pid, Xid) VALUES (1, 1, 1)"));
    upgrade();
    EXPECT_EQ(ws().scalar(isPostgres() ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'xt_commitmark'")
                                       : QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE lower(name) = 'xt_commitmark'"))
                  .toInt(),
              0);
    if (!isPostgres()) {
        EXPECT_EQ(ws().scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof")).toInt(), 0);
        return;
    }
    ly::Transaction t(ws());
    const QString xid = ws().scalar(QStringLiteral("SELECT CAST(pg_current_xact_id() AS text)")).toString();
    ws().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES ('U1', '件')"));
    t.commit();
    EXPECT_EQ(ws().scalar(QStringLiteral("SELECT CAST(Xid AS text) FROM Xt_CommitProof WHERE Pid = pg_backend_pid()")).toString(),
              xid);
}
