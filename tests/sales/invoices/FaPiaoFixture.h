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

// Tables as other dBase writers lay them out, byte by byte: the field types
// of dBase III and IV and of (Visual) FoxPro, and their memo files.
namespace dbf {

struct Field {
    const char *name;
    char type;
    int length;
    int decimals = 0;
};

// A table of that version byte (0x03/0x83 dBase III, 0x8B dBase IV, 0xF5
// FoxPro 2, 0x30 Visual FoxPro, whose header carries the 263 bytes of its
// database link): each record's fields as the bytes the field holds, padded
// with blanks to its length.
QByteArray table(quint8 version, const QVector<Field> &fields, const QVector<QVector<QByteArray>> &records);

// Field bytes: a little-endian integer, currency (ten-thousandths) and double.
QByteArray int32(qint32 v);
QByteArray currency(qint64 tenThousandths);
QByteArray float64(double v);
// A memo field's block number: ten digits, or four bytes in Visual FoxPro.
QByteArray memoDigits(quint32 block);

// Memo files holding `texts` from their first free block on; `blocks`
// receives each text's block number.
QByteArray fpt(int blockSize, const QVector<QByteArray> &texts, QVector<quint32> *blocks);
QByteArray dbt3(const QVector<QByteArray> &texts, QVector<quint32> *blocks);
// dBase IV: `lengthCountsHeader` as writers differ on it.
QByteArray dbt4(int blockSize, const QVector<QByteArray> &texts, bool lengthCountsHeader, QVector<quint32> *blocks);

} // namespace dbf
