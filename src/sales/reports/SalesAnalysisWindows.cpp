#include "sales/reports/SalesAnalysisWindows.h"

#include "sales/reports/SalesAnalyses.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

using K = QueryValueKind;
using S = QueryValueSource;
using P = QueryPreset;

const QString kMarket = QStringLiteral("Xs_A_MarketAnalysis");
const QString kFlow = QStringLiteral("Xs_A_FlowAnalysis");
const QString kFrame = QStringLiteral("Xs_A_FrameAnalysis");
const QString kWare = QStringLiteral("Xs_A_WareAnalysis");
const QString kRise = QStringLiteral("Xs_A_RiseAnalysis");

QueryFieldDesign dateField(int index, const char *label = "日期:")
{
    return {.index = index, .label = QString::fromUtf8(label), .kind = K::Date, .preset = P::BusinessDate};
}
QueryFieldDesign dateTo(int index)
{
    return {.index = index, .label = QStringLiteral("—"), .besidePrevious = true, .kind = K::Date,
            .preset = P::BusinessDate};
}
// A field that shows a name and keeps its code: typing over it forgets the
// code, and OK settles the text through the field's check or refuses it.
QueryFieldDesign coded(int index, const char *label)
{
    return {.index = index, .label = QString::fromUtf8(label), .source = S::Tag};
}
QueryFieldDesign typed(int index, const char *label, bool beside = false)
{
    return {.index = index, .label = QString::fromUtf8(label), .besidePrevious = beside};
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
    if (!options.isEmpty())
        d.optionGroups = {{.caption = QStringLiteral("分析项目"), .options = options}};
    return d;
}

const QStringList kFiveItems{QStringLiteral("部门"), QStringLiteral("客户"), QStringLiteral("销售员"),
                             QStringLiteral("货物"), QStringLiteral("地区")};

// Refuses with the message and the focus in the field.
bool refuse(QueryDialog &q, int index, const QString &message)
{
    ShowMsg(message, MsgOk, IconInformation);
    if (EntryField *e = q.field(index))
        e->setFocus(Qt::OtherFocusReason);
    return false;
}

// A code field takes part only while it shows a text.
QString shownCode(QueryDialog &q, int index) { return q.text(index).isEmpty() ? QString() : q.tag(index); }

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

QString dateLabel(const QString &from, const QString &to)
{
    if (to.isEmpty())
        return from;
    return from + QStringLiteral("—") + to;
}

// The item of the chosen option by the dialog's list of options.
SalesItem itemOf(const QString &window, int option)
{
    if (window == kFlow) {
        static const SalesItem flow[] = {SalesItem::Area, SalesItem::Trade, SalesItem::Customer};
        return option >= 0 && option < 3 ? flow[option] : SalesItem::Area;
    }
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
              QueryDialogDesign d = dialogDesign(
                  QString::fromLatin1(name), caption,
                  {dateField(DateFrom), dateTo(DateTo), coded(Department, "部门名称:"), coded(Trade, "行业:"),
                   typed(Ware, "货物编码:"), coded(Person, "销售员:"), coded(SellType, "销售类型:"), coded(Area, "地区:")},
                  options);
              d.ranges = {{.from = DateFrom, .to = DateTo, .message = QStringLiteral("查询日期范围应由小到大!")}};
              return d;
          }(),
          parent)
{
}

Xs_A_RiseAnalysisQuery::Xs_A_RiseAnalysisQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign(kRise, "增长分析查询条件",
                                       {dateField(DateFrom), dateTo(DateTo), coded(Department, "部门名称:"),
                                        coded(Customer, "客户名称:"), typed(Ware, "货物编码:"), coded(Person, "销售员:"),
                                        coded(SellType, "销售类型:"), coded(Area, "地区:")},
                                       kFiveItems),
                          parent)
{
}

bool Xs_A_RiseAnalysisQuery::checkRanges()
{
    if (!AnalysisQueryDialog::checkRanges())
        return false;
    if (text(DateFrom).isEmpty())
        return refuse(*this, DateFrom, QStringLiteral("日期(起)不能为空!"));
    if (text(DateTo).isEmpty())
        return refuse(*this, DateTo, QStringLiteral("日期(止)不能为空!"));
    if (text(DateFrom) > text(DateTo))
        return refuse(*this, DateFrom, QStringLiteral("日期范围应由小到大!"));
    return true;
}

Xs_A_WareAnalysisQuery::Xs_A_WareAnalysisQuery(QWidget *parent)
    : AnalysisQueryDialog(dialogDesign(kWare, "货龄分析查询条件",
                                       {dateField(Date), coded(Department, "部门名称:"), coded(Customer, "客户名称:"),
                                        typed(Ware, "货物编码:"), coded(Person, "销售员:"), coded(SellType, "销售类型:"),
                                        coded(Area, "地区:"), typed(Limit1, "货龄 1:"), typed(Limit2, "2:", true),
                                        typed(Limit3, "3:", true)},
                                       kFiveItems),
                          parent)
{
}

bool Xs_A_WareAnalysisQuery::checkRanges()
{
    if (!AnalysisQueryDialog::checkRanges())
        return false;
    if (text(Date).isEmpty())
        return refuse(*this, Date, QStringLiteral("日期不能为空!"));
    if (text(Limit1).isEmpty())
        return refuse(*this, Limit1, QStringLiteral("货龄1不能为空!"));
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

QStringList SalesAnalysisWindow::conditionLabelValues()
{
    auto *q = queryDialog();
    if (!q)
        return {};
    const QString &n = analysisDesign().name;
    if (n == kWare) {
        using Q = Xs_A_WareAnalysisQuery;
        return {q->text(Q::Department), q->text(Q::Customer), q->text(Q::Person), q->text(Q::Area),
                q->text(Q::Date),       q->text(Q::SellType), q->text(Q::Ware)};
    }
    if (n == kRise) {
        using Q = Xs_A_RiseAnalysisQuery;
        return {q->text(Q::Department), q->text(Q::Customer), q->text(Q::Person),
                q->text(Q::Area),       dateLabel(q->text(Q::DateFrom), q->text(Q::DateTo)),
                q->text(Q::SellType),   q->text(Q::Ware)};
    }
    using Q = SalesPeriodQuery;
    return {q->text(Q::Department), q->text(Q::Trade), q->text(Q::Person),
            q->text(Q::Area),       dateLabel(q->text(Q::DateFrom), q->text(Q::DateTo)),
            q->text(Q::SellType),   q->text(Q::Ware)};
}

AnalysisResult SalesAnalysisWindow::runAnalysis(Connection &conn)
{
    auto *q = queryDialog();
    if (!q)
        return {};
    const QString &n = analysisDesign().name;
    const SalesItem item = itemOf(n, q->optionChosen(0));
    SalesAnalysisFilter f;
    if (n == kWare) {
        using Q = Xs_A_WareAnalysisQuery;
        f.dateTo = static_cast<AnalysisQueryDialog *>(q)->date(Q::Date);
        f.department = shownCode(*q, Q::Department);
        f.customer = shownCode(*q, Q::Customer);
        f.ware = q->text(Q::Ware);
        f.person = shownCode(*q, Q::Person);
        f.sellType = shownCode(*q, Q::SellType);
        f.area = shownCode(*q, Q::Area);
        AgeLimits limits;
        limits.first = leadingDecimal(q->text(Q::Limit1)).toInt64();
        if (!q->text(Q::Limit2).isEmpty())
            limits.second = leadingDecimal(q->text(Q::Limit2)).toInt64();
        if (limits.second && !q->text(Q::Limit3).isEmpty())
            limits.third = leadingDecimal(q->text(Q::Limit3)).toInt64();
        return toWindow(wareAnalysis(conn, f, item, limits));
    }
    auto *a = static_cast<AnalysisQueryDialog *>(q);
    if (n == kRise) {
        using Q = Xs_A_RiseAnalysisQuery;
        f.dateFrom = a->date(Q::DateFrom);
        f.dateTo = a->date(Q::DateTo);
        f.department = shownCode(*q, Q::Department);
        f.customer = shownCode(*q, Q::Customer);
        f.ware = q->text(Q::Ware);
        f.person = shownCode(*q, Q::Person);
        f.sellType = shownCode(*q, Q::SellType);
        f.area = shownCode(*q, Q::Area);
        return toWindow(riseAnalysis(conn, f, item));
    }
    using Q = SalesPeriodQuery;
    f.dateFrom = a->date(Q::DateFrom);
    f.dateTo = a->date(Q::DateTo);
    f.department = shownCode(*q, Q::Department);
    f.trade = shownCode(*q, Q::Trade);
    f.ware = q->text(Q::Ware);
    f.person = shownCode(*q, Q::Person);
    f.sellType = shownCode(*q, Q::SellType);
    f.area = shownCode(*q, Q::Area);
    if (n == kMarket)
        return toWindow(marketAnalysis(conn, f));
    if (n == kFlow)
        return toWindow(flowAnalysis(conn, f, item));
    return toWindow(frameAnalysis(conn, f, item));
}

// ---------------------------------------------------------------- registration

void registerSalesAnalysisWindows(WindowRegistry &registry)
{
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
        return new SalesPeriodQuery("Xs_A_FlowAnalysis", "货物流向分析查询条件",
                                    {QStringLiteral("地区"), QStringLiteral("行业"), QStringLiteral("客户")});
    });
    list("Xs_A_FrameAnalysis", [] { return new SalesAnalysisWindow("Xs_A_FrameAnalysis", "销售结构分析"); });
    dialog("Xs_A_FrameAnalysisQuery", [] {
        return new SalesPeriodQuery("Xs_A_FrameAnalysis", "销售结构分析查询条件", kFiveItems + QStringList{QStringLiteral("行业")});
    });
    list("Xs_A_WareAnalysis", [] { return new SalesAnalysisWindow("Xs_A_WareAnalysis", "货龄分析"); });
    dialog("Xs_A_WareAnalysisQuery", [] { return new Xs_A_WareAnalysisQuery; });
    list("Xs_A_RiseAnalysis", [] { return new SalesAnalysisWindow("Xs_A_RiseAnalysis", "增长分析"); });
    dialog("Xs_A_RiseAnalysisQuery", [] { return new Xs_A_RiseAnalysisQuery; });
}

} // namespace ly
