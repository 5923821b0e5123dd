#include "basedata/Gy_Material.h"

#include "basedata/Cg_CgwlflSet.h"
#include "basedata/MaterialQuery.h"
#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"
#include "widgets/EnterToTab.h"
#include "widgets/Grid.h"
#include "widgets/PagedGridRows.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "templates/QueryDialog.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "widgets/WaitWindows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "print/PageSetupWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kWindow = QStringLiteral("Gy_Material");
const QString kQuery = QStringLiteral("Gy_MaterialQuery");
const QString kLayoutCode = QStringLiteral("Gy_material");

// The panel's captions by field index.
const char *const kCaptions[MaterialPanelValues::kFields] = {
    "物料编码:", "型号:", "封装:", "主计量单位:", "采购计量单位:", "采购换算率:", "/", "销售计量单位:",
    "销售换算率:", "/", "所属采购分类:", "所属库存分类:", "默认分配仓库:", "税率%:", "材质:", "销售收入科目:",
    "增值税科目:", "计划价:", "参考成本:", "参考售价:", "QTN:", "最新入库成本:", "最新出库成本:", "最高价格:",
    "最高库存:", "最低库存:", "安全库存:", "积压标准:", "综合库存量:", "现有库存:", "已分配库存:", "可用库存:",
    "在订量:", "待验量:", "提前期:", "经济批量:", "工艺路线代码:", "检验方式:", "单位重量:", "单位体积:",
    "条行码:", "低位码:", "零件号:", "图号:", "原材料科目:", "进项增值税科目:", "描述:", "品牌:",
};
const char *const kCheckCaptions[MaterialPanelValues::kChecks] = {
    "销售", "外购", "自制", "生产耗用", "劳务费用", "委托加工", "保质期管理", "批次管理", "亏吨", "检验", "备品备件", "停用标志",
};
const char *const kListCaptions[MaterialPanelValues::kLists] = {"批量方法:", "ABC分类:", "制造采购托外标志:"};
const char *const kListCodes[MaterialPanelValues::kLists] = {"Gy_batchmeas", "Gy_abcsort", "Gy_propertyid"};
const int kLookupFields[] = {3, 4, 7, 10, 11, 12};

const ToolButtonDef kTools[] = {
    {"ymsz", "设置", nullptr, false}, {"dy", "打印", "点击或按Ctrl+P打印表格", false},
    {"yl", "预览", nullptr, false},   {"zj", "增加", "点击或按Ctrl+A增加记录", true},
    {"xg", "修改", nullptr, false},   {"sc", "删除", "点击或按Ctrl+D删除当前记录", false},
    {"cx", "查询", nullptr, true},    {"sx", "刷新", nullptr, false},
    {"bz", "帮助", nullptr, true},    {"fh", "退出", nullptr, false},
};

// The list shows these columns of Gy_V_material; prices of 0 as empty cells.
const QString kListColumns = QStringLiteral(
    "MNumber, MName, model, primaryunitname, purunitname, saleunitname, caizhi, pursortname, invsortname, "
    "whname, NULLIF(planprice, 0) AS planprice, NULLIF(consultcost, 0) AS consultcost, "
    "NULLIF(consultprice, 0) AS consultprice, NULLIF(lowprice, 0) AS lowprice, abcsort, stopflag");

struct ListColumn {
    const char *key;
    const char16_t *column;
    bool emptyZero;
};
const ListColumn kList[] = {
    {"001", u"MNumber", false},       {"002", u"MName", false},         {"003", u"model", false},
    {"004", u"primaryunitname", false}, {"005", u"purunitname", false}, {"006", u"saleunitname", false},
    {"007", u"caizhi", false},        {"008", u"pursortname", false},   {"009", u"invsortname", false},
    {"010", u"whname", false},        {"011", u"planprice", true},      {"012", u"consultcost", true},
    {"013", u"consultprice", true},   {"014", u"lowprice", true},       {"015", u"abcsort", false},
    {"016", u"stopflag", false},
};

// A field without a layout row: free text, never checked.
FieldLayout unlaidField(int index)
{
    FieldLayout f;
    f.index = index;
    f.checkMoment = CheckMoment::Never;
    return f;
}

QString nodeText(const QString &code, const QString &name)
{
    return QStringLiteral("(") + code + QStringLiteral(")") + name;
}

} // namespace

Gy_Material::Gy_Material(QWidget *parent) : RecordPanelWindow(parent)
{
    setObjectName(kWindow);
    setWindowTitle(QStringLiteral("物料档案设置"));
    setSizeGripEnabled(true);
    buildPanel();
    buildWindow();
}

Gy_Material::~Gy_Material()
{
    qApp->removeEventFilter(this);
}

// --- building ---------------------------------------------------------------------

namespace {

// A field's label, the field and its lookup button side by side.
void placeField(QGridLayout *g, QLabel *label, QWidget *w, QWidget *button, int row, int col)
{
    g->addWidget(label, row, col);
    g->addWidget(w, row, col + 1);
    if (button)
        g->addWidget(button, row, col + 2);
}

// A conversion rate and its divisor on one row, under the rate's caption.
void placeRate(QGridLayout *g, QLabel *caption, QWidget *rate, QLabel *slash, QWidget *divisor, int row)
{
    auto *rates = new QHBoxLayout;
    rates->addWidget(rate);
    rates->addWidget(slash);
    rates->addWidget(divisor);
    g->addWidget(caption, row, 0);
    g->addLayout(rates, row, 1);
}

// A group of check boxes two to a row.
void placeChecks(QGroupBox *box, const QVector<QCheckBox *> &checks, int first, int last)
{
    auto *g = new QGridLayout(box);
    for (int b = first; b <= last; ++b)
        g->addWidget(checks[b], (b - first) / 2, (b - first) % 2);
}

} // namespace

void Gy_Material::buildPanel()
{
    // The panel first, so that its controls lead the window's tab order.
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *outer = new QVBoxLayout(Frame1);
    SSTab1 = new QTabWidget(Frame1);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *basic = new QWidget;
    auto *extra = new QWidget;
    auto *basicGrid = new QGridLayout(basic);
    auto *extraGrid = new QGridLayout(extra);

    createPanelControls();
    layOutBasicPage(basic, basicGrid);
    layOutExtraPage(extra, extraGrid);

    // The page tabs are chosen with the mouse (or by the save and the field
    // checks): the panel's fields lead the window's tab order.
    SSTab1->setFocusPolicy(Qt::NoFocus);
    SSTab1->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : SSTab1->tabBar()->findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);
    SSTab1->addTab(basic, QStringLiteral("基本信息"));
    SSTab1->addTab(extra, QStringLiteral("辅助信息"));
    outer->addWidget(SSTab1, 1);

    buildPanelButtons(outer);
    chainPanelTabs();
    connectPanelControls();
}

void Gy_Material::createPanelControls()
{
    LrText.fill(nullptr, MaterialPanelValues::kFields);
    TsLabel.fill(nullptr, MaterialPanelValues::kFields);
    Ydcommand1.fill(nullptr, MaterialPanelValues::kFields);
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        auto *f = new PanelField(Frame1);
        f->setObjectName(QStringLiteral("LrText_%1").arg(i));
        f->applyFieldLayout(unlaidField(i));
        auto *label = new QLabel(QString::fromUtf8(kCaptions[i]), Frame1);
        label->setObjectName(QStringLiteral("TsLabel_%1").arg(i));
        label->setBuddy(f);
        LrText[i] = f;
        TsLabel[i] = label;
        const int index = i;
        f->setLookupHandler([this, index](EntryField &) { runGuarded([&] { LookupHeaderField(index); }); });
    }
    // The design's lookup buttons (and the array's first).
    for (int i : {0, 3, 4, 7, 10, 11, 12}) {
        auto *b = new QToolButton(Frame1);
        b->setObjectName(QStringLiteral("Ydcommand1_%1").arg(i));
        b->setText(QStringLiteral("…"));
        b->hide();
        LrText[i]->attachLookupButton(b);
        Ydcommand1[i] = b;
    }
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b) {
        auto *c = new QCheckBox(QString::fromUtf8(kCheckCaptions[b]), Frame1);
        c->setObjectName(QStringLiteral("LrCheck_%1").arg(b));
        LrCheck << c;
    }
    for (int k = 0; k < MaterialPanelValues::kLists; ++k) {
        auto *c = new QComboBox(Frame1);
        c->setObjectName(QStringLiteral("Lrcomb_%1").arg(k));
        Lrcomb << c;
    }
}

// Page 0: identity, units, classes, tax, attributes and control flags.
void Gy_Material::layOutBasicPage(QWidget *basic, QGridLayout *basicGrid)
{
    int row = 0;
    for (int i : {0, 1, 2, 14, 46, 47, 3, 4})
        placeField(basicGrid, TsLabel[i], LrText[i], Ydcommand1[i], row++, 0);
    placeRate(basicGrid, TsLabel[5], LrText[5], TsLabel[6], LrText[6], row++);
    placeField(basicGrid, TsLabel[7], LrText[7], Ydcommand1[7], row++, 0);
    placeRate(basicGrid, TsLabel[8], LrText[8], TsLabel[9], LrText[9], row++);
    for (int i : {10, 11, 12, 13})
        placeField(basicGrid, TsLabel[i], LrText[i], Ydcommand1[i], row++, 0);
    auto *frame2 = new QGroupBox(QStringLiteral("物料属性"), basic);
    frame2->setObjectName(QStringLiteral("Frame2"));
    placeChecks(frame2, LrCheck, 0, 5);
    auto *frame3 = new QGroupBox(QStringLiteral("控制信息"), basic);
    frame3->setObjectName(QStringLiteral("Frame3"));
    placeChecks(frame3, LrCheck, 6, 11);
    basicGrid->addWidget(frame2, 0, 3, 6, 1);
    basicGrid->addWidget(frame3, 6, 3, 6, 1);
    basicGrid->setColumnStretch(1, 1);
}

// Page 1: prices, stock limits, planning and technical data, lists,
// account names and stock figures.
void Gy_Material::layOutExtraPage(QWidget *extra, QGridLayout *extraGrid)
{
    const int extraOrder[] = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                              28, 29, 30, 31, 32, 33, 15, 16, 44, 45};
    int n = 0;
    for (int i : extraOrder) {
        placeField(extraGrid, TsLabel[i], LrText[i], nullptr, n % 11, (n / 11) * 2);
        ++n;
    }
    for (int k = 0; k < MaterialPanelValues::kLists; ++k) {
        auto *label = new QLabel(QString::fromUtf8(kListCaptions[k]), extra);
        label->setBuddy(Lrcomb[k]);
        placeField(extraGrid, label, Lrcomb[k], nullptr, 11 + k, 0);
    }
}

void Gy_Material::buildPanelButtons(QVBoxLayout *outer)
{
    auto *buttons = new QHBoxLayout;
    BcCommand = new QPushButton(QStringLiteral("保存(&S)"), Frame1);
    BcCommand->setObjectName(QStringLiteral("BcCommand"));
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), Frame1);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    Command1 = new QPushButton(QStringLiteral("|<"), Frame1);
    Command2 = new QPushButton(QStringLiteral("<"), Frame1);
    Command3 = new QPushButton(QStringLiteral(">"), Frame1);
    Command4 = new QPushButton(QStringLiteral(">|"), Frame1);
    int c = 1;
    for (QPushButton *b : {Command1, Command2, Command3, Command4}) {
        b->setObjectName(QStringLiteral("Command%1").arg(c));
        const int which = c++;
        connect(b, &QPushButton::clicked, this, guarded([this, which] { Navigate(which); }));
    }
    for (QPushButton *b : {BcCommand, QxCommand, Command1, Command2, Command3, Command4}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lblMsg = new QLabel(QStringLiteral("说明：此物料已被使用，只能修改部分属性!"), Frame1);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->hide();
    outer->addLayout(buttons);
    outer->addWidget(lblMsg);
}

// The tab order of the design: fields 0 to 14, boxes 0 to 5, 7 before 6,
// 8 to 11, fields 17 to 34, the lists among the planning fields, the
// view-only fields, the buttons, and fields 46 and 47 last (past the
// window's Enter limit).
void Gy_Material::chainPanelTabs()
{
    for (int i = 0; i <= 14; ++i)
        panelTabChain_ << LrText[i];
    for (int b : {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11})
        panelTabChain_ << LrCheck[b];
    for (int i = 17; i <= 34; ++i)
        panelTabChain_ << LrText[i];
    panelTabChain_ << Lrcomb[0] << LrText[35] << LrText[36] << Lrcomb[1];
    for (int i = 37; i <= 43; ++i)
        panelTabChain_ << LrText[i];
    panelTabChain_ << Lrcomb[2] << LrText[15] << LrText[16] << LrText[44] << LrText[45];
    panelTabChain_ << BcCommand << QxCommand << Command1 << Command2 << Command3 << Command4 << LrText[46]
                   << LrText[47];
}

void Gy_Material::connectPanelControls()
{
    // Field 3 passes its unit on to fields 4 and 7.
    EntryField *unit = LrText[3];
    connect(unit, &QLineEdit::textEdited, this, [this] { passOnPrimaryUnit(); });
    connect(unit, &EntryField::lookupChosen, this, [this] { passOnPrimaryUnit(); });
    connect(unit, &EntryField::contentAccepted, this, [this] { passOnPrimaryUnit(); });
    // Shelf life needs batches: ticking 6 ticks 7, clearing 7 clears 6.
    connect(LrCheck[6], &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            LrCheck[7]->setChecked(true);
    });
    connect(LrCheck[7], &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            LrCheck[6]->setChecked(false);
    });
    LrText[0]->installEventFilter(this);
    QxCommand->installEventFilter(this);
    connect(BcCommand, &QPushButton::clicked, this, guarded([this] {
                if (SaveRecord() && EditMode == Edit)
                    EnterBrowseState();
            }));
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &Gy_Material::CancelEdit));
}

void Gy_Material::buildWindow()
{
    resize(twipsToPixels(12000, this), twipsToPixels(8000, this));
    auto *outer = new QVBoxLayout(this);
    toolbars_ = new QHBoxLayout;
    setRecordActions([this] { LoadRecords(); }, [this] { openQueryDialog(); });
    SzToolbar = makeRecordToolbar(this, kTools, [this](const QString &key) { runToolbar(key); });
    browseOnlyKeys_ = {QStringLiteral("ymsz"), QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("zj"),
                       QStringLiteral("xg"),   QStringLiteral("sc"), QStringLiteral("sx"), QStringLiteral("cx")};
    toolbars_->addWidget(SzToolbar);
    toolbars_->addStretch(1);
    outer->addLayout(toolbars_);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    Tree_List = new QTreeWidget(this);
    Tree_List->setObjectName(QStringLiteral("Tree_List"));
    Tree_List->setHeaderHidden(true);
    Tree_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    imgSplitter = new QFrame(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->setFixedWidth(std::max(4, twipsToPixels(60, this)));
    imgSplitter->installEventFilter(this);
    picSplitter = new QFrame(this);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setFrameShape(QFrame::Box);
    picSplitter->setStyleSheet(QStringLiteral("background: gray"));
    picSplitter->hide();

    buildListTabs();
    body->addWidget(Tree_List);
    body->addWidget(imgSplitter);
    body->addWidget(StTab, 1);
    outer->addLayout(body, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &Gy_Material::RunQuery));
    connect(CzxsGrid, &Grid::DblClick, this, guarded(this, &Gy_Material::EditRecord));
    connect(Tree_List, &QTreeWidget::itemClicked, this, guarded([this](QTreeWidgetItem *item) { nodeClicked(item); }));

    for (qsizetype i = 1; i < panelTabChain_.size(); ++i)
        QWidget::setTabOrder(panelTabChain_.at(i - 1), panelTabChain_.at(i));
    installEnterToTab(this, 65);
    // Ctrl shortcuts act on release, whichever control has the focus.
    qApp->installEventFilter(this);
    Frame1->setEnabled(false);
    StTab->setTabEnabled(1, false);
    int x = splitterX_;
    SizeControls(x);
}

// --- opening and closing ---------------------------------------------------------------

void Gy_Material::FormLoad()
{
    if (loaded_)
        return;
    Connection &conn = Session::current().DataConnect();
    ReportTitle = QStringLiteral("物 料 档 案 设 置");
    delete pageSetup_;
    pageSetup_ = new DY_Dyymsz(kLayoutCode, this);

    fieldLayout_ = LoadTextInput(conn, kLayoutCode);
    LayoutHeaderFields();

    LoadGridFormat(conn, Session::current().params, *CzxsGrid, kLayoutCode, gridLayout_);
    GsToolbar = replaceGridFormatToolbar(GsToolbar, CzxsGrid, kLayoutCode, &gridLayout_, toolbars_, this);

    Add_Tree();

    showListTab(StTab, Frame1, CzxsGrid);
    EditMode = Browse;
    Str_RightEdit = QStringLiteral("Gy_material_Edit");

    for (int k = 0; k < MaterialPanelValues::kLists; ++k) {
        QComboBox *c = Lrcomb[k];
        c->clear();
        const RecordSet rs = conn.query(
            QStringLiteral("SELECT item_content FROM Xt_ComboList WHERE combo_code = ? ORDER BY item_index"),
            {QString::fromLatin1(kListCodes[k])});
        for (int r = 0; r < rs.recordCount(); ++r)
            c->addItem(rs.text(r, 0).trimmed());
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    }
    loaded_ = true;
}

void Gy_Material::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!loaded_ && !runGuarded([this] { FormLoad(); })) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    runGuarded([this] { connectQueryDialog(); });
}

void Gy_Material::closeEvent(QCloseEvent *event)
{
    delete pageSetup_;
    pageSetup_ = nullptr;
    loaded_ = false;
    // The conditions go with the window: the next opening starts afresh.
    unloadQueryDialog(kQuery);
    QDialog::closeEvent(event);
}

bool Gy_Material::eventFilter(QObject *watched, QEvent *event)
{
    if (isCancelPress(QxCommand, watched, event)) {
        runGuarded([this] { CancelEdit(); });
        return true;
    }
    if (watched == LrText.value(0) && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (EditMode == New && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runGuarded([this] { existingCodeLookup(); });
        return false;
    }
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QRect g = imgSplitter->geometry();
            picSplitter->setGeometry(g.x(), g.y(), std::max(2, g.width() / 2), std::max(1, g.height() - 1));
            picSplitter->show();
            picSplitter->raise();
            splitterDragging_ = true;
            return true;
        }
        case QEvent::MouseMove:
            if (splitterDragging_) {
                const int xTwips = pixelsToTwips(imgSplitter->x() + static_cast<QMouseEvent *>(event)->position().toPoint().x(), this);
                const int w = pixelsToTwips(width(), this);
                const int at = xTwips < 1000 ? 1000 : (xTwips > w - 1000 ? w - 1000 : xTwips);
                picSplitter->move(twipsToPixels(at, this), picSplitter->y());
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (splitterDragging_) {
                int x = pixelsToTwips(picSplitter->x(), this);
                SizeControls(x);
                picSplitter->hide();
                splitterDragging_ = false;
            }
            return true;
        default:
            break;
        }
    }
    if (const int key = releasedCtrlKey(this, watched, event); key && handleCtrlKey(key))
        return true;
    return QDialog::eventFilter(watched, event);
}

// --- the query dialog ---------------------------------------------------------------------

void Gy_Material::connectQueryDialog()
{
    if (!WindowRegistry::hasCurrent())
        return;
    auto *q = WindowRegistry::current().instance<QueryDialog>(kQuery);
    if (q && q != query_) {
        query_ = q;
        q->handOverToTimer(Timer1, this);
    }
}

void Gy_Material::openQueryDialog()
{
    connectQueryDialog();
    if (query_)
        WindowRegistry::current().showModal(kQuery, query_);
}

void Gy_Material::RunQuery()
{
    Timer1->stop();
    connectQueryDialog();
    if (!query_)
        return;
    WaitScope wait(this);
    LoadRecords(query_->condition());
}

// --- the list -----------------------------------------------------------------------------

void Gy_Material::LoadRecords(const QueryCondition &condition)
{
    showList(condition, false);
}

void Gy_Material::showList(const QueryCondition &condition, bool classList)
{
    ListCondition = condition;
    Grid &g = *CzxsGrid;
    GridRedrawOff redraw(g);
    delete pagedRows_;
    pagedRows_ = nullptr;
    g.setRows(g.FixedRows());
    Connection &conn = Session::current().DataConnect();
    const QString select = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM Gy_V_material");
    const QString order = QStringLiteral(" ORDER BY MNumber");
    // The fields of the list, asked once a window.
    if (listShape_.fieldCount() == 0)
        listShape_ = conn.query(select + Dialect::limit(0));
    QVector<LookupColumn> columns;
    for (int f = 0; f < listShape_.fieldCount(); ++f)
        columns << LookupColumn{.key = listShape_.fieldName(f), .field = listShape_.fieldName(f)};
    // The view keeps one row per material and every condition of this window
    // is on the material's own columns, so the table alone counts the list:
    // the whole table, or a class's range on its (invsortcode, MNumber) index.
    int count = -1;
    QueryCondition listCondition = condition;
    if (classList && condition.args.size() == 2 && !conn.dialect().isPostgres()) {
        // A class by its code range (lowest, past the highest), on SQLite.
        // Its pages would take the class's range on its index and sort the
        // whole class for every page: a long class is read in code order
        // instead, between its first and last code, with the class term kept
        // off that index (a unary plus keeps the column's collation), so that
        // a page walks the code order until it holds enough rows of the
        // class. (PostgreSQL's planner walks so by itself.) The ends come
        // with the count, from the first and last code of each class code
        // within the range, one index probe each (the class codes met by
        // stepping from one to the next on the index): ends taken over the
        // whole range would compare every code of it.
        const QVariant lo = condition.args.at(0), hi = condition.args.at(1);
        const RecordSet n = conn.query(
            QStringLiteral("WITH RECURSIVE c(v) AS ("
                           "SELECT MIN(invsortcode) FROM gy_material WHERE invsortcode >= ? AND invsortcode < ? "
                           "UNION ALL SELECT (SELECT MIN(invsortcode) FROM gy_material WHERE invsortcode > c.v AND invsortcode < ?) "
                           "FROM c WHERE c.v IS NOT NULL) "
                           "SELECT (SELECT COUNT(*) FROM gy_material WHERE invsortcode >= ? AND invsortcode < ?), "
                           "MIN(e.lo_code), MAX(e.hi_code) FROM ("
                           "SELECT (SELECT MIN(MNumber) FROM gy_material WHERE invsortcode = c.v) AS lo_code, "
                           "(SELECT MAX(MNumber) FROM gy_material WHERE invsortcode = c.v) AS hi_code "
                           "FROM c WHERE c.v IS NOT NULL) e"),
            {lo, hi, hi, lo, hi});
        count = int(n.toInt64(0, 0));
        if (count > pagedListFrom) {
            QueryCondition walk = condition;
            walk.sql.replace(QStringLiteral("invsortcode"), QStringLiteral("+invsortcode"));
            listCondition = andConditions(walk, {QStringLiteral("MNumber >= ? AND MNumber <= ?"), {n.at(0, 1), n.at(0, 2)}});
        }
    } else if (condition.isEmpty() || classList) {
        count = int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_material") + whereClause(condition), condition.args)
                        .toLongLong());
    }
    const QString sql = select + whereClause(listCondition) + order;
    // A condition of the query dialog mostly keeps a few rows that no index
    // finds: they are read up to one row past the limit, the whole list when
    // there are no more, rather than counted and then read.
    if (count < 0) {
        const RecordSet head = conn.query(sql + Dialect::limit(pagedListFrom + 1), listCondition.args);
        if (head.recordCount() <= pagedListFrom) {
            if (head.recordCount() > 0)
                g.AppendRecordSet(head, gridLayout_.fieldMap(head), gridLayout_.Settings.DataRowHeight);
            return;
        }
    }
    // A long list fills the first screen at once and the rest as it scrolls:
    // its rows come by pages, in the same order and with the same texts.
    auto list = std::make_shared<LookupList>();
    list->setPageLoadHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                           [] { QApplication::restoreOverrideCursor(); });
    if (list->openPaged(conn, BoundQuery{sql, listCondition.args}, columns, QStringLiteral("MNumber"),
                        QStringLiteral("MName"), pagedListFrom, listPageRows, true, count)) {
        pagedRows_ = new PagedGridRows(g, list, gridLayout_.fieldMap(listShape_), gridLayout_.Settings.DataRowHeight);
        pagedRows_->show();
        return;
    }
    const RecordSet rs = conn.query(sql, listCondition.args);
    if (rs.recordCount() > 0)
        g.AppendRecordSet(rs, gridLayout_.fieldMap(rs), gridLayout_.Settings.DataRowHeight);
}

QString Gy_Material::listColumns()
{
    return kListColumns;
}

void Gy_Material::FillGridRows(const RecordSet &rs, int row)
{
    for (const ListColumn &c : kList) {
        const int col = gridLayout_.ColOf(QString::fromLatin1(c.key));
        if (col < 0 || !rs.hasField(c.column))
            continue;
        QString text = rs.trimmed(c.column);
        if (c.emptyZero) {
            const Decimal d = rs.dec(c.column);
            text = d.isZero() ? QString() : d.toString();
        }
        CzxsGrid->setTextMatrix(row, col, text);
    }
}

bool Gy_Material::isDataRow() const
{
    return isListDataRow(*CzxsGrid);
}

QString Gy_Material::currentCode() const
{
    return listRowCode(*CzxsGrid, gridLayout_);
}

void Gy_Material::PrintList(bool preview)
{
    printRecordList(*CzxsGrid, pageSetup_, ReportTitle, preview, this);
}

// --- the tree -------------------------------------------------------------------------------

QTreeWidgetItem *Gy_Material::node(const QString &key) const
{
    QTreeWidgetItemIterator it(Tree_List);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    return nullptr;
}

void Gy_Material::Add_Tree()
{
    Tree_List->clear();
    auto *root = new QTreeWidgetItem(Tree_List, QStringList{QStringLiteral("库存物料分类")});
    root->setData(0, Qt::UserRole, QStringLiteral("T"));
    QHash<QString, QTreeWidgetItem *> byCode;
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT InvSortCode, InvSortName, ParentCode FROM Kf_InvSort ORDER BY InvSortCode"));
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString code = rs.text(r, 0).trimmed();
        const QString parent = rs.text(r, 2).trimmed();
        // A class whose parent is not (yet) in the tree hangs under the root.
        QTreeWidgetItem *under = parent.isEmpty() ? root : byCode.value(parent.toLower(), root);
        auto *item = new QTreeWidgetItem(under, QStringList{nodeText(code, rs.text(r, 1).trimmed())});
        item->setData(0, Qt::UserRole, QStringLiteral("T") + code);
        byCode.insert(code.toLower(), item);
    }
    Tree_List->expandAll();
}

void Gy_Material::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    if (key == QLatin1String("T")) {
        LoadRecords();
        return;
    }
    QueryConditionBuilder b(Session::current().DataConnect().dialect(), {QStringLiteral("invsortcode")});
    b.add(QStringLiteral("invsortcode"), QueryCompare::CodePrefix, key.mid(1).trimmed());
    showList(b.condition(), true);
}

void Gy_Material::SizeControls(int &x)
{
    const int w = pixelsToTwips(width(), this);
    if (x < 2000)
        x = 2000;
    if (x > w - 5000)
        x = w - 5000;
    splitterX_ = x;
    Tree_List->setFixedWidth(std::max(0, twipsToPixels(x - 100, this)));
}

// --- the panel --------------------------------------------------------------------------------

MaterialStore Gy_Material::store()
{
    return MaterialStore(Session::current().DataConnect(), fieldLayout_);
}

void Gy_Material::LayoutHeaderFields()
{
    LoadingGuard guard(*this);
    for (int i = 0; i < LrText.size(); ++i) {
        EntryField *f = LrText.at(i);
        const FieldLayout *row = fieldLayout_.field(i);
        if (!row) {
            f->applyFieldLayout(unlaidField(i));
            continue;
        }
        f->applyFieldLayout(panelFieldLayout(*row));
        if (row->hasLookup) {
            QToolButton *b = Ydcommand1.at(i);
            if (!b && !row->lookupButtonInDesign) {
                b = new QToolButton(Frame1);
                b->setObjectName(QStringLiteral("Ydcommand1_%1").arg(i));
                b->setText(QStringLiteral("…"));
                f->attachLookupButton(b);
                b->move(f->geometry().right() + 1, f->y());
                Ydcommand1[i] = b;
            }
            if (b)
                b->show();
        } else if (QToolButton *b = Ydcommand1.at(i)) {
            b->hide();
        }
    }
}

void Gy_Material::LookupHeaderField(int index)
{
    lookupPanelField(LrText.value(index));
}

bool Gy_Material::CheckHeaderField(int index)
{
    return checkPanelField(LrText.value(index));
}

MaterialPanelValues Gy_Material::panelValues() const
{
    MaterialPanelValues v;
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        v.text[i] = LrText[i]->text();
        v.tag[i] = LrText[i]->tag();
        v.checked[i] = LrText[i]->isChecked();
    }
    for (int k = 0; k < MaterialPanelValues::kLists; ++k)
        v.list[k] = Lrcomb[k]->currentText();
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        v.check[b] = LrCheck[b]->isChecked();
    return v;
}

void Gy_Material::showPanelValues(const MaterialPanelValues &v, bool asEdits)
{
    std::optional<LoadingGuard> guard;
    if (!asEdits)
        guard.emplace(*this);
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        EntryField *f = LrText[i];
        if (!asEdits) {
            // The tag (code) before the text (name).
            f->setTag(v.tag[i]);
            f->setValue(v.text[i], v.tag[i]);
            continue;
        }
        // As if typed: a changed field is cleaned and limited by its type and
        // checked again on saving.
        if (f->text() == v.text[i] && f->tag() == v.tag[i])
            continue;
        f->setTag(v.tag[i]);
        f->setText(v.text[i]);
        f->markUnchecked();
        if (i == 3)
            passOnPrimaryUnit();
    }
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        LrCheck[b]->setChecked(v.check[b]);
    for (int k = 0; k < 2; ++k) {
        QComboBox *c = Lrcomb[k];
        const QString t = v.list[k].trimmed();
        if (t.isEmpty()) {
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            continue;
        }
        int at = c->findText(t);
        if (at < 0) {
            // A stored item the list no longer offers is still shown.
            c->addItem(t);
            at = c->count() - 1;
        }
        c->setCurrentIndex(at);
    }
    const QString p = v.list[2].trimmed().left(1).toUpper();
    const int pos = p == QLatin1String("P") ? 1 : (p == QLatin1String("C") ? 2 : 0);
    Lrcomb[2]->setCurrentIndex(Lrcomb[2]->count() > pos ? pos : (Lrcomb[2]->count() > 0 ? 0 : -1));
}

void Gy_Material::passOnPrimaryUnit()
{
    if (isLoading())
        return;
    LoadingGuard guard(*this);
    for (int to : {4, 7})
        LrText[to]->setValue(LrText[3]->text(), LrText[3]->tag());
}

void Gy_Material::FillRecordPanel(const RecordSet &rs)
{
    showPanelValues(MaterialPanelValues::fromView(rs), false);
}

void Gy_Material::EnableUsedMaterialFields(bool enabled)
{
    for (int i : {3, 4, 5, 6, 7, 8, 9, 17})
        LrText[i]->setEnabled(enabled);
    for (int i : {3, 4, 7})
        if (Ydcommand1[i])
            Ydcommand1[i]->setEnabled(enabled);
    for (int b = 0; b <= 7; ++b)
        LrCheck[b]->setEnabled(enabled);
}

bool Gy_Material::ShowRecord(int mode)
{
    LoadingGuard guard(*this);
    SetNavigationButtons();
    lblMsg->hide();
    if (mode == New) {
        SSTab1->setCurrentIndex(0);
        EnableUsedMaterialFields(true);
        std::array<QString, MaterialPanelValues::kLists> first;
        for (int k = 0; k < MaterialPanelValues::kLists; ++k)
            first[k] = Lrcomb[k]->count() > 0 ? Lrcomb[k]->itemText(0) : QString();
        // Every box cleared, the stop flag too: a new material is in use.
        showPanelValues(MaterialPanelValues::forNew(first), false);
        return true;
    }
    const QString code = currentCode();
    CurrentRecordSql = code;
    MaterialStore s = store();
    const RecordSet rs = s.viewRow(code);
    if (rs.recordCount() == 0) {
        ShowMsg(CodeTableText::RowGone, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    FillRecordPanel(rs);
    bool inUse = false;
    try {
        inUse = s.isInUse(code);
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        ShowMsg(CodeTableText::InUseTestFailed, MsgOk, IconInformation);
        CancelEdit();
        return false;
    }
    EnableUsedMaterialFields(!inUse);
    lblMsg->setVisible(inUse);
    return true;
}

void Gy_Material::existingCodeLookup()
{
    const QString code = LrText[0]->text().trimmed();
    if (code.isEmpty())
        return;
    CurrentRecordSql = code;
    const RecordSet rs = store().viewRow(code);
    if (rs.recordCount() == 0)
        return;
    // Shown as entries of the new material: the save then refuses the code,
    // or stores the values under another one.
    MaterialPanelValues v = MaterialPanelValues::fromView(rs);
    v.text[0] = LrText[0]->text();
    showPanelValues(v, true);
}

void Gy_Material::AddRecord()
{
    if (checkOperatorRight(Str_RightEdit, true))
        BeginNewRecord();
}

void Gy_Material::BeginNewRecord()
{
    EnterEditState();
    EditMode = New;
    ShowRecord(New);
    LrText[0]->setEnabled(true);
    focusField(0);
}

void Gy_Material::EditRecord()
{
    if (!checkOperatorRight(Str_RightEdit, false)) {
        // The material may be looked at; it cannot be saved while the window is open.
        BcCommand->setEnabled(false);
    }
    if (!isDataRow())
        return;
    EditMode = Edit;
    if (!ShowRecord(Edit))
        return;
    EnterEditState();
    focusField(1);
    LrText[0]->setEnabled(false);
}

void Gy_Material::Navigate(int which)
{
    Grid &g = *CzxsGrid;
    const int first = g.FixedRows();
    const int last = g.Rows() - 1;
    if (last < first)
        return;
    int row = g.Row();
    switch (which) {
    case 1:
        row = first;
        break;
    case 2:
        if (row <= first)
            return;
        --row;
        break;
    case 3:
        if (row >= last)
            return;
        ++row;
        break;
    default:
        row = last;
        break;
    }
    g.Select(row, std::max(0, gridLayout_.Settings.BeginCol));
    SetNavigationButtons();
    EditMode = Edit;
    if (!ShowRecord(Edit))
        return;
    focusField(1);
    LrText[0]->setEnabled(false);
}

void Gy_Material::SetNavigationButtons()
{
    const Grid &g = *CzxsGrid;
    const int first = g.FixedRows();
    const int last = g.Rows() - 1;
    const int row = g.Row();
    const bool two = last - first >= 1;
    Command1->setEnabled(two && row > first);
    Command2->setEnabled(two && row > first);
    Command3->setEnabled(two && row < last);
    Command4->setEnabled(two && row < last);
}

void Gy_Material::DeleteRecord()
{
    if (!checkOperatorRight(Str_RightEdit, true))
        return;
    if (!isDataRow())
        return;
    if (ShowMsg(CodeTableText::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const int row = CzxsGrid->Row();
    if (const auto refusal = store().remove(currentCode())) {
        showRefusal(*refusal);
        return;
    }
    CzxsGrid->RemoveItem(row);
}

void Gy_Material::focusField(int index)
{
    const int page = (index >= 15 && index <= 45) ? 1 : 0;
    SSTab1->setCurrentIndex(page);
    if (EntryField *f = LrText.value(index))
        f->setFocus(Qt::OtherFocusReason);
}

void Gy_Material::focusCheckBox(int box)
{
    SSTab1->setCurrentIndex(0);
    if (QCheckBox *c = LrCheck.value(box))
        c->setFocus(Qt::OtherFocusReason);
}

void Gy_Material::showRefusal(const MaterialRefusal &r)
{
    if (r.firstPage)
        SSTab1->setCurrentIndex(0);
    ShowMsg(r.message, MsgOk, r.icon);
    if (r.field >= 0)
        focusField(r.field);
    else if (r.checkBox >= 0)
        focusCheckBox(r.checkBox);
}

bool Gy_Material::SaveRecord()
{
    SSTab1->setCurrentIndex(0);
    const bool isNew = EditMode == New;
    MaterialPanelValues v = panelValues();
    const MaterialPanelValues before = v;
    const auto refusal = store().save(v, isNew);
    // What the field checks found (names, codes, dates) shows in the panel.
    {
        LoadingGuard guard(*this);
        for (int i = 0; i < MaterialPanelValues::kFields; ++i)
            if (v.checked[i] && (!before.checked[i] || v.text[i] != before.text[i] || v.tag[i] != before.tag[i]))
                LrText[i]->setValue(v.text[i], v.tag[i]);
    }
    if (refusal) {
        showRefusal(*refusal);
        return false;
    }
    const QString code = v.text[0].trimmed();
    CurrentRecordSql = code;
    // The row is stored; reading it back for the list cannot undo that.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM Gy_V_material WHERE MNumber = ?"), {code});
    Grid &g = *CzxsGrid;
    if (isNew) {
        if (rs.recordCount() > 0)
            FillGridRows(rs, addListRow(g, gridLayout_, true));
        ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
        ShowRecord(New);
        focusField(0);
        sortListByCode(g, gridLayout_, SortStringNoCaseAscending);
        return true;
    }
    if (rs.recordCount() > 0 && isDataRow())
        FillGridRows(rs, g.Row());
    return true;
}

// --- registration -----------------------------------------------------------------------------

void registerMaterialWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_MaterialKind, [] { return freshWindow<Gy_Material>(); });
    registry.registerKind(Gy_MaterialQueryKind, [] { return new Gy_MaterialQuery; });
    registry.registerKind(Cg_CgwlflSetKind, [] { return freshWindow<Cg_CgwlflSet>(); });
}

} // namespace ly
