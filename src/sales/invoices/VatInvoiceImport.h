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
