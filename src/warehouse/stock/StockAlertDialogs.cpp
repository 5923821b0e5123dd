#include "warehouse/stock/StockAlertDialogs.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>

namespace ly {

namespace {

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

QueryDialogDesign alertDesign(const char *name, const char *group, const char *caption, QVector<QueryFieldDesign> fields)
{
    QueryDialogDesign d;
    d.name = QString::fromLatin1(name);
    d.fieldGroup = QString::fromLatin1(group);
    d.caption = QString::fromUtf8(caption);
    d.enterLimit = 30;
    d.fields = std::move(fields);
    d.limitOperatorWithoutRow = false;
    return d;
}

QVector<QueryFieldDesign> warehouseClassMaterial()
{
    return {alertField(0, "仓库:"), alertField(1, "物料分类:"), alertField(2, "物料名称:")};
}

QDate dateOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

Decimal numberOf(const QString &text)
{
    return Decimal::fromString(text.trimmed());
}

} // namespace

StockAlertQuery::StockAlertQuery(QueryDialogDesign design, int contextField, QWidget *parent)
    : QueryDialog(std::move(design), parent), contextField_(contextField)
{
}

void StockAlertQuery::applyPresets()
{
    QueryDialog::applyPresets();
    for (EntryField *f : std::as_const(LrText)) {
        if (!f || f->fieldLayout().lookupKind == LookupKind::Calendar)
            continue; // the calendar takes no restriction
        const bool context = f->fieldIndex() == contextField_;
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
    for (QComboBox *c : std::as_const(Lrcomb))
        if (c->count() > 0)
            c->setCurrentIndex(0);
}

// --- safety, over-stock, minimum -------------------------------------------------------

KF_AlertSafeQuery::KF_AlertSafeQuery(QWidget *parent)
    : StockAlertQuery(alertDesign("KF_AlertSafeQuery", "Kf_alertsafe", "安全库存预警查询条件", warehouseClassMaterial()),
                      Warehouse, parent)
{
}

SafeAlertConditions KF_AlertSafeQuery::conditions()
{
    SafeAlertConditions c;
    if (!text(Warehouse).isEmpty())
        c.whCode = tag(Warehouse);
    if (!text(MaterialClass).isEmpty())
        c.classCode = tag(MaterialClass);
    if (!text(Material).isEmpty())
        c.material = tag(Material);
    c.comparison = safeComparisonOf(comboText(0));
    return c;
}

KF_AlertLimitQuery::KF_AlertLimitQuery(const QString &name, const QString &caption, QWidget *parent)
    : StockAlertQuery(
          [&] {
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
    if (!text(Warehouse).isEmpty())
        c.whCode = tag(Warehouse);
    if (!text(MaterialClass).isEmpty())
        c.classCode = tag(MaterialClass);
    if (!text(Material).isEmpty())
        c.material = tag(Material);
    return c;
}

// --- shelf life ----------------------------------------------------------------------------

KF_AlertTimeQuery::KF_AlertTimeQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              QueryDialogDesign d = alertDesign("KF_AlertTimeQuery", "Kf_alerttime", "保质期预警查询条件",
                                           {alertField(ExpiryFrom, "失效日期:"), alertField(ExpiryTo, "-", true, true),
                                            alertField(Warehouse, "仓库:"), alertField(MaterialClass, "物料分类:"),
                                            alertField(Material, "物料名称:"), alertField(Batch, "批号:", false)});
              d.ranges = {{.from = ExpiryFrom, .to = ExpiryTo, .kind = QueryValueKind::Date,
                           .message = QStringLiteral("日期范围应由小到大!")}};
              return d;
          }(),
          Warehouse, parent)
{
}

void KF_AlertTimeQuery::applyPresets()
{
    StockAlertQuery::applyPresets();
    limitToOperatorWarehouses(*LrText.at(Warehouse));
}

ShelfLifeConditions KF_AlertTimeQuery::conditions()
{
    ShelfLifeConditions c;
    if (!text(ExpiryFrom).isEmpty())
        c.expiryFrom = dateOf(text(ExpiryFrom));
    if (!text(ExpiryTo).isEmpty())
        c.expiryTo = dateOf(text(ExpiryTo));
    if (!text(Warehouse).isEmpty())
        c.whCode = tag(Warehouse);
    c.operatorCode = Session::current().ctx.Str_OperatorCode;
    if (!text(MaterialClass).isEmpty())
        c.classCode = tag(MaterialClass);
    if (!text(Material).isEmpty())
        c.material = tag(Material);
    c.batch = text(Batch);
    return c;
}

// --- slow-moving stock ------------------------------------------------------------------------

KF_AlertDzjyQuery::KF_AlertDzjyQuery(QWidget *parent)
    : StockAlertQuery(
          [] {
              QueryDialogDesign d = alertDesign("KF_AlertDzjyQuery", "Kf_alertdzjy", "呆滞积压分析查询条件",
                                           {alertField(DateFrom, "日期:", true, false, true),
                                            alertField(DateTo, "-", true, true, true), alertField(MaterialClass, "物料分类:"),
                                            alertField(Material, "物料名称:"), alertField(TurnoverFrom, "周转率:", false),
                                            alertField(TurnoverTo, "-", false, true)});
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
    const auto refuse = [this](const char *message, int focus) {
        ShowMsg(QString::fromUtf8(message), MsgOk, IconInformation);
        LrText.at(focus)->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (!text(TurnoverTo).isEmpty() && numberOf(text(TurnoverTo)) < numberOf(text(TurnoverFrom)))
        return refuse("周转率范围应由小到大!", TurnoverFrom);
    if (text(DateFrom).isEmpty())
        return refuse("起始日期不能为空!", DateFrom);
    if (text(DateTo).isEmpty())
        return refuse("终止日期不能为空!", DateTo);
    if (LrText.at(DateFrom)->text() > LrText.at(DateTo)->text())
        return refuse("日期范围应由小到大!", DateFrom);
    return true;
}

bool KF_AlertDzjyQuery::safetyBasis() const
{
    return Lrcomb.value(0) && Lrcomb.value(0)->currentIndex() == 1;
}

QVariantList KF_AlertDzjyQuery::procedureArguments()
{
    return {text(Material).isEmpty() ? QString() : tag(Material),
            dateOf(text(DateFrom)),
            dateOf(text(DateTo)),
            text(MaterialClass).isEmpty() ? QString() : tag(MaterialClass),
            QVariant::fromValue(numberOf(text(TurnoverFrom))),
            comboText(0)};
}

SlowMovingConditions KF_AlertDzjyQuery::conditions()
{
    SlowMovingConditions c;
    if (!text(Material).isEmpty())
        c.material = tag(Material);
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
                                           {alertField(AnalysisDate, "当前日期:", true, false, true),
                                            alertField(Warehouse, "仓库:"), alertField(MaterialClass, "物料分类:"),
                                            alertField(Material, "物料名称:"), alertField(Batch, "批号:", false)});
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

StockAgeConditions KF_AlertWareageQuery::conditions()
{
    StockAgeConditions c;
    if (!text(Warehouse).isEmpty())
        c.whCode = tag(Warehouse);
    if (!text(MaterialClass).isEmpty())
        c.classCode = tag(MaterialClass);
    if (!text(Material).isEmpty())
        c.material = tag(Material);
    c.batch = text(Batch);
    return c;
}

QDate KF_AlertWareageQuery::analysisDate()
{
    return dateOf(text(AnalysisDate));
}

void registerStockAlertDialogs(WindowRegistry &registry)
{
    registry.registerKind(KF_AlertSafeQueryKind, [] { return new KF_AlertSafeQuery; });
    registry.registerKind(KF_AlertExceedQueryKind, [] { return new KF_AlertExceedQuery; });
    registry.registerKind(KF_AlertMinQueryKind, [] { return new KF_AlertMinQuery; });
    registry.registerKind(KF_AlertTimeQueryKind, [] { return new KF_AlertTimeQuery; });
    registry.registerKind(KF_AlertDzjyQueryKind, [] { return new KF_AlertDzjyQuery; });
    registry.registerKind(KF_AlertWareageQueryKind, [] { return new KF_AlertWareageQuery; });
}

} // namespace ly
