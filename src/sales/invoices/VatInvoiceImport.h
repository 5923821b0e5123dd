#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// The import of an issued VAT invoice, without a window. The tax-invoice
// program keeps the invoices it issued in a dBase table Fa_piao in a folder
// of its own; the special invoice windows fill a bill from one of its
// records: the buyer found among the customers, up to eight goods among the
// sellable materials. The import only reads.

// The folder of Fa_piao as the path file "专用发票路径.txt" in the program
// folder names it: of the file's first five lines (GBK text), the last that
// holds "路径=" gives the folder, the program folder followed directly by
// the trimmed rest of that line, "\" read as "/". Empty when the file is
// missing or names none; never an error.
QString readVatInvoiceFolder(const QString &programFolder);

struct IssuedInvoiceLine {
    QString wareCode;
    QString name;  // MName
    QString model; // Model
    QString unit;  // SaleUnitName
    Decimal discount;
    Decimal amount; // without tax
    Decimal tax;
    Decimal taxRate; // a fraction
};

struct IssuedInvoice {
    QString date; // yyyy-mm-dd as the record holds it
    QString customerCode;
    QString customerName;
    QString address;
    QString bank;
    QString bankAccount;
    QString taxCode;
    QString remark;
    QVector<IssuedInvoiceLine> lines; // packed: empty slots leave no gap
};

struct VatImportOutcome {
    // Set once the buyer was found: the header and the lines read so far.
    std::optional<IssuedInvoice> invoice;
    bool complete = false; // every slot was read
    QString message;       // empty: nothing to tell
    QString title;         // set: a box of its own title ("系统提示")
    int icon = 0;
};

// One record of Fa_piao as the import takes it: texts read as GBK and
// trimmed, numbers as decimals, each field by the type the table gives it
// (the number types of dBase and Visual FoxPro; a memo from the table's
// .dbt or .fpt file beside it).
struct IssuedRecord {
    QString buyer;  // fp_dw
    QString remark; // fp_mem
    QString date;   // fp_date, yyyy-mm-dd when it holds eight digits
    Decimal rate;   // fp_rate as a fraction (a rate above 1 is a percentage)
    struct Slot {
        QString name;  // jiao_i_1; empty: the slot is empty
        QString model; // type i
        Decimal discount, amount, tax; // JIAO_i_4, _5, _7
    };
    // From slot 1 on, up to eight: the slots the table has every field of,
    // up to the first it lacks one of.
    QVector<Slot> goods;
};

// What looking up a VAT number in the folder's Fa_piao came to.
struct IssuedRecordRead {
    enum Kind { Found, NotFound, Failed };
    Kind kind = Failed;
    IssuedRecord record; // Found
    QString message;     // Failed: what the operator is told
};

// The record of Fa_piao in `folder` whose key (fp_no10 followed by fp_no,
// each right-trimmed) is the trimmed `vatNumber`, the first of several;
// deleted records are skipped. The table is read only when its header fits
// its file (no more records than the file holds, every field inside the
// record); a table that does not is refused whole as "专用发票数据表已损坏",
// before any record is read, and so is one the dBase library cannot open.
// A field of the record that does not read as its type (a number filled
// with "*", bytes of no value) refuses it naming the field; a memo file that
// is missing or cannot be read names the file, one whose memo lies beyond
// it or is no text is damaged.
IssuedRecordRead readIssuedRecord(const QString &folder, const QString &vatNumber);

class VatInvoiceImport {
public:
    VatInvoiceImport(Connection &conn, QString folder);

    // Imports the issued invoice whose number (fp_no10 followed by fp_no,
    // each right-trimmed) is the typed VAT number. A number another stored
    // invoice already holds is refused; `ownId` (0 for a new invoice) is the
    // invoice being entered, which may keep its own.
    VatImportOutcome import(const QString &vatNumber, long long ownId) const;

    // The name of Fa_piao's file in the folder, found whatever its case;
    // empty when the folder holds none.
    static QString tableFile(const QString &folder);

private:
    Connection &conn_;
    QString folder_;
};

} // namespace ly
