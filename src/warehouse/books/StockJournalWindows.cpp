/*
 * Provides the stock journal's condition dialog and its list window, and registers both. The
 * dialog's fields are declared as data in queryDesign(); its constructor then spreads them over
 * two tabs and adds the document type boxes. For a query, chosenStatement() has the dialog's
 * conditions() gather fields, options and ticks, and passes the result to journalStatements().
 * Opening a row goes from the document's id to its stored bill type and on to the matching
 * document view.
 */
#include "warehouse/books/StockJournalWindows.h"
#include "core/FieldChecks.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "templates/QueryRanges.h"
#include "warehouse/posting/WarehouseDocumentOpen.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/EntryField.h"
#include "widgets/Help.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ly {

namespace {

QueryFieldDesign codedField(int index, const char *label)
{
    return {.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
            .source = QueryValueSource::Tag};
}

QueryFieldDesign textField(int index, const char *label, bool button = false)
{
    return {.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = button};
}

// The journal's statement reads every field through conditions(): a stock
// field keeps its lookup and the code the lookup left, but adds no term of
// its own to the dialog's condition.
QueryFieldDesign withoutTerm(QueryFieldDesign f)
{
    f.column.clear();
    f.compare = QueryCompare::None;
    return f;
}

// Box captions by the design's index; receipts above, issues below.
struct DocumentTypeBox {
    // Index into Check1 and part of the box's object name. It follows neither the order of this
    // table nor the place in the grid.
    int index;
    const char *caption;
    // Stored as the box's Tag and read back by conditions(); a code missing from
    // journalBillCodes() would be dropped from the query.
    const char *billCode;
    int row;
    int col;
};
const DocumentTypeBox kDocumentTypes[] = {
    {0, "采购入库", "1201", 0, 0}, {2, "产品入库", "1202", 0, 1}, {4, "其它入库", "1203", 0, 2},
    {1, "材料出库", "1204", 1, 0}, {3, "销售出库", "1205", 1, 1}, {5, "其它出库", "1206", 1, 2},
};

} // namespace

// --- the dialog ----------------------------------------------------------------------

QueryDialogDesign KF_FrmGliadCxtj::queryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("KF_FrmGliadCxtj");
    d.fieldGroup = QStringLiteral("KF_GliadCxtj");
    d.caption = QStringLiteral("帐簿分析_库存流水帐查询条件");
    d.enterLimit = 30;
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("日期:"), .toLabel = {},
                           .lookupButtons = true, .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate,
                           .message = QStringLiteral("查询单据日期应由小到大!")};
    const QueryRange numbers{.from = NumberFrom, .to = NumberTo, .label = QStringLiteral("单据号:"), .toLabel = {},
                             .message = QStringLiteral("查询单据范围应由小到大!")};
    // The columns of KF_V_InOutJournal the fields stand for.
    const QueryStockFields stock{.warehouse = Warehouse, .area = Area, .materialClass = MaterialClass,
                                 .material = Material, .warehouseColumn = QStringLiteral("a.WhCode")};
    d.fields = queryFields(withoutTerm(stock.warehouseField()), numbers, dates,
                           withoutTerm(stock.materialClassField()), withoutTerm(stock.materialField()),
                           codedField(InOutClass, "收发类别:"), codedField(Customer, "客户:"),
                           codedField(Supplier, "供应商:"), codedField(Department, "部门:"),
                           codedField(Salesperson, "业务员:"), textField(Batch, "批号:"),
                           withoutTerm(stock.areaField()), codedField(CostObject, "成本对象:"),
                           codedField(Project, "工程:"), textField(Maker, "制单人:", true));
    // The order of the options is fixed by conditions(), which maps position 1 to unaudited, 2 to
    // audited and anything else to all.
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")}}};
    d.ranges = {dates.check(), numbers.check()};
    return d;
}

KF_FrmGliadCxtj::KF_FrmGliadCxtj(QWidget *parent) : QueryDialog(queryDesign(), parent)
{
    // Two tabs: the first holds the frame with the basic fields, the
    // document types and the audit state; the second the further fields.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The frame leaves the dialog's layout before it becomes a tab page, so that two places do not
    // manage the same widget.
    outer->removeWidget(Frame1);
    outer->insertWidget(0, SSTab1);
    SSTab1->addTab(Frame1, QStringLiteral("基本条件"));
    auto *second = new QWidget;
    auto *grid2 = new QGridLayout(second);
    SSTab1->addTab(second, QStringLiteral("辅助条件"));
    // The loop relies on InOutClass to Maker being consecutive indexes. Adding a widget to the
    // second grid also takes it out of the frame. Rows count from zero: InOutClass lands on row 0,
    // the next index on row 1.
    for (int i = InOutClass; i <= Maker; ++i) {
        const int row = i - InOutClass;
        grid2->addWidget(Label1.at(i), row, 0);
        grid2->addWidget(LrText.at(i), row, 1);
        // A field without a lookup button gives nullptr here, and its third cell stays empty.
        if (auto *button = Frame1->findChild<QToolButton *>(QStringLiteral("Ydcommand1_%1").arg(i)))
            grid2->addWidget(button, row, 2);
    }

    auto *frameGrid = qobject_cast<QGridLayout *>(Frame1->layout());
    auto *nameCaption = new QLabel(QStringLiteral("物料名称:"), Frame1);
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *types = new QGroupBox(QStringLiteral("单据类型"), Frame1);
    auto *typesGrid = new QGridLayout(types);
    // Sized up front because the table fills the entries out of order, by index 0 to 5.
    // conditions() follows each pointer without a null check, so every index needs its row in
    // kDocumentTypes.
    Check1.resize(6);
    for (const DocumentTypeBox &b : kDocumentTypes) {
        auto *box = new QCheckBox(QString::fromUtf8(b.caption), types);
        box->setObjectName(QStringLiteral("Check1_%1").arg(b.index));
        box->setProperty("Tag", QString::fromLatin1(b.billCode));
        box->setChecked(true);
        typesGrid->addWidget(box, b.row, b.col);
        Check1[b.index] = box;
    }
    // Read once before anything is added, since rowCount() grows with each new row. The name goes
    // on that row and the type group on the one after, across the full width.
    const int rows = frameGrid->rowCount();
    frameGrid->addWidget(nameCaption, rows, 0);
    frameGrid->addWidget(Label2, rows, 1);
    frameGrid->addWidget(types, rows + 1, 0, 1, frameGrid->columnCount());
    // The material's name shows beside its code once the lookup chose it.
    connect(LrText.at(Material), &EntryField::lookupChosen, this,
            [this] { Label2->setText(LrText.at(Material)->tag()); });
}

void KF_FrmGliadCxtj::applyPresets()
{
    QueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, Area, true);
}

void KF_FrmGliadCxtj::clearConditions()
{
    // The document types keep their ticks.
    QueryDialog::clearConditions();
    // This label is the dialog's own addition to the frame, so without this line a cleared query
    // could still show the last material's name.
    Label2->clear();
}

StockJournalConditions KF_FrmGliadCxtj::conditions()
{
    StockJournalConditions c;
    // A coded condition counts when its field holds a text; its value is
    // the code the check or the lookup left.
    const auto coded = [this](int i) -> std::optional<QString> {
        // The text decides presence and the tag gives the value: a text whose tag is empty yields
        // an empty code, not an absent condition.
        return text(i).isEmpty() ? std::nullopt : std::optional<QString>(tag(i));
    };
    // Blank or unreadable text ends as an invalid QDate, which journalCondition() takes as no
    // bound.
    const auto date = [this](int i) {
        const QString t = text(i);
        return readTypedDate(t).value_or(QDate());
    };
    c.whCode = coded(Warehouse);
    c.billNumFrom = text(NumberFrom);
    c.billNumTo = text(NumberTo);
    c.dateFrom = date(DateFrom);
    c.dateTo = date(DateTo);
    c.invSortCode = coded(MaterialClass);
    // The material is taken from the field's text, not its tag, so a code typed without the lookup
    // counts as well.
    c.mnumber = text(Material);
    c.inOutClassCode = coded(InOutClass);
    c.cusCode = coded(Customer);
    c.supplierCode = coded(Supplier);
    c.deptCode = coded(Department);
    c.personCode = coded(Salesperson);
    c.batchNum = text(Batch);
    c.marea = coded(Area);
    c.costObjectCode = coded(CostObject);
    c.projectCode = coded(Project);
    c.maker = text(Maker);
    switch (optionChosen(0)) {
    case 1:
        c.audit = StockJournalConditions::Audit::Unaudited;
        break;
    case 2:
        c.audit = StockJournalConditions::Audit::Audited;
        break;
    default:
        c.audit = StockJournalConditions::Audit::All;
    }
    // A new StockJournalConditions starts with all six types, so without clearing, an unticked box
    // would have no effect. With no box ticked the list stays empty, and the query selects
    // nothing.
    c.billCodes.clear();
    for (QCheckBox *box : Check1)
        if (box->isChecked())
            c.billCodes << box->property("Tag").toString();
    return c;
}

// --- the journal -----------------------------------------------------------------------

ReportWindowDesign KF_FrmGliad::design()
{
    ReportWindowDesign d;
    d.list.name = QStringLiteral("KF_FrmGliad");
    d.list.caption = QStringLiteral("帐簿分析_库存流水帐");
    d.list.printTitle = QStringLiteral("库存流水帐");
    d.list.gridCode = QStringLiteral("Kf_Gliad");
    d.list.reportCode = QStringLiteral("KF_Gliad");
    d.list.queryKind = QStringLiteral("KF_FrmGliadCxtj");
    d.list.source = QStringLiteral("KF_V_InOutJournal");
    d.list.idField = QStringLiteral("InOutMainID");
    d.list.mainTable = QStringLiteral("Gy_InOutMain");
    d.list.messages.vanished = QStringLiteral("此单据已被其他用户删除!");
    d.list.messages.refresh = QStringLiteral("单据发生变化,是否刷新单据列表?");
    // The grid columns come from the same table that names the fields of the SELECT, so a new
    // journal column needs no change here.
    for (const JournalColumn &c : journalColumns())
        d.list.columns.append({QLatin1String(c.key), QLatin1String(c.field), c.date ? ListCell::Date : ListCell::Text});
    d.totalsKey = QStringLiteral("001");
    return d;
}

KF_FrmGliad::KF_FrmGliad(QWidget *parent) : ReportWindow(design(), parent)
{
    // The title label reads the report's title, not the window's caption.
    Lab_Title->setText(QStringLiteral("库存流水帐"));
    setHelpContext(this, 1217001);
}

// The condition handed in is unused, as the values come through the dialog's conditions(). Without
// a dialog of this type there is no statement to give.
std::optional<ReportStatement> KF_FrmGliad::chosenStatement(Connection &conn, const QueryCondition &)
{
    auto *dialog = qobject_cast<KF_FrmGliadCxtj *>(queryDialog());
    if (!dialog)
        return std::nullopt;
    const StockJournalStatements s = journalStatements(conn.dialect(), dialog->conditions());
    ReportStatement r;
    r.query = s.rows;
    // The qualified call is needed: plain design() here means this class's own function, which
    // builds a new ReportWindowDesign and holds the columns under list.
    r.columns = ListWindow::design().columns;
    // Holds because the statement orders by main id and then by line id; a change to that ORDER BY
    // must be checked against this flag.
    r.totalOrder = true;
    return r;
}

DocumentResult KF_FrmGliad::openDocument(const DocumentOpen &open)
{
    // The bill type is looked up by the document's id, as the journal's rows carry no type field.
    const QString billCode = storedWarehouseBillCode(Session::current().DataConnect(), open.Lng_OpenBillID);
    // Only the six types the dialog offers reach the journal; another
    // opens nothing.
    if (!journalBillCodes().contains(billCode))
        return {};
    return viewWarehouseDocument(billCode, open.Lng_OpenBillID);
}

void registerStockJournalWindows(WindowRegistry &registry)
{
    // Each call makes a new window without a parent, and the factory keeps no pointer to it.
    registry.registerKind(KF_FrmGliadKind, [] { return new KF_FrmGliad; });
    registry.registerKind(KF_FrmGliadCxtjKind, [] { return new KF_FrmGliadCxtj; });
}

} // namespace ly
