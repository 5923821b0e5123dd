#include "sales/platform/Gy_CusDemandQuery.h"

#include "core/Session.h"
#include "sales/orders/SalesOrder.h"
#include "sales/quotations/QuotationList.h"

namespace ly {

namespace {

// A flag of the quotation line: every line, those with it, those without.
QueryOptionGroupDesign flagGroup(const QString &caption, const QString &with, const QString &without,
                                 const QString &column)
{
    return {.caption = caption,
            .options = {QStringLiteral("全部"), with, without},
            .column = column,
            .rules = {{},
                      {.compare = QueryCompare::Equal, .value = 1, .kind = QueryValueKind::Number},
                      {.compare = QueryCompare::NotEqual, .value = 1, .kind = QueryValueKind::Number}}};
}

} // namespace

QueryDialogDesign Gy_CusDemandQuery::cusDemandQueryDesign()
{
    // The quotation list's own fields and checks, under this dialog's name.
    QueryDialogDesign d = Xs_Q_QuotationQuery::quotationQueryDesign();
    d.name = QStringLiteral("Gy_CusDemandQuery");
    d.fieldGroup = QStringLiteral("Xs_Q_QuotationQuery");
    d.caption = QStringLiteral("报价单列表查询条件");
    d.columns << QStringLiteral("a.haiwai") << QStringLiteral("a.jiliao") << QStringLiteral("a.cdown");
    // The code fields compare their code, or the text typed when no code
    // came with it, as the quotation list's dialog does.
    for (QueryFieldDesign &f : d.fields) {
        // 全清 empties every field; the operator's own salesperson field
        // stays only while he is limited to it.
        f.keepOnClear = false;
        const auto code = [&](const char *column) {
            f.column = QString::fromLatin1(column);
            f.compare = QueryCompare::Equal;
            f.source = QueryValueSource::TagOrText;
        };
        switch (f.index) {
        case Customer: code("a.CusCode"); break;
        case Department: code("a.DeptCode"); break;
        case Salesperson: code("a.PersonCode"); break;
        case SellType: code("a.SellTypeCode"); break;
        default: break;
        }
    }
    d.optionGroups = {
        flagGroup(QStringLiteral("海外客户"), QStringLiteral("海外客户"), QStringLiteral("非海外客户"),
                  QStringLiteral("a.haiwai")),
        flagGroup(QStringLiteral("急料"), QStringLiteral("急料"), QStringLiteral("非急料"), QStringLiteral("a.jiliao")),
        flagGroup(QStringLiteral("Cdown客户"), QStringLiteral("Cdown客户"), QStringLiteral("非Cdown客户"),
                  QStringLiteral("a.cdown")),
    };
    // An operator without a row of his own sees no more than one outside
    // management.
    d.limitOperatorWithoutRow = true;
    return d;
}

Gy_CusDemandQuery::Gy_CusDemandQuery(QWidget *parent) : QueryDialog(cusDemandQueryDesign(), parent) {}

std::optional<QString> Gy_CusDemandQuery::customerRangeOperator()
{
    return answerRangeOf(Session::current().DataConnect(), Session::current().ctx.Str_OperatorCode.trimmed());
}

void registerCusDemandQueryDialog(WindowRegistry &registry)
{
    registry.registerKind(Gy_CusDemandQueryKind, [] { return new Gy_CusDemandQuery; });
}

} // namespace ly
