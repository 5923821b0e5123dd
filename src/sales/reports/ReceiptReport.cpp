/*
 * Describes the receipt detail report, its query dialog and the code table of receipt types, and
 * registers them together with the other receipt windows. The report and its dialog meet in the
 * column names: the dialog's conditions and the report's order both address the view's columns
 * through the alias a. The designs are plain values built by static functions, which the
 * constructors hand to their base classes; the behaviour lies in those bases.
 */
#include "sales/reports/ReceiptReport.h"

#include "sales/receipts/ReceiptList.h"
#include "sales/receipts/ReceiptWindow.h"
#include "sales/receipts/WriteOffWindow.h"
#include "templates/QueryRanges.h"

namespace ly {

ReportWindowDesign Xs_R_returnlist::reportDesign()
{
    using L = ListCell;
    ReportWindowDesign r;
    ListWindowDesign &d = r.list;
    // The window's name is spelled with a small "returnlist", while the grid and report codes and
    // the dialog's name use "ReturnList"; where names are compared by case, the two are not
    // interchangeable.
    d.name = QStringLiteral("Xs_R_returnlist");
    d.caption = d.printTitle = QStringLiteral("回款明细表");
    d.gridCode = d.reportCode = QStringLiteral("Xs_R_ReturnList");
    d.queryKind = QStringLiteral("Xs_R_ReturnListQuery");
    d.documentKind = QStringLiteral("Xs_M_ReturnMoney");
    d.source = QStringLiteral("Xs_V_ReturnMoney");
    d.mainTable = QStringLiteral("Xs_ReturnMoney");
    d.idField = QStringLiteral("ReturnMoneyID");
    // The id comes last so that receipts with the same date, department, customer and salesperson
    // still have a fixed order among themselves.
    d.order = QStringLiteral("a.ReturnDate, a.deptCode, a.cusCode, a.personCode, a.ReturnMoneyID");
    // Two amounts are shown: 010 is given together with the currency code field of its row, 011
    // without one.
    d.columns = {{QStringLiteral("001"), QStringLiteral("ReturnDate"), L::Date},
                 {QStringLiteral("002"), QStringLiteral("deptName")},
                 {QStringLiteral("003"), QStringLiteral("cusName")},
                 {QStringLiteral("004"), QStringLiteral("personName")},
                 {QStringLiteral("005"), QStringLiteral("ReturnMoneyCode")},
                 {QStringLiteral("006"), QStringLiteral("SsName")},
                 {QStringLiteral("007"), QStringLiteral("RmtName")},
                 {QStringLiteral("008"), QStringLiteral("foreigncurrname")},
                 {QStringLiteral("009"), QStringLiteral("exchrate")},
                 {QStringLiteral("010"), QStringLiteral("ReturnMoney"), L::NonZero, 0, QStringLiteral("foreigncurrcode")},
                 {QStringLiteral("011"), QStringLiteral("CapitalReturnMoney"), L::NonZero}};
    d.messages.vanished = QStringLiteral("此回款单已被其他用户删除!");
    return r;
}

// The design function is static, so it can be called here before the window itself exists.
Xs_R_returnlist::Xs_R_returnlist(QWidget *parent) : ReportWindow(reportDesign(), parent) {}

QueryDialogDesign Xs_R_ReturnListQuery::queryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_R_ReturnList");
    d.caption = QStringLiteral("回款明细表查询条件");
    // Holds the columns that the date range, the five fields and the option group below name in
    // their own conditions; a change to one of those names concerns both places.
    d.columns = {QStringLiteral("a.ReturnDate"), QStringLiteral("a.deptCode"),        QStringLiteral("a.cusCode"),
                 QStringLiteral("a.personCode"), QStringLiteral("a.RmtCode"),         QStringLiteral("a.ReturnMoneyCode"),
                 QStringLiteral("a.Checker")};
    // For fields whose condition compares the code kept in the tag, exactly, rather than the text
    // on show. The label is decoded as UTF-8 since it is Chinese; the column name is plain ASCII.
    const auto byTag = [](int index, const char *label, const char *column) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .column = QString::fromLatin1(column), .compare = C::Equal, .source = S::Tag};
    };
    // One description of the date range serves twice: fields() gives the two date entries and
    // check() the test, with its message, that the dates run upwards.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("日期:"),
                           .toLabel = QStringLiteral("—"), .lookupButtons = true,
                           .column = QStringLiteral("a.ReturnDate"), .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询日期范围应由小到大!")};
    // Assigned before the other fields are appended; the other way round it would discard them.
    d.fields = dates.fields();
    d.fields += {
        byTag(Department, "部门名称:", "a.deptCode"),
        byTag(Customer, "客户名称:", "a.cusCode"),
        byTag(Person, "销售员:", "a.personCode"),
        byTag(Type, "回款类型:", "a.RmtCode"),
        queryTextField(Number, QStringLiteral("回款单号:"), QStringLiteral("a.ReturnMoneyCode"), C::Prefix),
    };
    // Rules go with the options by position. 全部 has an empty rule and sets no condition, 未审核 asks
    // for a blank Checker and 已审核 for a filled one, so a new option needs its rule at the same
    // place.
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
                       .column = QStringLiteral("a.Checker"),
                       .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}}};
    d.ranges = {dates.check()};
    return d;
}

Xs_R_ReturnListQuery::Xs_R_ReturnListQuery(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    // Runs after the base constructor, so this name stands whatever the base has set; the design's
    // own name lacks the "Query" ending.
    setObjectName(QStringLiteral("Xs_R_ReturnListQuery"));
}

CodeTableDescription Xs_B_ReturnMoneyType::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Xs_B_ReturnMoneyType");
    d.caption = d.reportTitle = QStringLiteral("回款类型设置");
    d.rightEdit = QStringLiteral("Xs_B_ReturnMoneyTypeEdit");
    d.table = QStringLiteral("Xs_ReturnMoneyType");
    d.codeColumn = QStringLiteral("RMTCode");
    d.nameColumn = QStringLiteral("RMTname");
    d.entityWord = QStringLiteral("回款类型");
    // Told apart by position only: duplicate code, duplicate name, code in use and so not
    // deletable, and a deletion that fails for an unknown reason.
    d.messages = {QStringLiteral("回款类型编码重复!"), QStringLiteral("回款类型名称重复!"),
                  QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    // The first two fields edit the same columns that codeColumn and nameColumn name above.
    d.fields = {CodeTableField{0, QStringLiteral("回款类型编码:"), QStringLiteral("RMTCode")},
                CodeTableField{1, QStringLiteral("回款类型名称:"), QStringLiteral("RMTname")},
                CodeTableField{2, QStringLiteral("备注:"), QStringLiteral("Remark")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("RMTCode")},
                 {QStringLiteral("002"), QStringLiteral("RMTname")},
                 {QStringLiteral("003"), QStringLiteral("Remark")}};
    return d;
}

Xs_B_ReturnMoneyType::Xs_B_ReturnMoneyType(QWidget *parent) : CodeTableWindow(description(), parent) {}

// The first three calls register windows described elsewhere. The lambdas after them build a
// window only when they are called, so registering creates none. Of these three kinds only the
// report names a placement, the workspace; the code table and the dialog take the default.
void registerMoneyReceiptWindows(WindowRegistry &registry)
{
    registerReceiptWindow(registry);
    registerReceiptListWindows(registry);
    registerWriteOffWindow(registry);
    registry.registerKind(Xs_B_ReturnMoneyTypeKind, [] { return freshWindow<Xs_B_ReturnMoneyType>(); });
    registry.registerKind(Xs_R_returnlistKind, [] { return new Xs_R_returnlist; }, Placement::Workspace);
    registry.registerKind(Xs_R_ReturnListQueryKind, [] { return new Xs_R_ReturnListQuery; });
}

} // namespace ly
