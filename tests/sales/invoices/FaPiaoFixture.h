#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

namespace ly {
class Connection;
}

// The tax-invoice program's table of issued VAT invoices, as the tests write it.

QByteArray gbk(const QString &text);

// One issued invoice as the tax program keeps it.
struct Issued {
    const char *no10, *no, *buyer, *memo, *date, *rate;
    struct Slot {
        const char *name, *model, *discount, *amount, *tax;
    };
    QVector<Slot> goods; // by slot from 1; an empty name leaves the slot empty
    bool deleted = false;
};

// Fa_piao as the tax program writes it: GBK texts in fixed-width fields.
void writeFaPiao(const QString &path, const QVector<Issued> &records);

// The issued invoices of the sales fixtures' account set in `folder`'s
// FA_PIAO.DBF, and the bank and tax data of customer C001 "深圳华强电子":
//   11000001234  C001 (stored with trailing blanks in its key and buyer),
//                LM358DR in slot 1, NE555DR in slot 3, rate 17; a deleted
//                record with the same key names another buyer
//   11000009999  C002, AMS1117-3.3 then LM358DR of a model none has
//   11000005555  a buyer no customer has
//   11000006666  C002, a material not for sale
void prepareIssuedInvoices(ly::Connection &conn, const QString &folder);
