/*
 * Puts the five sales analyses on screen: it builds each query dialog, checks its input, turns the
 * fields into typed conditions and hands the cells on to the grid. One window class serves all
 * five and tells them apart by the design name, to which "Query" is added for the dialog. A run
 * reads the dialog's fields by index, picks the matching analysis and copies its result into the
 * window's own types. The dialogs share a block of six fields that starts at a different index in
 * the goods-age dialog, so field order, enumerations and option lists have to stay in step.
 */
#include "sales/reports/SalesAnalysisWindows.h"

#include "sales/reports/SalesAnalyses.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "templates/QueryRanges.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// itemOf, tailOf, conditionLabelValues and runAnalysis branch on these names, and the registration
// spells them out again as literals. A name changed in one place only would send a window down the
// wrong branch.
const QString kMarket = QStringLiteral("Xs_A_MarketAnalysis");
const QString kFlow = QStringLiteral("Xs_A_FlowAnalysis");
const QString kFrame = QStringLiteral("Xs_A_FrameAnalysis");
const QString kWare = QStringLiteral("Xs_A_WareAnalysis");
const QString kRise = QStringLiteral("Xs_A_RiseAnalysis");

// The six fields every analysis dialog has after its dates, from the
// department on, in this order; the second is the customer, or the trade in
// the period dialogs.
enum Tail { TailDepartment, TailParty, TailWare, TailPerson, TailSellType, TailArea };

// The entries stand in the order of Tail and are numbered on from first, so a field can be found
// as first plus its Tail value. Only the caption of the second one varies between dialogs.
QVector<QueryFieldDesign> tailFields(int first, const char *party)
{
    return {reportTagField(first + TailDepartment, "部门名称:"), reportTagField(first + TailParty, party),
            reportTextField(first + TailWare, "货物编码:"),      reportTagField(first + TailPerson, "销售员:"),
            reportTagField(first + TailSellType, "销售类型:"),   reportTagField(first + TailArea, "地区:")};
}

QueryDialogDesign dialogDesign(const QString &window, const char *caption, QVector<QueryFieldDesign> fields,
                               const QStringList &options)
{
    QueryDialogDesign d;
    d.name = window + QStringLiteral("Query");
    d.fieldGroup = window;
    d.caption = QString::fromUtf8(caption);
    d.enterLimit = 30;
    d.fields = std::move(fields);
    // Without options no group is made, as for the market analysis, which is grouped by customer
    // alone.
    if (!options.isEmpty())
        d.optionGroups = {{.caption = QStringLiteral("分析项目"), .options = options}};
    return d;
}

// The position of an option is what itemOf translates, so this order must match its items array.
// The sales-structure dialog appends a sixth option, the trade.
const QStringList kFiveItems{QStringLiteral("部门"), QStringLiteral("客户"), QStringLiteral("销售员"),
                             QStringLiteral("货物"), QStringLiteral("地区")};

// Refuses with the message and the focus in the field.
bool refuse(QueryDialog &q, int index, const QString &message)
{
    // Always returns false, so a check can report and fail in one return statement.
    ShowMsg(message, MsgOk, IconInformation);
    if (EntryField *e = q.field(index))
        e->setFocus(Qt::OtherFocusReason);
    return false;
}

// Refuses at the first of the fields left empty, with its message.
bool filled(QueryDialog &q, std::initializer_list<std::pair<int, const char *>> fields)
{
    // The order of the list decides which field is reported when several are empty.
    for (const auto &[index, message] : fields)
        if (q.text(index).isEmpty())
            return refuse(q, index, QString::fromUtf8(message));
    return true;
}

// A code field takes part only while it shows a text.
QString shownCode(QueryDialog &q, int index) { return q.text(index).isEmpty() ? QString() : q.tag(index); }

// Copies cell by cell because the analyses use types of their own and know nothing of the windows.
// dataRows is not passed on; the totals row travels as the last of the rows.
AnalysisResult toWindow(SalesAnalysisResult r)
{
    AnalysisResult out;
    for (const SalesAnalysisRow &row : std::as_const(r.rows)) {
        QVector<AnalysisCell> cells;
        cells.reserve(row.size());
        for (const SalesAnalysisCell &c : row)
            cells.append({c.key, c.text});
        out.rows.append(cells);
    }
    for (const SalesAnalysisCell &c : std::as_const(r.headings))
        out.headings.append({c.key, c.text});
    out.shownKeys = std::move(r.shownKeys);
    out.hiddenKeys = std::move(r.hiddenKeys);
    return out;
}

// With both dates the text is from—to. An open end leaves the first date alone, and an open start
// leaves the dash in front of the last one.
QString dateLabel(const QString &from, const QString &to)
{
    if (to.isEmpty())
        return from;
    return from + QStringLiteral("—") + to;
}

// The item of the chosen option by the dialog's list of options.
SalesItem itemOf(const QString &window, int option)
{
    // The options here run area, trade, customer, unlike the order of the enumeration, so they
    // have a table of their own.
    if (window == kFlow) {
        static const SalesItem flow[] = {SalesItem::Area, SalesItem::Trade, SalesItem::Customer};
        return option >= 0 && option < 3 ? flow[option] : SalesItem::Area;
    }
    // Only the sales-structure dialog offers the sixth option, the trade. A choice out of range
    // falls back to the department.
    const int last = window == kFrame ? 5 : 4;
    static const SalesItem items[] = {SalesItem::Department, SalesItem::Customer, SalesItem::Person,
                                      SalesItem::Goods,      SalesItem::Area,     SalesItem::Trade};
    return option >= 0 && option <= last ? items[option] : SalesItem::Department;
}

} // namespace

// ---------------------------------------------------------------- the dialogs

SalesPeriodQuery::SalesPeriodQuery(const char *name, const char *caption, const QStringList &options, QWidget *parent)
    : AnalysisQueryDialog(
          [&] {
              // The design is built in a lambda called on the spot, because the base class needs
              // it before this constructor's body runs. The two dates come first and the shared
              // block starts at Department, the order in which the Field values count.
              QueryDialogDesign d =
                  dialogDesign(QString::fromLatin1(name), caption,
                               QVector<QueryFieldDesign>{reportDateField(DateFrom), reportDateToField(DateTo)} +
                                   tailFields(Department, "行业:"),
                               options);
              d.ranges = {{.from = DateFrom, .to = DateTo, .message = QStringLiteral("查询日期范围应由小到大!")}};
              return d;
          }(),
          parent)
{
}

Xs_A_RiseAnalysisQuery::Xs_A_RiseAnalysisQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign(kRise, "增长分析查询条件",
                                       QVector<QueryFieldDesign>{reportDateField(DateFrom), reportDateToField(DateTo)} +
                                           tailFields(Department, "客户名称:"),
                                       kFiveItems),
                          parent)
{
}

// Both dates are required, since growthRanges counts the days between them to find the period to
// compare with. Equal dates pass and compare one day with the day before it.
bool Xs_A_RiseAnalysisQuery::checkRanges()
{
    if (!AnalysisQueryDialog::checkRanges() ||
        !filled(*this, {{DateFrom, "日期(起)不能为空!"}, {DateTo, "日期(止)不能为空!"}}))
        return false;
    if (text(DateFrom) > text(DateTo))
        return refuse(*this, DateFrom, QStringLiteral("日期范围应由小到大!"));
    return true;
}

// One date stands before the shared block instead of two, which is why tailOf treats this dialog
// apart. The three limits follow the block.
Xs_A_WareAnalysisQuery::Xs_A_WareAnalysisQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign(kWare, "货龄分析查询条件",
                                       QVector<QueryFieldDesign>{reportDateField(Date)} +
                                           tailFields(Department, "客户名称:") +
                                           QVector<QueryFieldDesign>{reportTextField(Limit1, "货龄 1:"),
                                                                     reportTextField(Limit2, "2:", true),
                                                                     reportTextField(Limit3, "3:", true)},
                                       kFiveItems),
                          parent)
{
}

// Lets through one, two or three strictly rising limits, which wareAnalysis needs to form brackets
// that do not overlap. 30 and 60 pass, 30 and 30 are refused at the second field, and 30, blank,
// 90 is refused there too, because a third limit needs a second.
bool Xs_A_WareAnalysisQuery::checkRanges()
{
    if (!AnalysisQueryDialog::checkRanges() ||
        !filled(*this, {{Date, "日期不能为空!"}, {Limit1, "货龄1不能为空!"}}))
        return false;
    // The limits compare as numbers: 30 and 100 rise.
    const Decimal l1 = leadingDecimal(text(Limit1)), l2 = leadingDecimal(text(Limit2)), l3 = leadingDecimal(text(Limit3));
    if (!text(Limit2).isEmpty()) {
        if (l1 >= l2)
            return refuse(*this, Limit2, QStringLiteral("货龄2不能小于等于货龄1!"));
        if (!text(Limit3).isEmpty() && l2 >= l3)
            return refuse(*this, Limit3, QStringLiteral("货龄3不能小于等于货龄2!"));
    } else if (!text(Limit3).isEmpty()) {
        return refuse(*this, Limit2, QStringLiteral("货龄2不能为空!"));
    }
    return true;
}

// ---------------------------------------------------------------- the windows

SalesAnalysisWindow::SalesAnalysisWindow(const char *name, const char *caption, QWidget *parent)
    : AnalysisReportWindow(
          [&] {
              // One name serves as window name, report code and grid code, and with "Query" added
              // as the kind of the dialog. A new analysis therefore needs its dialog registered
              // under exactly that name.
              const QString n = QString::fromLatin1(name);
              AnalysisWindowDesign d{.name = n,
                                     .caption = QString::fromUtf8(caption),
                                     .reportCode = n,
                                     .gridCode = n,
                                     .queryKind = n + QStringLiteral("Query"),
                                     // The goods age runs without the wait window.
                                     .waitWindow = n != kWare};
              // The strip in the labels' order: 部门, 行业 (客户 in the goods
              // age), 销售员, 地区, 日期, 销售类型, 货物编码.
              d.conditionCaptions = {QStringLiteral("部门:"),
                                     n == kWare || n == kRise ? QStringLiteral("客户:") : QStringLiteral("行业:"),
                                     QStringLiteral("销售员:"),
                                     QStringLiteral("地区:"),
                                     QStringLiteral("日期:"),
                                     QStringLiteral("销售类型:"),
                                     QStringLiteral("货物编码:")};
              // Two lines, each led by two blanks, and no empty line before them.
              d.printedLines = {{{4, 30}, {0, 25}, {5, 20}, {2, 20}}, {{1, 30}, {3, 25}, {6, 20}}};
              d.printedEmptyFirstLine = false;
              d.printedIndent = 2;
              // The layout buttons are 保存格式 and 默认列宽 alone.
              d.formatButtons = GridFormatButtons::WithoutColumnChoice;
              return d;
          }(),
          parent)
{
}

namespace {

// The goods age has one date; the growth and period dialogs share one
// layout, the growth's customer standing where the others have the trade.
static_assert(int(Xs_A_RiseAnalysisQuery::DateFrom) == int(SalesPeriodQuery::DateFrom) &&
              int(Xs_A_RiseAnalysisQuery::DateTo) == int(SalesPeriodQuery::DateTo) &&
              int(Xs_A_RiseAnalysisQuery::Department) == int(SalesPeriodQuery::Department));
int tailOf(const QString &window)
{
    // The index of the department field, to which the Tail values are added. The growth dialog can
    // use the period dialog's index because the assertion above holds their layouts equal.
    return window == kWare ? int(Xs_A_WareAnalysisQuery::Department) : int(SalesPeriodQuery::Department);
}

} // namespace

// The seven values stand in the order of conditionCaptions in the constructor, so a change to one
// list has to be made in the other. They are the texts the dialog shows, not the codes the
// analysis is run with.
QStringList SalesAnalysisWindow::conditionLabelValues()
{
    auto *q = queryDialog();
    if (!q)
        return {};
    const QString &n = analysisDesign().name;
    const int at = tailOf(n);
    const QString dates = n == kWare ? q->text(Xs_A_WareAnalysisQuery::Date)
                                     : dateLabel(q->text(SalesPeriodQuery::DateFrom), q->text(SalesPeriodQuery::DateTo));
    return {q->text(at + TailDepartment), q->text(at + TailParty),    q->text(at + TailPerson), q->text(at + TailArea),
            dates,                        q->text(at + TailSellType), q->text(at + TailWare)};
}

AnalysisResult SalesAnalysisWindow::runAnalysis(Connection &conn)
{
    auto *q = queryDialog();
    // Without a dialog there are no conditions to read, so the result stays empty and no statement
    // is run.
    if (!q)
        return {};
    const QString &n = analysisDesign().name;
    const SalesItem item = itemOf(n, q->optionChosen(0));
    const int at = tailOf(n);
    // The cast is unchecked and holds because each dialog registered for these windows derives
    // from AnalysisQueryDialog. It is needed for date(), which gives a typed date instead of the
    // field's text.
    auto *a = static_cast<AnalysisQueryDialog *>(q);
    SalesAnalysisFilter f;
    f.department = shownCode(*q, at + TailDepartment);
    (n == kWare || n == kRise ? f.customer : f.trade) = shownCode(*q, at + TailParty);
    // The goods code is typed into a plain text field, so the text itself is the code; the other
    // conditions keep theirs in the tag.
    f.ware = q->text(at + TailWare);
    f.person = shownCode(*q, at + TailPerson);
    f.sellType = shownCode(*q, at + TailSellType);
    f.area = shownCode(*q, at + TailArea);
    // Handled first and returned from, because this dialog has a single date and its indices
    // differ from those read below.
    if (n == kWare) {
        using Q = Xs_A_WareAnalysisQuery;
        f.dateTo = a->date(Q::Date);
        AgeLimits limits;
        limits.first = leadingDecimal(q->text(Q::Limit1)).toInt64();
        if (!q->text(Q::Limit2).isEmpty())
            limits.second = leadingDecimal(q->text(Q::Limit2)).toInt64();
        // A third limit counts only beside a second, the same rule the dialog's check and
        // wareAnalysis apply.
        if (limits.second && !q->text(Q::Limit3).isEmpty())
            limits.third = leadingDecimal(q->text(Q::Limit3)).toInt64();
        return toWindow(wareAnalysis(conn, f, item, limits));
    }
    // The growth dialog is read through the period dialog's indices as well, which the assertion
    // on their layouts allows.
    f.dateFrom = a->date(SalesPeriodQuery::DateFrom);
    f.dateTo = a->date(SalesPeriodQuery::DateTo);
    if (n == kRise)
        return toWindow(riseAnalysis(conn, f, item));
    if (n == kMarket)
        return toWindow(marketAnalysis(conn, f));
    if (n == kFlow)
        return toWindow(flowAnalysis(conn, f, item));
    // The sales-structure analysis is what remains after the other four names. A sixth window
    // would end up here unless it gets a branch of its own.
    return toWindow(frameAnalysis(conn, f, item));
}

// ---------------------------------------------------------------- registration

void registerSalesAnalysisWindows(WindowRegistry &registry)
{
    // Windows are opened in the workspace, while the dialogs below are registered without a
    // placement and yield a query result.
    const auto list = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<ListWindowParams>{name}, make, Placement::Workspace);
    };
    const auto dialog = [&registry](const char *name, auto make) {
        registry.registerKind(WindowKind<NoParams, QueryDialogResult>{name}, make);
    };
    list("Xs_A_MarketAnalysis", [] { return new SalesAnalysisWindow("Xs_A_MarketAnalysis", "市场分析"); });
    dialog("Xs_A_MarketAnalysisQuery",
           [] { return new SalesPeriodQuery("Xs_A_MarketAnalysis", "市场分析查询条件", {}); });
    list("Xs_A_FlowAnalysis", [] { return new SalesAnalysisWindow("Xs_A_FlowAnalysis", "货物流向分析"); });
    dialog("Xs_A_FlowAnalysisQuery", [] {
        // These options must keep the order of the flow table in itemOf: area, trade, customer.
        return new SalesPeriodQuery("Xs_A_FlowAnalysis", "货物流向分析查询条件",
                                    {QStringLiteral("地区"), QStringLiteral("行业"), QStringLiteral("客户")});
    });
    list("Xs_A_FrameAnalysis", [] { return new SalesAnalysisWindow("Xs_A_FrameAnalysis", "销售结构分析"); });
    dialog("Xs_A_FrameAnalysisQuery", [] {
        // The trade comes sixth, at position 5, which itemOf accepts for this window only.
        return new SalesPeriodQuery("Xs_A_FrameAnalysis", "销售结构分析查询条件", kFiveItems + QStringList{QStringLiteral("行业")});
    });
    list("Xs_A_WareAnalysis", [] { return new SalesAnalysisWindow("Xs_A_WareAnalysis", "货龄分析"); });
    dialog("Xs_A_WareAnalysisQuery", [] { return new Xs_A_WareAnalysisQuery; });
    list("Xs_A_RiseAnalysis", [] { return new SalesAnalysisWindow("Xs_A_RiseAnalysis", "增长分析"); });
    dialog("Xs_A_RiseAnalysisQuery", [] { return new Xs_A_RiseAnalysisQuery; });
}

} // namespace ly
