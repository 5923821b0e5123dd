#include "warehouse/no-source/NoSourceList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QFrame>
#include <QTabWidget>

namespace ly {

namespace {

const QString kProductInForm = QStringLiteral("KF_FrmProductIn");
const QString kOtherInForm = QStringLiteral("KF_FrmOtherIn");
const QString kOtherOutForm = QStringLiteral("KF_FrmOtherOut");

// The finished-goods receipt is looked for by its department and production
// date; the others by the business type and number they store.
bool byProduction(const NoSourceDocumentKind &k) { return k.fields.produceDate >= 0; }

QString fifthColumn(const NoSourceDocumentKind &k)
{
    return byProduction(k) ? QStringLiteral("DeptCode") : QStringLiteral("OperType");
}
QString sixthColumn(const NoSourceDocumentKind &k)
{
    return byProduction(k) ? QStringLiteral("ProduceDate") : QStringLiteral("OperbillNum");
}

// The warehouse documents' dialog holds a source and a partner field where
// these documents have their fifth and sixth; the design replaces the two.
WarehouseListNames names(const NoSourceDocumentKind &k, const QString &form)
{
    return {
        .document = k.caption,
        .form = form,
        .gridCode = k.listGridCode,
        .view = k.view,
        .rightCode = k.rightEdit,
        .dateLabel = k.flow == StockFlow::Receipt ? QStringLiteral("入库日期:") : QStringLiteral("出库日期:"),
        .sourceColumn = fifthColumn(k),
        .sourceNumberColumn = {},
        .sourceLabel = {},
        .partnerColumn = sixthColumn(k),
        .partnerNameColumn = {},
        .partnerLabel = {},
        .amountColumn = k.moneyColumn,
        .quantityColumn = k.quantityColumn,
        .materialLookupButton = true,
    };
}

} // namespace

QueryDialogDesign NoSourceQuery::queryDesign(const NoSourceDocumentKind &k, const QString &form)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d = warehouseQueryDesign(names(k, form));
    d.caption = k.queryCaption;
    d.fieldGroup = k.queryGroup;
    const auto col = [](const QString &c) { return QStringLiteral("a.") + c; };
    for (QueryFieldDesign &f : d.fields) {
        switch (f.index) {
        case Warehouse:
            f.compare = C::None; // by its code alone (addConditionTerms)
            break;
        case Dept: // or OperType
            f.label = byProduction(k) ? QStringLiteral("部门:") : QStringLiteral("业务类型:");
            f.column = col(fifthColumn(k));
            f.compare = byProduction(k) ? C::None : C::Equal;
            f.source = QueryValueSource::Text;
            f.kind = K::Text;
            break;
        case ProduceDate: // or OperBillNum
            f.label = byProduction(k) ? QStringLiteral("生产日期:") : QStringLiteral("业务单号:");
            f.column = col(sixthColumn(k));
            f.compare = C::Equal;
            f.source = QueryValueSource::Text;
            f.kind = byProduction(k) ? K::Date : K::Text;
            break;
        default:
            break;
        }
    }
    return d;
}

NoSourceQuery::NoSourceQuery(const NoSourceDocumentKind &kind, const QString &form, QWidget *parent)
    : QueryDialog(queryDesign(kind, form), parent), kind_(kind)
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, {{QStringLiteral("基本条件"), DateFrom, Material},
                                              {QStringLiteral("辅助条件"), AmountFrom, Area}});
    clearAreaOnWarehouseChange(*this, Warehouse, Area);
}

void NoSourceQuery::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, true);
}

void NoSourceQuery::addConditionTerms(QueryConditionBuilder &b)
{
    addWarehouseTerm(*this, b, Warehouse, QStringLiteral("a.WhCode"), true);
    if (byProduction(kind_))
        if (const QString dept = tag(Dept); !text(Dept).isEmpty() && !dept.isEmpty())
            b.add(QStringLiteral("a.DeptCode"), QueryCompare::Equal, dept);
}

ListWindowDesign NoSourceList::listDesign(const NoSourceDocumentKind &k, const QString &form)
{
    using L = ListCell;
    ListWindowDesign d = warehouseListDesign(names(k, form));
    d.caption = k.listTitle;
    d.printTitle = k.listTitle;
    d.canDelete = true;
    d.messages = {
        .vanished = k.vanishedMessage,
        .refresh = k.refreshQuestion,
        .confirmDelete = k.deleteQuestion,
        .deleteFailed = k.listDeleteFailed,
    };
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("WhName")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("DeptName")},
    };
    // The business type and number take the production date's place, and
    // every later key moves up by one.
    if (byProduction(k))
        d.columns << ListColumn{QStringLiteral("005"), QStringLiteral("ProduceDate"), L::Date};
    else
        d.columns << ListColumn{QStringLiteral("005"), QStringLiteral("OperType")}
                  << ListColumn{QStringLiteral("006"), QStringLiteral("OperbillNum")};
    const QVector<ListColumn> rest = {
        {{}, QStringLiteral("MNumber")},
        {{}, QStringLiteral("MName")},
        {{}, QStringLiteral("Model")},
        {{}, QStringLiteral("BatchNum")},
        {{}, QStringLiteral("MAreaName")},
        {{}, k.quantityColumn, L::NonZero},
        {{}, QStringLiteral("Price"), L::NonZero},
        {{}, k.moneyColumn, L::NonZero},
        {{}, QStringLiteral("Maker")},
        {{}, QStringLiteral("KFChecker")},
        {{}, QStringLiteral("ChalkitupMan")},
    };
    for (ListColumn c : rest) {
        c.code = QStringLiteral("%1").arg(d.columns.size() + 1, 3, 10, QLatin1Char('0'));
        d.columns << c;
    }
    // Read for the colour of red documents, shown in no column.
    d.columns << ListColumn{QString(), QStringLiteral("RedBlueFlag")};
    return d;
}

NoSourceList::NoSourceList(const NoSourceDocumentKind &kind, const QString &form, QWidget *parent)
    : WarehouseDocumentList(listDesign(kind, form), parent), kind_(kind)
{
}

// The early check, for its message: the store reads the stored state (the
// operation type included, never a cell of the grid) and checks it all again
// under its locks when it deletes.
std::optional<QString> NoSourceList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = NoSourceStore(conn, sessionWarehouseContext(), kind_).editable(id);
    if (o)
        return std::nullopt;
    return o.message;
}

ListDeleteOutcome NoSourceList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = NoSourceStore(conn, sessionWarehouseContext(), kind_).remove(id);
    if (o)
        return {};
    // Deleted by someone else meanwhile: its rows leave the list, nothing is said.
    if (o.refusal == BillOutcome::Refusal::Gone)
        return {ListDeleteOutcome::Gone, {}, IconInformation};
    if (o.refusal == BillOutcome::Refusal::Failed)
        return {ListDeleteOutcome::Refused, kind_.listDeleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

KF_FrmProductInQuery::KF_FrmProductInQuery(QWidget *parent) : NoSourceQuery(productInKind(), kProductInForm, parent) {}
KF_FrmProductInList::KF_FrmProductInList(QWidget *parent) : NoSourceList(productInKind(), kProductInForm, parent) {}
KF_FrmOtherInQuery::KF_FrmOtherInQuery(QWidget *parent) : NoSourceQuery(otherInKind(), kOtherInForm, parent) {}
KF_FrmOtherInList::KF_FrmOtherInList(QWidget *parent) : NoSourceList(otherInKind(), kOtherInForm, parent) {}
KF_FrmOtherOutQuery::KF_FrmOtherOutQuery(QWidget *parent) : NoSourceQuery(otherOutKind(), kOtherOutForm, parent) {}
KF_FrmOtherOutList::KF_FrmOtherOutList(QWidget *parent) : NoSourceList(otherOutKind(), kOtherOutForm, parent) {}

void registerNoSourceListWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmProductInListKind, [] { return new KF_FrmProductInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmProductInQueryKind, [] { return new KF_FrmProductInQuery; });
    registry.registerKind(KF_FrmOtherInListKind, [] { return new KF_FrmOtherInList; }, Placement::Workspace);
    registry.registerKind(KF_FrmOtherInQueryKind, [] { return new KF_FrmOtherInQuery; });
    registry.registerKind(KF_FrmOtherOutListKind, [] { return new KF_FrmOtherOutList; }, Placement::Workspace);
    registry.registerKind(KF_FrmOtherOutQueryKind, [] { return new KF_FrmOtherOutQuery; });
}

} // namespace ly
