// The material file's record panel: its controls on the two pages, its
// buttons and tab order, its fields laid out as their layout rows say, and
// what it holds read and written as values.
#include "basedata/Gy_Material.h"

#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

namespace {

// The panel's captions by field index.
const char *const kCaptions[MaterialPanelValues::kFields] = {
    "物料编码:", "型号:", "封装:", "主计量单位:", "采购计量单位:", "采购换算率:", "/", "销售计量单位:",
    "销售换算率:", "/", "所属采购分类:", "所属库存分类:", "默认分配仓库:", "税率%:", "材质:", "销售收入科目:",
    "增值税科目:", "计划价:", "参考成本:", "参考售价:", "QTN:", "最新入库成本:", "最新出库成本:", "最高价格:",
    "最高库存:", "最低库存:", "安全库存:", "积压标准:", "综合库存量:", "现有库存:", "已分配库存:", "可用库存:",
    "在订量:", "待验量:", "提前期:", "经济批量:", "工艺路线代码:", "检验方式:", "单位重量:", "单位体积:",
    "条行码:", "低位码:", "零件号:", "图号:", "原材料科目:", "进项增值税科目:", "描述:", "品牌:",
};
// The position in this table is the box's index in LrCheck. Boxes 0 to 5 go into the first group
// of the basic page and 6 to 11 into the second, and 6 and 7 are tied together in
// connectPanelControls.
const char *const kCheckCaptions[MaterialPanelValues::kChecks] = {
    "销售", "外购", "自制", "生产耗用", "劳务费用", "委托加工", "保质期管理", "批次管理", "亏吨", "检验", "备品备件", "停用标志",
};
const char *const kListCaptions[MaterialPanelValues::kLists] = {"批量方法:", "ABC分类:", "制造采购托外标志:"};
const int kLookupFields[] = {3, 4, 7, 10, 11, 12};

// A field without a layout row: free text, never checked.
FieldLayout unlaidField(int index)
{
    FieldLayout f;
    f.index = index;
    f.checkMoment = CheckMoment::Never;
    return f;
}

} // namespace

// --- building ---------------------------------------------------------------------

namespace {

// A field's label, the field and its lookup button side by side.
void placeField(QGridLayout *g, QLabel *label, QWidget *w, QWidget *button, int row, int col)
{
    // The three parts take columns col, col + 1 and col + 2; without a button the third stays
    // free. The extra page steps its columns by two and so passes no button, which would land on
    // the next label.
    g->addWidget(label, row, col);
    g->addWidget(w, row, col + 1);
    if (button)
        g->addWidget(button, row, col + 2);
}

// A conversion rate and its divisor on one row, under the rate's caption.
void placeRate(QGridLayout *g, QLabel *caption, QWidget *rate, QLabel *slash, QWidget *divisor, int row)
{
    // The rate, the slash and the divisor share grid column 1, so the pair lines up with the
    // single fields above and below it.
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
    // The place counts from the group's own first box: with first = 6, box 9 gives 3 / 2 = 1 and 3
    // % 2 = 1, the second row's second column.
    auto *g = new QGridLayout(box);
    for (int b = first; b <= last; ++b)
        g->addWidget(checks[b], (b - first) / 2, (b - first) % 2);
}

} // namespace

// Builds the whole panel once. The order matters: the controls must exist before the pages place
// them, and the buttons before chainPanelTabs and connectPanelControls use them.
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

    // The controls start as children of Frame1; adding them to a page's grid makes them children
    // of that page, which the tab widget takes over in addTab.
    createPanelControls();
    layOutBasicPage(basic, basicGrid);
    layOutExtraPage(extra, extraGrid);

    // The page tabs are chosen with the mouse (or by the save and the field
    // checks): the panel's fields lead the window's tab order.
    SSTab1->setFocusPolicy(Qt::NoFocus);
    SSTab1->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The tab bar has child widgets of its own, such as its scroll buttons, and the bar's focus
    // policy does not reach them.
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
    // The arrays get their full size first, so that each control is stored under its field index.
    // An entry of Ydcommand1 stays null where the field has no lookup button, and its users test
    // for that.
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
        // The handler captures a copy of the index, as it runs long after this loop has ended.
        f->setLookupHandler([this, index](EntryField &) { runGuarded([&] { LookupHeaderField(index); }); });
    }
    // The design's lookup buttons (and the array's first).
    for (int i : {0, 3, 4, 7, 10, 11, 12}) {
        // A lookup button stays hidden until LayoutHeaderFields finds a layout row with a lookup
        // for its field.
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
    // The row counter runs through fields and rates alike: the first eight fields take rows 0 to
    // 7, the rate of field 5 row 8, field 7 row 9, the rate of field 8 row 10 and the last four
    // fields rows 11 to 14.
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
    // Column 3 is the first one free beside label, field and button. The two groups span rows 0 to
    // 5 and 6 to 11 there, next to the fields.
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
    // Fields fill columns of eleven rows downwards. The twelfth, field 34, has n = 11 and so goes
    // to row 0, grid column 2; the last, field 45, has n = 30 and goes to row 8, column 4.
    int n = 0;
    for (int i : extraOrder) {
        placeField(extraGrid, TsLabel[i], LrText[i], nullptr, n % 11, (n / 11) * 2);
        ++n;
    }
    // The lists start at row 11, just below the eleven rows the fields use, under the first column
    // pair.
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
        // Each button keeps its own number, 1 for the first record to 4 for the last, while c goes
        // on counting.
        const int which = c++;
        connect(b, &QPushButton::clicked, this, guarded([this, which] { Navigate(which); }));
    }
    for (QPushButton *b : {BcCommand, QxCommand, Command1, Command2, Command3, Command4}) {
        // In a dialog an auto-default button can be pressed by Enter while a field has the focus;
        // these buttons answer only when they are used themselves.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lblMsg = new QLabel(kMaterialInUseNotice, Frame1);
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
    // The chain is only appended to, so this runs once. It holds each of the 48 fields, 12 boxes,
    // 3 lists and 6 buttons exactly one time; a new control must be added here by hand.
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
    // Qt sends textEdited only for typing, not for a text set by code, so a looked-up or accepted
    // unit needs the two other signals.
    connect(unit, &QLineEdit::textEdited, this, [this] { passOnPrimaryUnit(); });
    connect(unit, &EntryField::lookupChosen, this, [this] { passOnPrimaryUnit(); });
    connect(unit, &EntryField::contentAccepted, this, [this] { passOnPrimaryUnit(); });
    // Shelf life needs batches: ticking 6 ticks 7, clearing 7 clears 6.
    connect(LrCheck[6], &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            LrCheck[7]->setChecked(true);
    });
    // The two handlers cannot chase each other: ticking 6 ticks 7, whose handler does nothing when
    // on, and clearing 7 clears 6, whose handler does nothing when off.
    connect(LrCheck[7], &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            LrCheck[6]->setChecked(false);
    });
    LrText[0]->installEventFilter(this);
    QxCommand->installEventFilter(this);
    // Only a successful save of an edited record goes back to browsing; after a failed save, or in
    // another mode, this handler leaves the state as it is.
    connect(BcCommand, &QPushButton::clicked, this, guarded([this] {
                if (SaveRecord() && EditMode == Edit)
                    EnterBrowseState();
            }));
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &Gy_Material::CancelEdit));
}

// --- the panel's fields and values ------------------------------------------------------------

void Gy_Material::LayoutHeaderFields()
{
    // While the guard stands, a change of field 3 is not passed on to fields 4 and 7.
    LoadingGuard guard(*this);
    for (int i = 0; i < LrText.size(); ++i) {
        EntryField *f = LrText.at(i);
        const FieldLayout *row = fieldLayout_.field(i);
        // A field whose row is gone is set back to the free-text layout, so nothing of an earlier
        // layout stays on it.
        if (!row) {
            f->applyFieldLayout(unlaidField(i));
            continue;
        }
        f->applyFieldLayout(panelFieldLayout(*row));
        if (row->hasLookup) {
            QToolButton *b = Ydcommand1.at(i);
            // A row may ask for a lookup where the design has no button. The button made here is
            // kept in Ydcommand1, so the next layout finds it and merely shows it again. A row
            // that claims a design button which does not exist gets none.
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
            // A button is hidden rather than deleted, as a later layout may ask for it again.
            b->hide();
        }
    }
}

void Gy_Material::LookupHeaderField(int index)
{
    // value() yields a null pointer for an index outside the array, where the subscript operator
    // must not be used.
    lookupPanelField(LrText.value(index));
}

bool Gy_Material::CheckHeaderField(int index)
{
    return checkPanelField(LrText.value(index));
}

MaterialPanelValues Gy_Material::panelValues() const
{
    // A snapshot of the panel. For the kept code and the kept row it records only whether there is
    // one, and showPanelValues does not write these two flags back.
    MaterialPanelValues v;
    for (int i = 0; i < MaterialPanelValues::kFields; ++i) {
        v.text[i] = LrText[i]->text();
        v.tag[i] = LrText[i]->tag();
        v.checked[i] = LrText[i]->isChecked();
        v.kept[i] = LrText[i]->keptCode().has_value();
        v.confirmed[i] = LrText[i]->keptRow().has_value();
    }
    // The list's text is taken, not its position, as showPanelValues looks the first two lists up
    // by text and reads the third by its first letter.
    for (int k = 0; k < MaterialPanelValues::kLists; ++k)
        v.list[k] = Lrcomb[k]->currentText();
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        v.check[b] = LrCheck[b]->isChecked();
    return v;
}

// Shows values in one of two ways: as a loaded record, under a loading guard and with every field
// set, or as edits, where only differing fields are set and marked for checking.
void Gy_Material::showPanelValues(const MaterialPanelValues &v, bool asEdits)
{
    // The guard is optional because it must last to the end of the method, boxes and lists
    // included, but only for a loaded record.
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
        // This comes after the comparison above, so a field that already holds the same text and
        // tag keeps the result of its last check.
        f->setValue(v.text[i], v.tag[i]);
        f->markUnchecked();
        // A value set by code sends no textEdited, so the unit is passed on by hand. Fields 4 and
        // 7 come later in the loop and their own values win: with field 3 "kg" and field 4 "box",
        // field 4 first becomes "kg" and then "box".
        if (i == 3)
            passOnPrimaryUnit();
    }
    for (int b = 0; b < MaterialPanelValues::kChecks; ++b)
        LrCheck[b]->setChecked(v.check[b]);
    // The first two lists are matched by their text. An empty value picks the first item, or none
    // at all when the list has no items.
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
    // The third list goes by the first letter alone, in either case: "p" gives position 1, "C"
    // position 2, anything else 0. If the list is too short for the position, its first item is
    // taken, or none when it is empty.
    const QString p = v.list[2].trimmed().left(1).toUpper();
    const int pos = p == QLatin1String("P") ? 1 : (p == QLatin1String("C") ? 2 : 0);
    Lrcomb[2]->setCurrentIndex(Lrcomb[2]->count() > pos ? pos : (Lrcomb[2]->count() > 0 ? 0 : -1));
}

// Copies field 3's text and tag over fields 4 and 7, whatever they held. It does nothing during
// loading, so that a record's own units are kept.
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
    // A stored record is shown as loaded, not as edits: its fields are not marked unchecked here,
    // and field 3 does not overwrite units 4 and 7.
    showPanelValues(MaterialPanelValues::fromView(rs), false);
}

// Switches the units, their rates and divisors, field 17 and boxes 0 to 7 together with the unit
// lookup buttons. Boxes 8 to 11 and the other fields are left as they are.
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

} // namespace ly
