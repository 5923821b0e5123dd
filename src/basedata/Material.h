#pragma once
#include "db/Decimal.h"

#include <QString>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// One material as the documents read it: a row of gy_material. Codes of
// units, classes and the warehouse are '' for none. Rates, prices and
// quantities are exact decimals; cess is the VAT rate in percent (17, not
// 0.17).
struct MaterialRecord {
    QString MNumber{};
    QString MName{};       // shown and searched as the model (part number)
    QString model{};       // package
    QString caizhi{};      // material quality
    QString fengzhuang{};  // description
    QString baozhuang{};   // brand
    QString barcode{};
    QString partno{};
    QString drawingno{};
    QString lowlevel{};
    QString techwarcode{};

    QString primaryunit{};
    QString primaryunitname{};
    QString purunit{};
    QString purunitname{};
    Decimal purinvcon1{1};
    Decimal purinvcon2{1};
    QString saleunit{};
    QString saleunitname{};
    Decimal saleinvcon1{1};
    Decimal saleinvcon2{1};

    QString pursortcode{};
    QString invsortcode{};
    QString whcode{};
    Decimal cess{17};
    QString abcsort{};
    QString batchmeas{};
    QString propertyid{};  // "M", "P" or "C"
    int checktype = 0;

    Decimal planprice{};
    Decimal consultcost{};
    Decimal consultprice{};
    Decimal lowprice{};
    Decimal newincost{};
    Decimal newoutcost{};
    Decimal highprice{};

    Decimal highstorage{};
    Decimal lowstorage{};
    Decimal safequan{};
    Decimal overpurstandard{};
    Decimal advcourse{};
    Decimal batch{};
    Decimal unitweight{};
    Decimal unitbulk{};

    bool issale = false;
    bool ispurchase = false;
    bool isproduce = false;
    bool isuse = false;
    bool ischarge = false;
    bool issubmit = false;
    bool isinthemill = false;
    bool isbzqgl = false;
    bool ispcgl = false;
    bool isfew = false;
    bool ischeck = false;
    bool isbpbj = false;
    bool stopflag = false;

    Decimal nowstorage{};
    Decimal allocatestorage{};
    Decimal speakquan{};

    QString PurAccCode{};
    QString PurTaxAccCode{};
    QString SellAccCode{};
    QString SellTaxAccCode{};

    // A quantity in purchase (sales) units as stock units (x Con1 / Con2) and
    // back; exact, the caller rounds. A zero factor throws ConversionError
    // (core/Conversions.h) with its message.
    Decimal purchaseToStock(const Decimal &quantity) const;
    Decimal stockToPurchase(const Decimal &quantity) const;
    Decimal salesToStock(const Decimal &quantity) const;
    Decimal stockToSales(const Decimal &quantity) const;

    // The record of the current row of a result holding gy_material's columns
    // (the table, Gy_V_material, or a view over them); missing columns keep
    // their defaults.
    static MaterialRecord fromRow(const RecordSet &rs);
};

// Which materials a finder accepts (any combination).
enum MaterialFilter : unsigned {
    AnyMaterial = 0,
    SaleableOnly = 1,     // issale = 1
    PurchasableOnly = 2,  // ispurchase = 1
    NotStoppedOnly = 4,   // stopflag = 0
};

// Finds materials for document lines, always by bound values and indexed
// columns. Texts are trimmed; codes compare without regard to ASCII case,
// names exactly.
class MaterialFinder {
public:
    explicit MaterialFinder(Connection &conn) : conn_(conn) {}

    // The material of a code.
    std::optional<MaterialRecord> byCode(const QString &code, unsigned filter = AnyMaterial);
    // The material whose code or name equals the text, among those the filter
    // accepts; when several match (a code and names, or several names), the
    // one with the lowest code.
    std::optional<MaterialRecord> byCodeOrName(const QString &text, unsigned filter = AnyMaterial);
    // The material of a name and model (package); the lowest code when they
    // differ only in material quality.
    std::optional<MaterialRecord> byNameAndModel(const QString &name, const QString &model,
                                                 unsigned filter = AnyMaterial);

private:
    Connection &conn_;
};

} // namespace ly
