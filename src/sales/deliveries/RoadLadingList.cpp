#include "sales/deliveries/RoadLadingList.h"

#include "core/DocumentFailure.h"
#include "core/Session.h"
#include "sales/deliveries/RoadLading.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Tr_Roadlad_list::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Tr_Roadlad_list");
    d.caption = d.printTitle = QStringLiteral("汽运提货单列表");
    d.gridCode = d.reportCode = QStringLiteral("Tr_roadlad_list");
    d.rightCode = kRoadLadingEditRight;
    d.queryKind = QStringLiteral("Tr_Roadlad_listQuery");
    d.documentKind = QStringLiteral("Tr_RoadLading");
    d.source = QStringLiteral("tr_v_roadlading");
    d.order = QStringLiteral("a.sendDate, a.roadladingnum");
    d.mainTable = QStringLiteral("Tr_roadlading");
    d.idField = QStringLiteral("roadladingId");
    const struct {
        const char *field;
        ListCell cell;
    } cols[] = {{"sendDate", L::Date},  {"roadladingnum", L::Text},   {"sourceName", L::Text}, {"mName", L::Text},
                {"model", L::Text},     {"quantity", L::Text},        {"TranCompanyName", L::Text},
                {"Trucksign", L::Text}, {"driver", L::Text},          {"returndate", L::Date}, {"remark", L::Text},
                {"Maker", L::Text},     {"Checker", L::Text}};
    int n = 0;
    for (const auto &c : cols)
        d.columns.append({QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0')), QString::fromLatin1(c.field), c.cell});
    d.messages = {.vanished = kRoadLadingGone,
                  .refresh = QStringLiteral("提货单发生变化,是否刷新提货单列表?"),
                  .confirmDelete = QStringLiteral("请确认是否删除当前提货单?"),
                  .audited = kRoadLadingAuditedNoDelete,
                  .deleteFailed = QStringLiteral("删除单据过程中出现未知错误,程序自动恢复删除前状态!")};
    return d;
}

Tr_Roadlad_list::Tr_Roadlad_list(QWidget *parent) : ListWindow(listDesign(), parent) {}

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
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
    return {};
}

QueryDialogDesign Tr_Roadlad_listQuery::queryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("Tr_Roadlad_listQuery");
    d.caption = QStringLiteral("汽运提货单列表查询条件");
    d.columns = {QStringLiteral("a.sendDate"),    QStringLiteral("a.roadladingnum"), QStringLiteral("a.sourceCode"),
                 QStringLiteral("a.mnumber"),     QStringLiteral("a.receivecode"),   QStringLiteral("a.returndate"),
                 QStringLiteral("a.Checker")};
    const auto byTag = [](int index, const char *label, const char *column) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .column = QString::fromLatin1(column), .compare = C::Equal, .source = S::Tag};
    };
    const QueryRange sending{.from = SendFrom, .to = SendTo, .label = QStringLiteral("发车日期:"),
                             .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.sendDate"), .kind = K::Date,
                             .message = QStringLiteral("发车日期范围应由小到大!")};
    const QueryRange returning{.from = ReturnFrom, .to = ReturnTo, .label = QStringLiteral("返回日期:"),
                               .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.returndate"),
                               .kind = K::Date,
                               .message = QStringLiteral("返回日期范围应由小到大!")};
    d.fields = sending.fields();
    d.fields += {
        {.index = Number, .label = QStringLiteral("提货单号:"), .column = QStringLiteral("a.roadladingnum"),
         .compare = C::Prefix},
        byTag(Source, "供应商:", "a.sourceCode"),
        // Laid out to show the code: the text is the material's code.
        {.index = Material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.mnumber"), .compare = C::Equal},
        byTag(Carrier, "承运单位:", "a.receivecode"),
    };
    d.fields += returning.fields();
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
                       .column = QStringLiteral("a.Checker"),
                       .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}}};
    d.ranges = {sending.check(), returning.check()};
    return d;
}

Tr_Roadlad_listQuery::Tr_Roadlad_listQuery(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

void registerRoadLadingListWindows(WindowRegistry &registry)
{
    registry.registerKind(Tr_Roadlad_listKind, [] { return new Tr_Roadlad_list; }, Placement::Workspace);
    registry.registerKind(Tr_Roadlad_listQueryKind, [] { return new Tr_Roadlad_listQuery; });
}

} // namespace ly
