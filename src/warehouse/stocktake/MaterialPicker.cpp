/*
 * Turns ticked material classes into a list of material codes. Each opening loads the grid layout
 * and the class tree; a tick then spreads to the matching tree nodes, and the ticked codes drive a
 * stock query that refills the grid with every row selected. Row selection lives in the grid's row
 * data, while a counter of own changes keeps ticks set by code from being handled like the
 * operator's. Only confirming fills the result, and closing any other way empties it.
 */
#include "warehouse/stocktake/MaterialPicker.h"

#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ly {

namespace {

const QColor kSelectedRow(0, 0, 128);
const QColor kSelectedText(255, 255, 255);

// The class code is kept apart from the visible text, which joins code and name. The root carries
// an empty code.
QString codeOfNode(const QTreeWidgetItem *item) { return item->data(0, Qt::UserRole).toString(); }

} // namespace

KF_FrmMateChoice::KF_FrmMateChoice(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KF_FrmMateChoice"));
    setWindowTitle(QStringLiteral("物料选择"));
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    vs = new Grid(this);
    vs->setObjectName(QStringLiteral("vs"));
    CmdChoice = new QPushButton(QStringLiteral("选定"), this);
    CmdChoice->setObjectName(QStringLiteral("CmdChoice"));
    CmdExit = new QPushButton(QStringLiteral("退出"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));

    auto *panes = new QHBoxLayout;
    panes->addWidget(TreeView, 1);
    panes->addWidget(vs, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdChoice);
    buttons->addWidget(CmdExit);
    auto *main = new QVBoxLayout(this);
    main->addLayout(panes, 1);
    main->addLayout(buttons);
    resize(twipsToPixels(9600), twipsToPixels(6000));

    // itemChanged also fires for ticks set by code. Without the counter, one tick on a branch
    // would start a cascade and a stock query again for each node it changes.
    connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        if (ownChanges_ == 0)
            runGuarded([this, item] { nodeChecked(item); });
    });
    connect(vs, &Grid::Click, this, [this] {
        // Clicks on the fixed header rows or outside the rows must not toggle anything.
        const int row = vs->MouseRow();
        if (row >= vs->FixedRows() && row < vs->Rows())
            setRowSelected(row, !isRowSelected(row));
    });
    connect(CmdChoice, &QPushButton::clicked, this, [this] { choose(); });
    connect(CmdExit, &QPushButton::clicked, this, [this] { leave(); });
}

void KF_FrmMateChoice::setWindowParams(const MaterialPickerParams &params)
{
    // Every showing starts afresh: nothing ticked, nothing listed.
    warehouse_ = params.warehouse.trimmed();
    result_ = {};
    chosen_ = false;
    // A hidden window is left alone here, because showEvent loads it; loading now would read
    // everything twice.
    if (isVisible())
        openPicker();
}

void KF_FrmMateChoice::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    result_ = {};
    chosen_ = false;
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Reloading then would throw away the operator's ticks.
    if (!event->spontaneous())
        openPicker();
}

void KF_FrmMateChoice::openPicker()
{
    setUp_.run(
        objectName(),
        [this] {
            const QString code = QStringLiteral("KF_MateChoice");
            requireSetUpRows(LoadGridFormat(*vs, code, layout), QStringLiteral("Xt_Grid"), code);
            vs->setExplorerBar(0);
            LoadClassTree();
            vs->setRows(vs->FixedRows());
        },
        [this] {
            ++ownChanges_;
            TreeView->clear();
            // clear() deletes the tree items, so the pointers kept in nodes_ must go with them.
            nodes_.clear();
            --ownChanges_;
            vs->setRows(vs->FixedRows());
        });
}

void KF_FrmMateChoice::LoadClassTree()
{
    ++ownChanges_;
    TreeView->clear();
    nodes_.clear();
    auto *root = new QTreeWidgetItem(TreeView, {QStringLiteral("物料选择")});
    root->setData(0, Qt::UserRole, QString());
    root->setCheckState(0, Qt::Unchecked);
    // Under the empty key the root is found by classNode("") and by classes whose ParentCode is
    // empty.
    nodes_.insert(QString(), root);
    // By code every parent comes before its children.
    RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT InvSortCode, InvSortName, ParentCode FROM Kf_InvSort ORDER BY InvSortCode"));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString code = rs.trimmed(u"InvSortCode");
        // A class whose parent is no class hangs under the root.
        QTreeWidgetItem *parent = nodes_.value(rs.trimmed(u"ParentCode"), root);
        // Both texts go into one arg call, so a "%2" inside a code is not mistaken for a place
        // marker.
        auto *node = new QTreeWidgetItem(parent, {QStringLiteral("(%1)%2").arg(code, rs.trimmed(u"InvSortName"))});
        node->setData(0, Qt::UserRole, code);
        node->setCheckState(0, Qt::Unchecked);
        nodes_.insert(code, node);
    }
    TreeView->expandAll();
    --ownChanges_;
}

QTreeWidgetItem *KF_FrmMateChoice::classNode(const QString &code) const { return nodes_.value(code.trimmed()); }

// The ticks are spread first because the reload reads them back from the tree. Ancestors keep
// their state: after unticking a child its parent stays ticked, yet the child's materials
// disappear, since the query matches exact class codes.
void KF_FrmMateChoice::nodeChecked(QTreeWidgetItem *item)
{
    CheckClassBranch(codeOfNode(item), item->checkState(0) == Qt::Checked);
    LoadClassMaterials();
}

void KF_FrmMateChoice::CheckClassBranch(const QString &code, bool ticked)
{
    ++ownChanges_;
    // Membership goes by code prefix, not by position in the tree: "01" reaches "01" and "0102"
    // but not "02". The root's empty prefix matches every node.
    const QString prefix = code.trimmed();
    for (auto it = nodes_.cbegin(); it != nodes_.cend(); ++it)
        if (it.key().startsWith(prefix))
            it.value()->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    --ownChanges_;
}

QStringList KF_FrmMateChoice::classList() const
{
    QStringList codes;
    // The iterator walks the tree from top to bottom, whereas nodes_ is a hash without a usable
    // order. The root is passed over because its empty code is no class.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked && !codeOfNode(*it).isEmpty())
            codes << codeOfNode(*it);
    return codes;
}

void KF_FrmMateChoice::LoadClassMaterials()
{
    // Emptied before the early return, so unticking the last class leaves no old rows behind.
    // Returning there also avoids an empty IN list, which is not valid SQL.
    vs->setRows(vs->FixedRows());
    const QStringList classes = classList();
    if (classes.isEmpty())
        return;
    QStringList marks;
    // The warehouse must come first, as its placeholder precedes the class list. Two ticked
    // classes give IN (?,?) and three arguments.
    QVariantList args{warehouse_};
    for (const QString &c : classes) {
        marks << QStringLiteral("?");
        args << c;
    }
    RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT DISTINCT MNumber, MName, Model, PrimaryUnitName FROM KF_V_NowQuan "
                       "WHERE WhCode = ? AND InvSortCode IN (%1) ORDER BY MNumber")
            .arg(marks.join(QLatin1Char(','))),
        args);
    // A negative index means the layout lacks that column; its cells are then skipped below.
    const int cols[] = {layout.ColOf(u"001"), layout.ColOf(u"002"), layout.ColOf(u"003"), layout.ColOf(u"004")};
    const QStringView fields[] = {u"MNumber", u"MName", u"Model", u"PrimaryUnitName"};
    vs->setRedraw(false);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const int row = vs->Rows();
        vs->setRows(row + 1);
        if (layout.Settings.DataRowHeight > 0)
            vs->setRowHeight(row, layout.Settings.DataRowHeight);
        for (int i = 0; i < 4; ++i)
            if (cols[i] >= 0)
                vs->setTextMatrix(row, cols[i], rs.trimmed(fields[i]));
        // Each reload selects all rows again, so rows deselected by hand come back selected after
        // the next tick.
        setRowSelected(row, true);
    }
    vs->setRedraw(true);
}

bool KF_FrmMateChoice::isRowSelected(int row) const { return vs->RowData(row).toBool(); }

void KF_FrmMateChoice::setRowSelected(int row, bool selected)
{
    // The row data is what isRowSelected reads; the colours only mirror it.
    vs->setRowData(row, selected);
    vs->setRowBackColor(row, selected ? kSelectedRow : QColor());
    vs->setRowForeColor(row, selected ? kSelectedText : QColor());
}

void KF_FrmMateChoice::choose()
{
    result_ = {};
    // With an incomplete set-up the dialog stays open and the result stays empty.
    if (!setUp_.whole())
        return;
    const int code = layout.ColOf(u"001");
    for (int row = vs->FixedRows(); row < vs->Rows(); ++row)
        if (isRowSelected(row) && code >= 0)
            if (const QString m = vs->TextMatrix(row, code).trimmed(); !m.isEmpty())
                result_.materials << m;
    // Must be set before accept(), which runs done(), where an unconfirmed result is emptied.
    chosen_ = true;
    accept();
}

void KF_FrmMateChoice::leave()
{
    result_ = {};
    reject();
}

// accept() and reject() both end here, as do Escape and the close box, so this one check covers
// the exits that bypass leave().
void KF_FrmMateChoice::done(int r)
{
    if (!chosen_)
        result_ = {};
    QDialog::done(r);
}

void registerMaterialPicker(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmMateChoiceKind, [] { return new KF_FrmMateChoice; });
}

} // namespace ly
