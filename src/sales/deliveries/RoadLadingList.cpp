/*
 * Sets up the road lading list and its query dialog as designs handed to the shared list and query
 * templates. The designs come from static functions because the constructors pass them to their
 * base classes. The one step coded here is deletion, which goes through RoadLadingStore and turns
 * its result into an outcome with a message and an icon for the list.
 */
#include "sales/deliveries/RoadLadingList.h"

#include "core/DocumentFailure.h"
#include "core/Session.h"
#include "sales/deliveries/RoadLading.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Tr_Roadlad_list::listDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Tr_Roadlad_list"), QStringLiteral("汽运提货单列表"));
    d.gridCode = d.reportCode = QStringLiteral("Tr_roadlad_list");
    d.rightCode = kRoadLadingEditRight;
    // Both strings repeat the names of window kinds, Tr_Roadlad_listQueryKind and
    // Tr_RoadLadingKind; a kind renamed there has to be renamed here too.
    d.queryKind = QStringLiteral("Tr_Roadlad_listQuery");
    d.documentKind = QStringLiteral("Tr_RoadLading");
    d.source = QStringLiteral("tr_v_roadlading");
    // Ladings of one day follow each other by number.
    d.order = QStringLiteral("a.sendDate, a.roadladingnum");
    d.mainTable = QStringLiteral("Tr_roadlading");
    d.idField = QStringLiteral("roadladingId");
    d.columns = numberedListColumns({{"sendDate", L::Date}, {"roadladingnum"}, {"sourceName"}, {"mName"}, {"model"},
                                     {"quantity"}, {"TranCompanyName"}, {"Trucksign"}, {"driver"},
                                     {"returndate", L::Date}, {"remark"}, {"Maker"}, {"Checker"}});
    d.messages = billListMessages(QStringLiteral("提货单"));
    // Has to come after billListMessages(), whose whole set would otherwise replace this text.
    d.messages.deleteFailed = QStringLiteral("删除单据过程中出现未知错误,程序自动恢复删除前状态!");
    return d;
}

Tr_Roadlad_list::Tr_Roadlad_list(QWidget *parent) : ListWindow(listDesign(), parent) {}

// The store decides by the row as it is now, not as the list shows it, so a lading audited or
// deleted by another user since the list was read is told apart here.
ListDeleteOutcome Tr_Roadlad_list::deleteRecord(Connection &conn, qint64 id)
{
    const ListMessages &m = design().messages;
    try {
        switch (RoadLadingStore(conn, {Session::current().ctx.Str_OperatorName, Session::current().params.Int_QuantityDecimals})
                    .remove(id)) {
        case RoadLadingRemoval::Deleted:
            return {};
        case RoadLadingRemoval::Gone:
            return {ListDeleteOutcome::Gone, m.vanished, IconInformation};
        case RoadLadingRemoval::Audited:
            return {ListDeleteOutcome::Refused, m.audited, IconInformation};
        }
    } catch (const std::exception &e) {
        // A failure thrown by the store ends as a refusal as well, but with the stop icon and a
        // text made from the exception and m.deleteFailed.
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
    return {};
}

QueryDialogDesign Tr_Roadlad_listQuery::queryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d;
    d.name = QStringLiteral("Tr_Roadlad_listQuery");
    d.caption = QStringLiteral("汽运提货单列表查询条件");
    // a.Checker is the only column here without an entry field of its own below.
    d.columns = {QStringLiteral("a.sendDate"),    QStringLiteral("a.roadladingnum"), QStringLiteral("a.sourceCode"),
                 QStringLiteral("a.mnumber"),     QStringLiteral("a.receivecode"),   QStringLiteral("a.returndate"),
                 QStringLiteral("a.Checker")};
    // Each range is described once and used twice, for its pair of fields and for its order check,
    // so the two can't drift apart.
    const QueryRange sending{.from = SendFrom, .to = SendTo, .label = QStringLiteral("发车日期:"),
                             .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.sendDate"), .kind = K::Date,
                             .message = QStringLiteral("发车日期范围应由小到大!")};
    const QueryRange returning{.from = ReturnFrom, .to = ReturnTo, .label = QStringLiteral("返回日期:"),
                               .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.returndate"),
                               .kind = K::Date,
                               .message = QStringLiteral("返回日期范围应由小到大!")};
    // Supplier and carrier are matched by the code in the field's tag, since their columns hold
    // codes while the text may be a name.
    const SalesQueryFields coded{.match = SalesCodeMatch::Tag};
    // Laid out to show the code: the text is the material's code.
    const QueryStockFields stock{.material = Material, .materialColumn = QStringLiteral("a.mnumber")};
    // The order follows enum Field, where each range takes two places: sending fills SendFrom and
    // SendTo, returning fills ReturnFrom and ReturnTo.
    d.fields = queryFields(sending,
                           queryTextField(Number, QStringLiteral("提货单号:"), QStringLiteral("a.roadladingnum"), C::Prefix),
                           coded.codedField(Source, QStringLiteral("供应商:"), QStringLiteral("a.sourceCode")),
                           stock.materialField(),
                           coded.codedField(Carrier, QStringLiteral("承运单位:"), QStringLiteral("a.receivecode")),
                           returning);
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {sending.check(), returning.check()};
    return d;
}

Tr_Roadlad_listQuery::Tr_Roadlad_listQuery(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

void registerRoadLadingListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Tr_Roadlad_list, Tr_Roadlad_listQuery>(registry, Tr_Roadlad_listKind, Tr_Roadlad_listQueryKind);
}

} // namespace ly
