/*
 * Builds the query dialogs of the stock alerts (safety stock, stock limits, shelf life,
 * slow-moving stock and stock age) and turns what the operator entered into the condition structs
 * the alerts read. Small helpers assemble each dialog's design, which passes through
 * StockAlertQuery to the QueryDialog base. StockAlertQuery::applyPresets then wires the lookups
 * and puts the combos on their first entry. Fields and combos are read back by index, so the
 * indexes in a design and those used in conditions() have to stay in step. The slow-moving and
 * stock-age dialogs also replace checkRanges() to insist on their dates.
 */
#include "warehouse/stock/StockAlertDialogs.h"
#include "core/FieldChecks.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>

namespace ly {

namespace {

// `index` is the number the field is later read by through text(), codeOf() and LrText; `label` is
// taken as UTF-8. The three flags are positional, so a call that needs only `keepOnClear` still
// has to spell out the two before it.
QueryFieldDesign alertField(int index, const char *label, bool button = true, bool besidePrevious = false,
                       bool keepOnClear = false)
{
    QueryFieldDesign f;
    f.index = index;
    f.label = QString::fromUtf8(label);
    f.lookupButtonInDesign = button;
    f.besidePrevious = besidePrevious;
    f.keepOnClear = keepOnClear;
    return f;
}

// `name` and `group` are read as Latin-1 and only `caption` as UTF-8, so Chinese text may go into
// the caption alone.
QueryDialogDesign alertDesign(const char *name, const char *group, const char *caption, QVector<QueryFieldDesign> fields)
{
    QueryDialogDesign d = queryDialogDesign(QString::fromLatin1(name), QString::fromUtf8(caption), 30);
    d.fieldGroup = QString::fromLatin1(group);
    d.fields = std::move(fields);
    d.limitOperatorWithoutRow = false;
    return d;
}

// The fields stay plain texts: every alert reads them itself through its
// conditions(), and a date as the calendar wrote it (dates compare as texts).
QueryRange alertRange(int from, int to, const char *label, bool lookupButtons, const char *message = "")
{
    return {.from = from, .to = to, .label = QString::fromUtf8(label), .lookupButtons = lookupButtons,
            .message = QString::fromUtf8(message)};
}

// Works on its own copy of the list, so the fields passed in keep their flags and only the
// returned ones survive a clear.
QVector<QueryFieldDesign> keptOnClear(QVector<QueryFieldDesign> fields)
{
    for (QueryFieldDesign &f : fields)
        f.keepOnClear = true;
    return fields;
}

// The warehouse (where the alert has one), material class and material
// fields; the material's caption is its name's.
QVector<QueryFieldDesign> stockCodeFields(int warehouse, int materialClass, int material)
{
    // A negative `warehouse` leaves that field out, as the slow-moving dialog does with -1; the
    // other two are added whatever their index.
    QVector<QueryFieldDesign> fields;
    if (warehouse >= 0)
        fields << QueryStockFields{.warehouse = warehouse}.warehouseField();
    fields << alertField(materialClass, "物料分类:") << alertField(material, "物料名称:");
    return fields;
}

// The dialogs built from this read their fields by Warehouse, MaterialClass and Material, which
// therefore have to be 0, 1 and 2.
QVector<QueryFieldDesign> warehouseClassMaterial() { return stockCodeFields(0, 1, 2); }

// Text that cannot be read as a date gives a null QDate rather than an error, so callers that need
// a date check for it first.
QDate dateOf(const QString &text)
{
    return readTypedDate(text).value_or(QDate());
}

Decimal numberOf(const QString &text)
{
    return Decimal::fromString(text.trimmed());
}

} // namespace

// `contextField` is the index of the field whose lookup is filtered by the operator; the other
// lookups are filtered by that field's tag.
StockAlertQuery::StockAlertQuery(QueryDialogDesign design, int contextField, QWidget *parent)
    : QueryDialog(std::move(design), parent), contextField_(contextField)
{
}

// The base runs first, and the lookup handlers and combo positions are set on top of what it did.
// A subclass with presets of its own calls this before setting them.
void StockAlertQuery::applyPresets()
{
    QueryDialog::applyPresets();
    for (EntryField *f : std::as_const(LrText)) {
        if (!f || f->fieldLayout().lookupKind == LookupKind::Calendar)
            continue; // the calendar takes no restriction
        const bool context = f->fieldIndex() == contextField_;
        // `context` is fixed when the handler is set, but the connection, the operator and the
        // context field's tag are read each time the lookup opens. A warehouse picked later
        // therefore narrows the next material lookup without wiring the handler again.
        f->setLookupHandler([this, context](EntryField &e) {
            Connection &conn = Session::current().DataConnect();
            FieldLookupOptions options;
            options.oneUseQuery = context ? GetHelpFilter(conn, e.fieldLayout().helpCode, QStringLiteral("czybm"),
                                                          Session::current().ctx.Str_OperatorCode)
                                          : GetHelpFilter(conn, e.fieldLayout().helpCode, QStringLiteral("whcode"),
                                                          tag(contextField_));
            e.openLookup(options);
        });
    }
    // The warehouse typed by hand is taken among the operator's, as its
    // lookup offers them.
    if (EntryField *f = LrText.value(contextField_);
        f && warehouseHelpCodes().contains(f->fieldLayout().helpCode, Qt::CaseInsensitive))
        limitToOperatorWarehouses(*f);
    // Combos without items are skipped, as they have no entry 0 to select.
    for (QComboBox *c : std::as_const(Lrcomb))
        if (c->count() > 0)
            c->setCurrentIndex(0);
}

// --- safety, over-stock, minimum -------------------------------------------------------

KF_AlertSafeQuery::KF_AlertSafeQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              // The design is built in a lambda called on the spot, because the base constructor
              // needs it complete before this object's own part exists; it must not use `this`.
              QueryDialogDesign d =
                  alertDesign("KF_AlertSafeQuery", "Kf_alertsafe", "安全库存预警查询条件", warehouseClassMaterial());
              // Read by its item text (conditions()); 全部 at load and after 全清.
              d.combos = {{.label = QStringLiteral("查询类型:"),
                           .items = {QStringLiteral("全部"), QStringLiteral("结存数量=安全库存量"),
                                     QStringLiteral("结存数量>安全库存量"), QStringLiteral("结存数量<安全库存量")},
                           .indexAtLoad = 0}};
              return d;
          }(),
          Warehouse, parent)
{
}

SafeAlertConditions KF_AlertSafeQuery::conditions()
{
    SafeAlertConditions c;
    readStockCodes(c, Warehouse, MaterialClass, Material);
    // The comparison is found from the item's text, so rewording a combo item means changing
    // safeComparisonOf with it.
    c.comparison = safeComparisonOf(comboText(0));
    return c;
}

KF_AlertLimitQuery::KF_AlertLimitQuery(const QString &name, const QString &caption, QWidget *parent)
    : StockAlertQuery(
          [&] {
              // Name and caption arrive as QString while alertDesign takes character literals, so
              // they are set on the finished design.
              QueryDialogDesign d = alertDesign("", "Kf_alertsafe", "", warehouseClassMaterial());
              d.name = name;
              d.caption = caption;
              return d;
          }(),
          Warehouse, parent)
{
}

LimitAlertConditions KF_AlertLimitQuery::conditions()
{
    LimitAlertConditions c;
    readStockCodes(c, Warehouse, MaterialClass, Material);
    return c;
}

// --- shelf life ----------------------------------------------------------------------------

KF_AlertTimeQuery::KF_AlertTimeQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              const QueryRange expiry = alertRange(ExpiryFrom, ExpiryTo, "失效日期:", true, "日期范围应由小到大!");
              QueryDialogDesign d = alertDesign(
                  "KF_AlertTimeQuery", "Kf_alerttime", "保质期预警查询条件",
                  queryFields(expiry, stockCodeFields(Warehouse, MaterialClass, Material), alertField(Batch, "批号:", false)));
              // The same range supplies both the two fields and this check, which keeps their
              // indexes in agreement.
              d.ranges = {expiry.check()};
              return d;
          }(),
          Warehouse, parent)
{
}


ShelfLifeConditions KF_AlertTimeQuery::conditions()
{
    ShelfLifeConditions c;
    // An end left empty is not assigned and keeps the struct's default; only entered text goes
    // through dateOf.
    if (!text(ExpiryFrom).isEmpty())
        c.expiryFrom = dateOf(text(ExpiryFrom));
    if (!text(ExpiryTo).isEmpty())
        c.expiryTo = dateOf(text(ExpiryTo));
    readStockCodes(c, Warehouse, MaterialClass, Material);
    c.batch = text(Batch);
    return c;
}

// --- slow-moving stock ------------------------------------------------------------------------

KF_AlertDzjyQuery::KF_AlertDzjyQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              // Its own checkRanges keeps the dates and the turnover in order.
              QueryDialogDesign d = alertDesign(
                  "KF_AlertDzjyQuery", "Kf_alertdzjy", "呆滞积压分析查询条件",
                  queryFields(keptOnClear(alertRange(DateFrom, DateTo, "日期:", true).fields()),
                              stockCodeFields(-1, MaterialClass, Material),
                              alertRange(TurnoverFrom, TurnoverTo, "周转率:", false)));
              // The order matters: combo 0 is the basis read by safetyBasis() and
              // procedureArguments(), combo 1 the state read by conditions().
              d.combos = {{.label = QStringLiteral("超储判断:"),
                           .items = {QStringLiteral("最高储备量"), QStringLiteral("安全库存量")},
                           .keepOnClear = true},
                          {.label = QStringLiteral("查询类型:"),
                           .items = {QStringLiteral("全部"), QStringLiteral("呆滞"), QStringLiteral("积压")},
                           .keepOnClear = true}};
              return d;
          }(),
          DateFrom, parent)
{
}

// Sets the date range to the month ending on the business date: 2024-03-31 gives 2024-02-29 to
// 2024-03-31. Without a valid business date the fields stay as the base left them.
void KF_AlertDzjyQuery::applyPresets()
{
    StockAlertQuery::applyPresets();
    const QDate business = Session::current().ctx.Dat_BusinessDate;
    if (!business.isValid())
        return;
    LrText.at(DateTo)->setValue(business.toString(QStringLiteral("yyyy-MM-dd")));
    // QDate keeps the day of the month, or takes the month's last day.
    LrText.at(DateFrom)->setValue(business.addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")));
}

bool KF_AlertDzjyQuery::checkRanges()
{
    // Returns false itself, so each check can show its message, move the focus and refuse in one
    // statement.
    const auto refuse = [this](const char *message, int focus) {
        ShowMsg(QString::fromUtf8(message), MsgOk, IconInformation);
        LrText.at(focus)->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // Compared as numbers, so 9 to 10 passes although "10" sorts before "9" as text. An empty
    // upper end is not checked.
    if (!text(TurnoverTo).isEmpty() && numberOf(text(TurnoverTo)) < numberOf(text(TurnoverFrom)))
        return refuse("周转率范围应由小到大!", TurnoverFrom);
    if (text(DateFrom).isEmpty())
        return refuse("起始日期不能为空!", DateFrom);
    if (text(DateTo).isEmpty())
        return refuse("终止日期不能为空!", DateTo);
    // Compares texts, which follows the calendar for dates written as yyyy-MM-dd with leading
    // zeros, the form applyPresets() writes. Equal dates pass.
    if (LrText.at(DateFrom)->text() > LrText.at(DateTo)->text())
        return refuse("日期范围应由小到大!", DateFrom);
    return true;
}

bool KF_AlertDzjyQuery::safetyBasis() const
{
    // Entry 1 is 安全库存量; entry 0, or a missing combo, gives false.
    return Lrcomb.value(0) && Lrcomb.value(0)->currentIndex() == 1;
}

QVariantList KF_AlertDzjyQuery::procedureArguments()
{
    // The arguments go by position, so their order is part of the contract with the procedure. The
    // upper turnover and the state are not among them; conditions() carries those.
    return {codeOf(Material),
            dateOf(text(DateFrom)),
            dateOf(text(DateTo)),
            codeOf(MaterialClass),
            QVariant::fromValue(numberOf(text(TurnoverFrom))),
            comboText(0)};
}

SlowMovingConditions KF_AlertDzjyQuery::conditions()
{
    SlowMovingConditions c;
    c.material = codeOf(Material);
    c.turnoverFrom = numberOf(text(TurnoverFrom));
    c.turnoverTo = numberOf(text(TurnoverTo));
    c.state = comboText(1);
    return c;
}

// --- stock age --------------------------------------------------------------------------------------

KF_AlertWareageQuery::KF_AlertWareageQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              QueryDialogDesign d = alertDesign("KF_AlertWareageQuery", "kf_alertwareage", "库龄分析查询条件",
                                                queryFields(alertField(AnalysisDate, "当前日期:", true, false, true),
                                                            stockCodeFields(Warehouse, MaterialClass, Material),
                                                            alertField(Batch, "批号:", false)));
              // Position 0 in the list is the analysis date, because queryFields is given it
              // first; putting another field ahead of it would move the preset.
              d.fields[0].preset = QueryPreset::BusinessDate;
              return d;
          }(),
          Warehouse, parent)
{
}

bool KF_AlertWareageQuery::checkRanges()
{
    if (text(AnalysisDate).isEmpty()) {
        ShowMsg(QStringLiteral("失效日期不能为空!"), MsgOk, IconInformation);
        LrText.at(AnalysisDate)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// The analysis date is not part of these conditions; callers fetch it separately through
// analysisDate().
StockAgeConditions KF_AlertWareageQuery::conditions()
{
    StockAgeConditions c;
    readStockCodes(c, Warehouse, MaterialClass, Material);
    c.batch = text(Batch);
    return c;
}

QDate KF_AlertWareageQuery::analysisDate()
{
    return dateOf(text(AnalysisDate));
}

void registerStockAlertDialogs(WindowRegistry &registry)
{
    // Each factory creates its dialog without a parent and hands over the bare pointer, so
    // ownership passes to whoever asked for it.
    registry.registerKind(KF_AlertSafeQueryKind, [] { return new KF_AlertSafeQuery; });
    registry.registerKind(KF_AlertExceedQueryKind, [] { return new KF_AlertExceedQuery; });
    registry.registerKind(KF_AlertMinQueryKind, [] { return new KF_AlertMinQuery; });
    registry.registerKind(KF_AlertTimeQueryKind, [] { return new KF_AlertTimeQuery; });
    registry.registerKind(KF_AlertDzjyQueryKind, [] { return new KF_AlertDzjyQuery; });
    registry.registerKind(KF_AlertWareageQueryKind, [] { return new KF_AlertWareageQuery; });
}

} // namespace ly
