/*
 * Reads rows of gy_material into MaterialRecord values, converts quantities between a material's
 * units, and looks materials up by code, name or model. Each lookup joins fixed SQL text with the
 * conditions from filterSql, binds the caller's values, and hands the result to first, which gives
 * nothing or the record that fromRow builds. The conversions need no database: they work on the
 * factors the record already holds. The finder keeps no state between calls apart from its
 * connection.
 */
#include "basedata/Material.h"

#include "core/Conversions.h"
#include "db/Connection.h"

namespace ly {

namespace {

// Shared by the four conversions, which choose the direction by swapping the factors: 3 with con1
// = 10 and con2 = 1 gives 30, and 30 with the two swapped gives 3 again.
Decimal times(const Decimal &q, const Decimal &con1, const Decimal &con2, const QString &message)
{
    // Both factors are tested although only con2 divides: a zero con1 would silently turn each
    // quantity into 0.
    if (con1.isZero() || con2.isZero())
        throw ConversionError(message);
    // Multiplied out first, so that a factor such as 1/3 loses no digits.
    return q * con1 / con2;
}

// A column the result lacks reads as empty text instead of failing, so that fromRow can serve
// narrower results.
QString text(const RecordSet &rs, const char16_t *name)
{
    return rs.hasField(name) ? rs.trimmed(name) : QString();
}

// The fallback stands in for a missing column only; whatever a present column yields is kept, zero
// included.
Decimal number(const RecordSet &rs, const char16_t *name, const Decimal &fallback = {})
{
    return rs.hasField(name) ? rs.dec(name) : fallback;
}

// The test for the column must come first, as it keeps toBool from being asked for a column that
// isn't there. A missing stopflag therefore reads as not stopped.
bool flag(const RecordSet &rs, const char16_t *name)
{
    return rs.hasField(name) && rs.toBool(name);
}

// Each condition begins with AND, so the text has to follow an existing WHERE condition and stand
// before any ORDER BY. A filter of 5 (1 + 4) gives " AND issale = 1 AND stopflag = 0", and 0 adds
// nothing.
QString filterSql(unsigned filter)
{
    QString s;
    if (filter & SaleableOnly)
        s += QStringLiteral(" AND issale = 1");
    if (filter & PurchasableOnly)
        s += QStringLiteral(" AND ispurchase = 1");
    if (filter & NotStoppedOnly)
        s += QStringLiteral(" AND stopflag = 0");
    return s;
}

// Further rows are ignored, so a query that can match several must put the wanted one first
// itself.
std::optional<MaterialRecord> first(const RecordSet &rs)
{
    if (rs.recordCount() == 0)
        return std::nullopt;
    return MaterialRecord::fromRow(rs);
}

} // namespace

// With purinvcon1 = 100 and purinvcon2 = 1, 2 purchase units become 200 stock units.
Decimal MaterialRecord::purchaseToStock(const Decimal &q) const
{
    return times(q, purinvcon1, purinvcon2, purchaseFactorMissingMessage(MNumber));
}

Decimal MaterialRecord::stockToPurchase(const Decimal &q) const
{
    return times(q, purinvcon2, purinvcon1, purchaseFactorMissingMessage(MNumber));
}

// With saleinvcon1 = 1 and saleinvcon2 = 4, 10 sales units become 2.5 stock units; the fraction is
// left in place.
Decimal MaterialRecord::salesToStock(const Decimal &q) const
{
    return times(q, saleinvcon1, saleinvcon2, salesFactorMissingMessage(MNumber));
}

Decimal MaterialRecord::stockToSales(const Decimal &q) const
{
    return times(q, saleinvcon2, saleinvcon1, salesFactorMissingMessage(MNumber));
}

// Reads the row the record set stands on and doesn't move it, so a caller can use it inside its
// own loop over the rows.
MaterialRecord MaterialRecord::fromRow(const RecordSet &rs)
{
    MaterialRecord m;
    m.MNumber = text(rs, u"MNumber");
    m.MName = text(rs, u"MName");
    m.model = text(rs, u"model");
    m.caizhi = text(rs, u"caizhi");
    m.fengzhuang = text(rs, u"fengzhuang");
    m.baozhuang = text(rs, u"baozhuang");
    m.barcode = text(rs, u"barcode");
    m.partno = text(rs, u"partno");
    m.drawingno = text(rs, u"drawingno");
    m.lowlevel = text(rs, u"lowlevel");
    m.techwarcode = text(rs, u"techwarcode");
    m.primaryunit = text(rs, u"primaryunit");
    m.primaryunitname = text(rs, u"primaryunitname");
    m.purunit = text(rs, u"purunit");
    m.purunitname = text(rs, u"purunitname");
    // The factors fall back to 1, which leaves quantities unchanged; a fallback of 0 would make
    // each conversion throw.
    m.purinvcon1 = number(rs, u"PurInvCon1", 1);
    m.purinvcon2 = number(rs, u"PurInvCon2", 1);
    m.saleunit = text(rs, u"saleunit");
    m.saleunitname = text(rs, u"saleunitname");
    m.saleinvcon1 = number(rs, u"SaleInvCon1", 1);
    m.saleinvcon2 = number(rs, u"SaleInvCon2", 1);
    m.pursortcode = text(rs, u"pursortcode");
    m.invsortcode = text(rs, u"invsortcode");
    m.whcode = text(rs, u"whcode");
    // This assignment overwrites the member's initial value, so the default of 17 is stated in
    // both places and must be changed in both.
    m.cess = number(rs, u"cess", 17);
    m.abcsort = text(rs, u"abcsort");
    m.batchmeas = text(rs, u"batchmeas");
    m.propertyid = text(rs, u"propertyid");
    m.checktype = rs.hasField(u"checktype") ? rs.toInt(u"checktype") : 0;
    m.planprice = number(rs, u"planprice");
    m.consultcost = number(rs, u"consultcost");
    m.consultprice = number(rs, u"consultprice");
    m.lowprice = number(rs, u"lowprice");
    m.newincost = number(rs, u"newincost");
    m.newoutcost = number(rs, u"newoutcost");
    m.highprice = number(rs, u"highprice");
    m.highstorage = number(rs, u"HighStorage");
    m.lowstorage = number(rs, u"LowStorage");
    m.safequan = number(rs, u"safequan");
    m.overpurstandard = number(rs, u"overpurstandard");
    m.advcourse = number(rs, u"advcourse");
    m.batch = number(rs, u"batch");
    m.unitweight = number(rs, u"unitweight");
    m.unitbulk = number(rs, u"unitbulk");
    m.issale = flag(rs, u"issale");
    m.ispurchase = flag(rs, u"ispurchase");
    m.isproduce = flag(rs, u"isproduce");
    m.isuse = flag(rs, u"isuse");
    m.ischarge = flag(rs, u"ischarge");
    m.issubmit = flag(rs, u"issubmit");
    m.isinthemill = flag(rs, u"isinthemill");
    m.isbzqgl = flag(rs, u"isbzqgl");
    m.ispcgl = flag(rs, u"ispcgl");
    m.isfew = flag(rs, u"isfew");
    m.ischeck = flag(rs, u"ischeck");
    m.isbpbj = flag(rs, u"isbpbj");
    m.stopflag = flag(rs, u"stopflag");
    m.nowstorage = number(rs, u"NowStorage");
    m.allocatestorage = number(rs, u"AllocateStorage");
    m.speakquan = number(rs, u"speakquan");
    m.PurAccCode = text(rs, u"PurAccCode");
    m.PurTaxAccCode = text(rs, u"PurTaxAccCode");
    m.SellAccCode = text(rs, u"SellAccCode");
    m.SellTaxAccCode = text(rs, u"SellTaxAccCode");
    return m;
}

// A blank code is not turned away here; it is queried as it stands after trimming.
std::optional<MaterialRecord> MaterialFinder::byCode(const QString &code, unsigned filter)
{
    return first(conn_.query(QStringLiteral("SELECT * FROM gy_material WHERE MNumber = ?") + filterSql(filter),
                             {code.trimmed()}));
}

// When a code and a name both match, the lower code wins: the text "A10" that is the code of one
// material and the name of material "A02" gives "A02".
std::optional<MaterialRecord> MaterialFinder::byCodeOrName(const QString &text, unsigned filter)
{
    const QString t = text.trimmed();
    // Blank text ends here, before it could match a material whose name is empty.
    if (t.isEmpty())
        return std::nullopt;
    // Two lookups, each on its own index: one OR condition would let an
    // engine walk the whole code index looking for a name.
    std::optional<MaterialRecord> byName =
        first(conn_.query(QStringLiteral("SELECT * FROM gy_material WHERE MName = ?") + filterSql(filter) +
                              QStringLiteral(" ORDER BY MNumber") + Dialect::limit(1),
                          {t}));
    // The same filter applies to both lookups, so a material whose code matches but which the
    // filter rejects leaves the name's match to be returned.
    std::optional<MaterialRecord> code = byCode(t, filter);
    if (!code)
        return byName;
    if (!byName)
        return code;
    // The lower code in the order the code column keeps (ASCII case folded).
    return QString::compare(byName->MNumber, code->MNumber, Qt::CaseInsensitive) < 0 ? byName : code;
}

// Both values must match, and a blank model is compared too: it doesn't mean any model. Sorting by
// MNumber before the limit is what makes the lowest code the one kept.
std::optional<MaterialRecord> MaterialFinder::byNameAndModel(const QString &name, const QString &model,
                                                             unsigned filter)
{
    return first(conn_.query(QStringLiteral("SELECT * FROM gy_material WHERE MName = ? AND model = ?") +
                                 filterSql(filter) + QStringLiteral(" ORDER BY MNumber") + Dialect::limit(1),
                             {name.trimmed(), model.trimmed()}));
}

} // namespace ly
