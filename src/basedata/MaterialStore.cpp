/*
 * Loads, checks, saves and deletes material records for the record panel. One table maps field
 * positions to columns, and both directions use it: fromView fills a panel from a Gy_V_material
 * row and rowValues turns the panel back into a gy_material row. A save runs the panel checks and
 * the duplicate queries first, then opens a transaction that confirms looked-up rows again, locks
 * the stored row and writes. Refusals come back as values with a message and a focus target, while
 * a lost connection is thrown on to the caller.
 */
#include "basedata/MaterialStore.h"

#include "templates/CodeTableParts.h"
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "templates/QueryDialog.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/DbError.h"

namespace ly {

namespace {

// The kind decides what rowValues writes for a field; fromView reads all kinds alike.
enum class Kind {
    Text,     // the trimmed text
    Number,   // the number the text starts with, 0 when none
    CodeName, // tag = code column, text = name column, both stored
    Code,     // tag = code column stored; the text shows the view's name
    Shown,    // shown from the view only
};

// CodeName and Code entries need a tagColumn, because rowValues converts it without testing for
// null. The position in the table is the field index, and literal indexes such as 3, 13, 17, 21
// and 37 are used further down, so entries can't be moved or inserted freely.
struct FieldSpec {
    const char16_t *column; // the text's column of Gy_V_material
    const char16_t *tagColumn;
    Kind kind;
};

// Field index -> column. The record panel's 48 fields.
constexpr FieldSpec kFieldSpecs[MaterialPanelValues::kFields] = {
    {u"MNumber", nullptr, Kind::Text},            // 0
    {u"MName", nullptr, Kind::Text},              // 1
    {u"model", nullptr, Kind::Text},              // 2
    {u"primaryunitname", u"primaryunit", Kind::CodeName}, // 3
    {u"purunitname", u"purunit", Kind::CodeName}, // 4
    {u"PurInvCon1", nullptr, Kind::Number},       // 5
    {u"PurInvCon2", nullptr, Kind::Number},       // 6
    {u"saleunitname", u"saleunit", Kind::CodeName}, // 7
    {u"SaleInvCon1", nullptr, Kind::Number},      // 8
    {u"SaleInvCon2", nullptr, Kind::Number},      // 9
    {u"pursortname", u"pursortcode", Kind::Code}, // 10
    {u"invsortname", u"invsortcode", Kind::Code}, // 11
    {u"whname", u"whcode", Kind::Code},           // 12
    {u"cess", nullptr, Kind::Number},             // 13
    {u"caizhi", nullptr, Kind::Text},             // 14
    {u"sellaccname", nullptr, Kind::Shown},       // 15
    {u"selltaxaccname", nullptr, Kind::Shown},    // 16
    {u"planprice", nullptr, Kind::Number},        // 17
    {u"consultcost", nullptr, Kind::Number},      // 18
    {u"consultprice", nullptr, Kind::Number},     // 19
    {u"lowprice", nullptr, Kind::Number},         // 20
    {u"newincost", nullptr, Kind::Number},        // 21
    {u"newoutcost", nullptr, Kind::Number},       // 22
    {u"highprice", nullptr, Kind::Number},        // 23
    {u"HighStorage", nullptr, Kind::Number},      // 24
    {u"LowStorage", nullptr, Kind::Number},       // 25
    {u"safequan", nullptr, Kind::Number},         // 26
    {u"overpurstandard", nullptr, Kind::Number},  // 27
    {u"colligatestorage", nullptr, Kind::Shown},  // 28
    {u"NowStorage", nullptr, Kind::Shown},        // 29
    {u"AllocateStorage", nullptr, Kind::Shown},   // 30
    {u"usestorage", nullptr, Kind::Shown},        // 31
    {u"speakquan", nullptr, Kind::Shown},         // 32
    {u"waitaccpetquan", nullptr, Kind::Shown},    // 33
    {u"advcourse", nullptr, Kind::Number},        // 34
    {u"batch", nullptr, Kind::Number},            // 35
    {u"techwarcode", nullptr, Kind::Text},        // 36
    {u"checktype", nullptr, Kind::Number},        // 37
    {u"unitweight", nullptr, Kind::Number},       // 38
    {u"unitbulk", nullptr, Kind::Number},         // 39
    {u"barcode", nullptr, Kind::Text},            // 40
    {u"lowlevel", nullptr, Kind::Text},           // 41
    {u"partno", nullptr, Kind::Text},             // 42
    {u"drawingno", nullptr, Kind::Text},          // 43
    {u"puraccname", nullptr, Kind::Shown},        // 44
    {u"purtaxaccname", nullptr, Kind::Shown},     // 45
    {u"fengzhuang", nullptr, Kind::Text},         // 46
    {u"baozhuang", nullptr, Kind::Text},          // 47
};

// The order carries rules: boxes 0 to 5 are the attributes of which one must be set, 6 depends on
// 7, and 0 to 7 are locked while the material is in use.
constexpr const char16_t *kCheckColumns[MaterialPanelValues::kChecks] = {
    u"issale", u"ispurchase", u"isproduce", u"isuse", u"ischarge", u"issubmit",
    u"isbzqgl", u"ispcgl", u"isfew", u"ischeck", u"isbpbj", u"stopflag",
};

// rowValues writes these three by fixed position, so a change of order here has to be made there
// as well.
constexpr const char16_t *kListColumns[MaterialPanelValues::kLists] = {u"batchmeas", u"abcsort", u"propertyid"};

// Shared by the duplicate queries and by the handler for a unique key violation, so both ways of
// finding a duplicate read the same to the user.
const QString kCodeTaken = QStringLiteral("物料编码重复!");
const QString kTripleTaken = QStringLiteral("物料名称+规格型号+材质不能重复!");

// Reads from the result's current row. A column the result lacks gives an empty text instead of an
// error.
QString cell(const RecordSet &rs, const char16_t *column)
{
    const int c = rs.fieldIndex(column);
    return c < 0 ? QString() : rs.text(rs.position(), c).trimmed();
}

} // namespace

// An index outside the table is answered with false, so callers may pass any field number.
bool isShownOnlyMaterialField(int index)
{
    return index >= 0 && index < MaterialPanelValues::kFields && kFieldSpecs[index].kind == Kind::Shown;
}

// Fields 3 to 9 are the three units and their conversion rates, and 17 is planprice.
bool isLockedInUseField(int index)
{
    return (index >= 3 && index <= 9) || index == 17;
}

// Covers issale through ispcgl. The remaining boxes, isfew, ischeck, isbpbj and stopflag, can
// still be changed on a material in use.
bool isLockedInUseCheck(int box)
{
    return box >= 0 && box <= 7;
}

MaterialPanelValues MaterialPanelValues::forNew(const std::array<QString, kLists> &firstItems)
{
    MaterialPanelValues v;
    // The starting values come from the program, so checkPanel skips their content checks as long
    // as these flags stay set.
    v.checked.fill(true);
    // The purchase and sales conversion rates.
    for (int i : {5, 6, 8, 9})
        v.text[i] = QStringLiteral("1");
    v.text[13] = QStringLiteral("17");
    v.list = firstItems;
    return v;
}

// Shown-only fields are loaded as well, since the panel displays them; rowValues leaves them out
// again.
MaterialPanelValues MaterialPanelValues::fromView(const RecordSet &rs)
{
    MaterialPanelValues v;
    v.checked.fill(true);
    for (int i = 0; i < kFields; ++i) {
        v.text[i] = cell(rs, kFieldSpecs[i].column);
        if (kFieldSpecs[i].tagColumn)
            v.tag[i] = cell(rs, kFieldSpecs[i].tagColumn);
        // Fields without a tag column, and lookups with an empty code, have no row to hold on to
        // and stay false.
        v.kept[i] = !v.tag[i].isEmpty();
    }
    // The hasField test comes first so that a column missing from the result reads as an unticked
    // box.
    for (int b = 0; b < kChecks; ++b)
        v.check[b] = rs.hasField(kCheckColumns[b]) && rs.toBool(kCheckColumns[b]);
    for (int k = 0; k < kLists; ++k)
        v.list[k] = cell(rs, kListColumns[k]);
    return v;
}

// Works in two passes, so an empty required field anywhere in the layout is reported before any
// content check runs. The panel is changed in place, and rewrites made by fields that passed
// remain even when a later field is refused.
std::optional<MaterialRefusal> MaterialStore::checkPanel(MaterialPanelValues &v) const
{
    const QVector<FieldLayout> rows = layout_.fields();
    for (const FieldLayout &f : rows) {
        // The layout may hold more fields than the panel's arrays; a higher index would read past
        // their end.
        if (f.index >= MaterialPanelValues::kFields)
            continue;
        if (const auto message = requiredFieldMessage(f, v.text[f.index]))
            return MaterialRefusal{.message = *message, .field = f.index};
    }
    for (const FieldLayout &f : rows) {
        const int i = f.index;
        if (i >= MaterialPanelValues::kFields || !f.checksOnSave() || v.checked[i])
            continue;
        const FieldCheckOutcome out =
            checkFieldContent(conn_, f, v.text[i], QDate::currentDate(), std::nullopt,
                              v.kept[i] ? std::optional<QString>(v.tag[i]) : std::nullopt);
        // The field's checked flag is still false here, so the next save checks it again.
        if (!out.passed)
            return MaterialRefusal{.message = out.message, .field = i};
        // The separator keeps text and tag apart in the comparison: without it, text "AB" with tag
        // "C" would equal text "A" with tag "BC".
        const QString before = v.text[i] + u'\x1f' + v.tag[i];
        if (out.text)
            v.text[i] = *out.text;
        if (out.tag) {
            v.tag[i] = *out.tag;
            v.kept[i] = !v.tag[i].isEmpty();
        }
        v.checked[i] = true;
        // An empty field may pass its check but names no row, so there is nothing for save to
        // confirm again.
        v.confirmed[i] = f.check == ContentCheck::Exists && !v.text[i].trimmed().isEmpty();
        // A new primary unit is also the purchase and the sales unit.
        if (i == 3 && before != v.text[i] + u'\x1f' + v.tag[i]) {
            // Text, tag and kept go together, since kept vouches for the tag. The checked and
            // confirmed flags of 4 and 7 are left as they were; if still unchecked and later in
            // the layout, they are checked with the copied values.
            for (int to : {4, 7}) {
                v.text[to] = v.text[3];
                v.tag[to] = v.tag[3];
                v.kept[to] = v.kept[3];
            }
        }
    }
    bool attribute = false;
    for (int b = 0; b <= 5; ++b)
        attribute = attribute || v.check[b];
    if (!attribute)
        return MaterialRefusal{.message = QStringLiteral("请选择物料属性!"), .checkBox = 0, .firstPage = true};
    if (v.check[6] && !v.check[7])
        return MaterialRefusal{.message = QStringLiteral("进行保质期管理的物料必须进行批次管理!"), .checkBox = 7,
                               .firstPage = true};
    return std::nullopt;
}

// Builds the column map for both insert and update. An update omits MNumber, which serves as its
// key in save.
QVariantMap MaterialStore::rowValues(const MaterialPanelValues &v, bool isNew)
{
    QVariantMap row;
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        const FieldSpec &f = kFieldSpecs[i];
        const QString column = QString::fromUtf16(f.column);
        switch (f.kind) {
        case Kind::Text:
            if (i != 0 || isNew)
                row.insert(column, v.text[i].trimmed());
            break;
        case Kind::Number:
            // Text after the leading number is dropped, so "12abc" is written as 12. The entry for
            // checktype is replaced after the loop, because inserting an existing key into a
            // QVariantMap overwrites it: "2.7" ends up as 2.
            row.insert(column, leadingNumberText(v.text[i]));
            break;
        case Kind::CodeName:
            row.insert(column, v.text[i].trimmed());
            row.insert(QString::fromUtf16(f.tagColumn), v.tag[i].trimmed());
            break;
        // The name belongs to the class or warehouse row and is joined in by the view, so the code
        // alone is stored.
        case Kind::Code:
            // '' is written as NULL: no class, no default warehouse.
            row.insert(QString::fromUtf16(f.tagColumn), v.tag[i].trimmed());
            break;
        case Kind::Shown:
            break;
        }
    }
    // checktype is a whole number.
    row.insert(QStringLiteral("checktype"), leadingNumberText(v.text[37]).section(u'.', 0, 0));
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        row.insert(QString::fromUtf16(kCheckColumns[b]), v.check[b] ? 1 : 0);
    row.insert(QStringLiteral("batchmeas"), v.list[0].trimmed());
    row.insert(QStringLiteral("abcsort"), v.list[1].trimmed());
    // Just the first character of the list text is kept, so a text "1-abc" would be stored as "1".
    row.insert(QStringLiteral("propertyid"), v.list[2].trimmed().left(1));
    return row;
}

// Compares trimmed values, the same form rowValues stores. The code is looked up for a new
// material only, as an edited one would find itself.
std::optional<MaterialRefusal> MaterialStore::duplicateOf(const MaterialPanelValues &v, bool isNew)
{
    const QString code = v.text[0].trimmed();
    if (isNew && conn_.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ?"), {code}).recordCount())
        return MaterialRefusal{.message = kCodeTaken, .field = 0};
    QString sql = QStringLiteral("SELECT MNumber FROM gy_material WHERE MName = ? AND model = ? AND caizhi = ?");
    QVariantList args{v.text[1].trimmed(), v.text[2].trimmed(), v.text[14].trimmed()};
    if (!isNew) {
        // Without this an edit that leaves name, model and caizhi unchanged would be refused
        // because of its own row.
        sql += QStringLiteral(" AND MNumber <> ?");
        args << code;
    }
    if (conn_.query(sql, args).recordCount())
        return MaterialRefusal{.message = kTripleTaken, .field = 1};
    return std::nullopt;
}

// The panel checks must come before the duplicate queries, since they may rewrite the texts being
// compared.
std::optional<MaterialRefusal> MaterialStore::save(MaterialPanelValues &v, bool isNew)
{
    if (auto r = checkPanel(v))
        return r;
    if (auto r = duplicateOf(v, isNew))
        return r;
    const QString code = v.text[0].trimmed();
    // Gathers the lookups confirmed by checkPanel or on leaving a field. Passing the tag along
    // where it is kept ties the confirmation to that very row, not to another one with the same
    // name.
    KeptRows kept;
    for (const FieldLayout &f : layout_.fields())
        if (f.index < MaterialPanelValues::kFields && v.confirmed[f.index] && f.check == ContentCheck::Exists &&
            !v.text[f.index].trimmed().isEmpty())
            kept.fields << KeptFieldRow{f, v.text[f.index].trimmed(),
                                        v.kept[f.index] ? std::optional<QString>(v.tag[f.index]) : std::nullopt,
                                        std::nullopt};
    try {
        // Every refusal returned from inside this block leaves before the commit, so the write
        // does not take effect.
        Transaction t(conn_);
        // A failure that does not concern a header field gives -1, which sets no focus field.
        if (const BillOutcome o = confirmKeptRows(conn_, kept); !o)
            return MaterialRefusal{.message = o.message, .field = o.focus == BillOutcome::HeaderField ? o.field : -1};
        if (isNew) {
            conn_.insertRow(QStringLiteral("gy_material"), rowValues(v, true));
        } else {
            const RecordSet stored = lockStored(code);
            // The order of the tests matters: the stronger lock and the trial delete are reached
            // only when a locked value really differs. An empty result means the material is gone;
            // both comparisons are then skipped, as they read row 0.
            if (stored.recordCount() > 0 && changesLockedInUse(stored, v) && inUseUnderLock(code))
                return MaterialRefusal{.message = kMaterialInUseNotice, .firstPage = true, .inUse = true};
            const bool costTyped = stored.recordCount() > 0 && latestCostChanges(stored, v);
            conn_.updateRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code}}, rowValues(v, false));
            // A latest receipt cost typed here stands until an invoice sets
            // another: no invoice saved before set it, so none takes it back.
            if (costTyped)
                conn_.execute(QStringLiteral("DELETE FROM Cg_NewInCostSet WHERE MNumber = ?"), {code});
        }
        t.commit();
    } catch (const DbError &e) {
        // The transaction object is already destroyed when the handler runs, so the duplicate
        // queries below run outside the failed transaction. An error they raise goes to the
        // caller, not back into this handler.
        switch (e.kind()) {
        case DbError::Duplicate:
            // Another workstation stored the same code or triple since the
            // checks above: tell which, as the checks would have.
            if (auto r = duplicateOf(v, isNew))
                return r;
            // Reached when the other row can no longer be found. An edit does not write the code,
            // so for it only the triple can have collided.
            return MaterialRefusal{.message = isNew ? kCodeTaken : kTripleTaken, .field = isNew ? 0 : 1};
        case DbError::OutOfRange:
            return MaterialRefusal{.message = QStringLiteral("录入数据超出允许范围!")};
        case DbError::Conflict:
            return MaterialRefusal{.message = CodeTableText::RowGone,
                                   .icon = IconInformation};
        // These say nothing about the entered data, so the caller deals with them instead of the
        // panel showing a refusal.
        case DbError::ConnectionLost:
        case DbError::Busy:
            throw;
        default:
            return MaterialRefusal{.message = CodeTableText::SaveFailed};
        }
    }
    return std::nullopt;
}

// The row locked as the update locks it, before the invoices' settings of
// its cost are read or changed.
RecordSet MaterialStore::lockStored(const QString &code)
{
    // The select list has to cover each column behind a locked field or box, plus newincost,
    // because the comparisons look them up by name. Locking another field therefore means adding
    // its column here.
    return conn_.query(QStringLiteral("SELECT g.primaryunit, g.purunit, g.saleunit, g.PurInvCon1, g.PurInvCon2, "
                                      "g.SaleInvCon1, g.SaleInvCon2, g.planprice, g.issale, g.ispurchase, g.isproduce, "
                                      "g.isuse, g.ischarge, g.issubmit, g.isbzqgl, g.ispcgl, g.newincost "
                                      "FROM gy_material g WHERE g.MNumber = ?") +
                           conn_.dialect().forNoKeyUpdate(QStringLiteral("g")),
                       {code});
}

// The row then locked as a delete locks it: a document that names the
// material for the first time waits for this save (one under way is waited
// for), so that what the trial finds holds until the save ends.
bool MaterialStore::inUseUnderLock(const QString &code)
{
    // Run for its lock alone; the rows are not used. It has to happen inside the save's
    // transaction, and before the trial delete, for the answer to stay true until the write.
    conn_.query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ?") + conn_.dialect().forUpdate(),
                {code});
    return isInUse(code);
}

namespace {

// A stored figure and a panel's text as the column keeps them.
bool sameFigure(const Connection &conn, const RecordSet &stored, const char16_t *column, const QString &text)
{
    // Both sides are rounded to the column's scale, so formatting or digits the column can't hold
    // are no change: at scale 2, a stored 1.50 equals "1.5" and also "1.504". A column unknown to
    // the catalog is compared at 8 places.
    const TableDef *t = conn.catalog().table(u"gy_material");
    const ColumnDef *c = t ? t->column(QString::fromUtf16(column)) : nullptr;
    const int scale = c ? c->scale : 8;
    return stored.dec(0, stored.fieldIndex(column)).rounded(scale) ==
           Decimal::fromString(leadingNumberText(text)).rounded(scale);
}

} // namespace

// Expects the row from lockStored and goes by isLockedInUseField and isLockedInUseCheck, so the
// panel's locks and the save's refusal follow one definition.
bool MaterialStore::changesLockedInUse(const RecordSet &stored, const MaterialPanelValues &v) const
{
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        if (!isLockedInUseField(i))
            continue;
        const FieldSpec &f = kFieldSpecs[i];
        // A unit is its code: its name shows whatever the unit is called today.
        const bool same = f.kind == Kind::CodeName
            ? stored.text(0, stored.fieldIndex(f.tagColumn)).trimmed().compare(v.tag[i].trimmed(), Qt::CaseInsensitive) == 0
            : sameFigure(conn_, stored, f.column, v.text[i]);
        if (!same)
            return true;
    }
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        if (isLockedInUseCheck(b) && stored.toBool(0, stored.fieldIndex(kCheckColumns[b])) != v.check[b])
            return true;
    return false;
}

// Must be asked with the row read before the update, or the typed cost would be compared with
// itself.
bool MaterialStore::latestCostChanges(const RecordSet &stored, const MaterialPanelValues &v) const
{
    return !sameFigure(conn_, stored, u"newincost", v.text[21]);
}

// Makes no in-use test of its own beforehand: the database refuses the delete, and that error is
// turned into the message. This leaves no gap between test and delete in which a document could
// start to use the material.
std::optional<MaterialRefusal> MaterialStore::remove(const QString &code)
{
    try {
        Transaction t(conn_);
        conn_.execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), {code.trimmed()});
        t.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::InUse)
            return MaterialRefusal{.message = QStringLiteral("此物料已经被使用,不能删除!")};
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return MaterialRefusal{.message = QStringLiteral("出现未知情况,此物料不能被删除!")};
    }
    return std::nullopt;
}

// Trims the code as remove and viewRow do, so the three address the same row.
bool MaterialStore::isInUse(const QString &code)
{
    return deleteRefusedAsInUse(conn_, QStringLiteral("gy_material"), QStringLiteral("MNumber"), code.trimmed());
}

// Takes all columns of the view, because fromView looks them up by name and would show a missing
// one as blank.
RecordSet MaterialStore::viewRow(const QString &code)
{
    return conn_.query(QStringLiteral("SELECT * FROM Gy_V_material WHERE MNumber = ?"), {code.trimmed()});
}

} // namespace ly
