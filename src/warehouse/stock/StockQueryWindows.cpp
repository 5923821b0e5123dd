/*
 * Runs two grid windows, one editing the limits of real stock rows, the other editing, importing
 * and exporting virtual stock lines. Each has a condition dialog, and the pairs meet through
 * WindowRegistry: a confirmed dialog calls the window's Sub_Query, and the window's loadRows reads
 * the dialog's fields. writeRow saves one grid row and throws RowWriteRefused when the save is
 * turned down. The real stock window keeps the rows as read in rows_, and the virtual one keeps
 * edited fields by grid row in changed_, so both rely on grid row numbers staying in step with
 * that state.
 */
#include "warehouse/stock/StockQueryWindows.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/GridExport.h"
#include "print/PreparePrintGrid.h"
#include "print/XlsxWorkbook.h"
#include "templates/QueryRanges.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/WaitWindows.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <memory>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace ly {

namespace {

// Looked up in programFolder, both as the source of a template download and as the one existing
// file that may not be chosen as a target.
const QString kTemplateFile = QStringLiteral("上传库存模板.xlsx");

// A zero quantity or limit is shown as an empty cell.
QString quantityText(const Decimal &v)
{
    return v.isZero() ? QString() : v.toString();
}

// The warehouse whose code or name is the text, or nothing.
std::optional<std::pair<QString, QString>> warehouseByCodeOrName(const QString &text)
{
    // Blank text returns before the database is asked.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The sort puts a code match ahead of a name match, since only the first row is used. If "01"
    // is the code of one warehouse and the name of another, the one with code "01" is found.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT WhCode, WhName FROM gy_warehouse WHERE WhCode = ? OR WhName = ? "
                       "ORDER BY CASE WHEN WhCode = ? THEN 0 ELSE 1 END, WhCode"),
        {t, t, t});
    if (rs.eof())
        return std::nullopt;
    return std::make_pair(rs.trimmed(u"WhCode"), rs.trimmed(u"WhName"));
}

// A stock query's two-field dialog: its condition names its fields'
// columns alone.
QueryDialogDesign stockQueryDesign(const QString &name, const QString &fieldGroup, const QString &caption,
                                   const QVector<QueryFieldDesign> &fields)
{
    // The column list is built from the fields themselves, so the two cannot drift apart.
    QueryDialogDesign d;
    d.name = name;
    d.fieldGroup = fieldGroup;
    d.caption = caption;
    d.enterLimit = 4;
    for (const QueryFieldDesign &f : fields)
        d.columns << f.column;
    d.fields = fields;
    d.limitOperatorWithoutRow = false;
    return d;
}

} // namespace

// --- the stock query's condition dialog ----------------------------------------------

QueryDialogDesign KF_FrmNowQuanCxtj::nowQuanQueryDesign()
{
    QueryFieldDesign material = queryTextField(Material, QStringLiteral("货物编码:"), QStringLiteral("MNumber"));
    material.lookupButtonInDesign = true;
    return stockQueryDesign(
        QStringLiteral("KF_FrmNowQuanCxtj"), QStringLiteral("XS_NowQuanCxtj"), QStringLiteral("成品库存查询条件"),
        {QueryStockFields{.warehouse = Warehouse, .warehouseColumn = QStringLiteral("WhCode")}.warehouseField(),
         material});
}

// Wires the two fields together and hands the confirmed conditions to the stock window. Database
// work started from a signal goes through runGuarded.
KF_FrmNowQuanCxtj::KF_FrmNowQuanCxtj(QWidget *parent) : QueryDialog(nowQuanQueryDesign(), parent)
{
    EntryField *warehouse = LrText.at(Warehouse);
    // Qt sends textEdited only for typing by the user, while textChanged also follows text set
    // from code. The search for a warehouse therefore runs on typing alone, and the clearing of
    // the material on both.
    connect(warehouse, &QLineEdit::textEdited, this, [this] { runGuarded([this] { warehouseTyped(); }); });
    // Another warehouse text (typed, looked up or rewritten by the check)
    // makes the material a question for the new warehouse.
    connect(warehouse, &QLineEdit::textChanged, this, [this] { LrText.at(Material)->clearValue(); });
    // The opener's flag is told of a cancel as well as of a confirmation, and before the query
    // starts; only a confirmation goes on to the query.
    handOverToFlag([this](bool confirmed) {
        if (openerFlag_)
            openerFlag_(confirmed);
        if (!confirmed || !WindowRegistry::hasCurrent())
            return;
        // The query runs whoever opened the dialog, loading the window hidden
        // when it is not open.
        if (auto *w = WindowRegistry::current().instance<KF_FrmNowQuan>(KF_FrmNowQuanKind.id()))
            runGuarded([w] { w->Sub_Query(); });
    });
}

// Resolves the typed text into the code kept in the field's tag, which loadRows uses as the
// warehouse condition. The visible text is left as typed, so the user may go on typing.
void KF_FrmNowQuanCxtj::warehouseTyped()
{
    EntryField *warehouse = LrText.at(Warehouse);
    // A typed code or name that names a warehouse gives its code; other
    // texts keep the code the field had.
    if (const auto found = warehouseByCodeOrName(warehouse->text()))
        warehouse->setTag(found->first);
}

// --- the stock query window ---------------------------------------------------------------

GridEditDescription KF_FrmNowQuan::nowQuanDescription()
{
    GridEditDescription d{QStringLiteral("KF_FrmNowQuan"), QStringLiteral("库存查询"), QStringLiteral("现存量"),
                          QStringLiteral("Xs_NowQuan"), QStringLiteral("KF_NowQuan")};
    // Names the condition dialog that belongs to this window; loadRows asks the registry for the
    // same kind.
    d.queryKind = KF_FrmNowQuanCxtjKind.id();
    d.columnChoice = true;
    return d;
}

KF_FrmNowQuan::KF_FrmNowQuan(QWidget *parent) : GridEditWindow(nowQuanDescription(), parent) {}

// Maps a grid row to the row read for it by taking off the fixed heading rows: with one fixed row,
// grid row 3 is rows_[2]. Gives null for headings and for rows past the data. The pointer refers
// into rows_, so it must not be kept across loadRows.
const StockQueryRow *KF_FrmNowQuan::stockRow(int row) const
{
    const int i = row - WglrGrid->FixedRows();
    return i >= 0 && i < rows_.size() ? &rows_[i] : nullptr;
}

// Fills the grid in the order of rows_, which stockRow and writeRow depend on to find a row by its
// number. Without a registry or a condition dialog both conditions stay empty and the whole stock
// is read.
void KF_FrmNowQuan::loadRows(Connection &conn)
{
    rows_.clear();
    QString whCode, material;
    if (WindowRegistry::hasCurrent())
        if (auto *dialog = WindowRegistry::current().instance<KF_FrmNowQuanCxtj>(KF_FrmNowQuanCxtjKind.id())) {
            // The tag can still hold the last warehouse found after the text has been cleared, so
            // an empty text must win and mean no warehouse condition.
            if (!dialog->text(KF_FrmNowQuanCxtj::Warehouse).isEmpty())
                whCode = dialog->tag(KF_FrmNowQuanCxtj::Warehouse);
            material = dialog->text(KF_FrmNowQuanCxtj::Material);
        }
    rows_ = queryStockRows(conn, whCode, material);
    for (const StockQueryRow &r : std::as_const(rows_)) {
        const int row = appendGridRow();
        setCell(row, u"001", r.whName);
        setCell(row, u"002", r.areaName);
        setCell(row, u"003", r.key.material);
        setCell(row, u"004", r.materialName);
        setCell(row, u"005", r.model);
        setCell(row, u"006", r.unitName);
        setCell(row, u"007", r.key.batch);
        setCell(row, u"008", quantityText(r.endQuan));
        // The limits come with the rows, so that a save never clears one the
        // operator did not retype.
        setCell(row, u"009", quantityText(r.limits.high));
        setCell(row, u"010", quantityText(r.limits.low));
        setCell(row, u"011", quantityText(r.limits.safe));
        setCell(row, u"012", r.key.whCode);
        setCell(row, u"013", r.key.area);
    }
}

// Saves the three limit cells of one grid row; edits in other cells are not written. A row without
// a stock row behind it is passed over.
void KF_FrmNowQuan::writeRow(Connection &conn, int row)
{
    const int i = row - WglrGrid->FixedRows();
    if (i < 0 || i >= rows_.size())
        return;
    StockQueryRow &r = rows_[i];
    // Limits are rounded to six decimals before both the save and the copy kept in rows_:
    // 1.23456789 is stored as 1.234568.
    const auto typed = [&](QStringView key) { return Decimal::fromString(cell(row, key).trimmed()).rounded(6); };
    const StockLimits limits{typed(u"009"), typed(u"010"), typed(u"011")};
    // r.limits still holds the values as read, and they are the condition under which the update
    // may go through.
    switch (saveStockLimits(conn, r.key, r.limits, limits)) {
    case LimitSaveResult::Saved:
        // The saved limits become the base of the next save. With the old ones left here, a second
        // edit of the same row would be taken for another user's change.
        r.limits = limits;
        break;
    case LimitSaveResult::Changed:
        // r.limits keeps the old values, so saving again is refused too until a new query reads
        // the row afresh, unless the database returns to those values.
        throw RowWriteRefused{stockRowChangedMessage()};
    case LimitSaveResult::Gone:
        break; // a stock row removed meanwhile has nothing to keep
    }
}

// --- the virtual stock's condition dialog ----------------------------------------------

QueryDialogDesign KF_FrmNowQuanCxtj_Out::virtualQueryDesign()
{
    // Both conditions match by prefix here, unlike the exact codes of the real stock query.
    return stockQueryDesign(
        QStringLiteral("KF_FrmNowQuanCxtj_Out"), QStringLiteral("KF_NowQuanCxtj_Out"), QStringLiteral("现存量查询条件"),
        {queryTextField(Warehouse, QStringLiteral("仓库:"), QStringLiteral("whname"), QueryCompare::Prefix),
         queryTextField(Model, QStringLiteral("名称:"), QStringLiteral("Mname"), QueryCompare::Prefix)});
}

// Works like the real stock dialog, with the model in place of the material: typing searches the
// warehouse for its code, and a changed warehouse text clears the model.
KF_FrmNowQuanCxtj_Out::KF_FrmNowQuanCxtj_Out(QWidget *parent) : QueryDialog(virtualQueryDesign(), parent)
{
    EntryField *warehouse = LrText.at(Warehouse);
    connect(warehouse, &QLineEdit::textEdited, this, [this] {
        runGuarded([this] {
            // The code goes into the tag, which the model's lookup uses as its filter; the query
            // itself takes the visible text. Text that names no warehouse leaves the former code
            // in place.
            if (const auto found = warehouseByCodeOrName(LrText.at(Warehouse)->text()))
                LrText.at(Warehouse)->setTag(found->first);
        });
    });
    connect(warehouse, &QLineEdit::textChanged, this, [this] { LrText.at(Model)->clearValue(); });
    // Here the window is also brought to the front before its query runs.
    handOverToFlag([](bool confirmed) {
        if (!confirmed || !WindowRegistry::hasCurrent())
            return;
        if (auto *w = WindowRegistry::current().instance<KF_FrmNowQuan_Out>(KF_FrmNowQuan_OutKind.id())) {
            w->activateWindow();
            runGuarded([w] { w->Sub_Query(); });
        }
    });
}

// Runs the base presets first, then limits the warehouse field to the operator's warehouses and
// gives both fields their own lookup.
void KF_FrmNowQuanCxtj_Out::applyPresets()
{
    QueryDialog::applyPresets();
    limitToOperatorWarehouses(*LrText.at(Warehouse));
    for (int i : {int(Warehouse), int(Model)}) {
        EntryField *e = LrText.at(i);
        // The handler captures the field's number by value and reads the filter values when the
        // lookup opens, so the model's list follows the warehouse chosen at that moment.
        e->setLookupHandler([this, i](EntryField &field) {
            Connection &conn = Session::current().DataConnect();
            const QString help = field.fieldLayout().helpCode;
            FieldLookupOptions options;
            // The warehouse list is filtered by the operator's code, the model list by the
            // warehouse code in the tag.
            options.oneUseQuery = i == Warehouse ? GetHelpFilter(conn, help, QStringLiteral("czybm"),
                                                                 Session::current().ctx.Str_OperatorCode)
                                                 : GetHelpFilter(conn, help, QStringLiteral("whcode"), tag(Warehouse));
            field.openLookup(options);
        });
    }
}

// --- the import mode dialog ------------------------------------------------------------------

KF_FrmNowQuan_Out_Op::KF_FrmNowQuan_Out_Op(const QStringList &keyTitles, QWidget *parent) : QDialog(parent)
{
    // Builds the choice between overwriting and adding, with the list of key columns beside it.
    // The key list is usable only while overwriting is chosen.
    setObjectName(QStringLiteral("KF_FrmNowQuan_Out_Op"));
    setWindowTitle(QStringLiteral("虚拟库存导入方式设置"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(QStringLiteral("导入方式选择"), this);
    auto *frameLayout = new QVBoxLayout(frame);
    Option1_0 = new QRadioButton(QStringLiteral("覆盖库存"), frame);
    Option1_0->setToolTip(QStringLiteral("该方案会先清空某仓库的虚拟库存,后在重新导入新的库存"));
    Option1_1 = new QRadioButton(QStringLiteral("增加库存"), frame);
    Option1_1->setToolTip(QStringLiteral("该方案会不清空某仓库的虚拟库存,而是在其基础上添加新的库存"));
    frameLayout->addWidget(Option1_0);
    frameLayout->addWidget(Option1_1);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("以"), frame));
    Cbo_Key = new QComboBox(frame);
    Cbo_Key->setObjectName(QStringLiteral("Cbo_Key"));
    Cbo_Key->addItems(keyTitles);
    keyRow->addWidget(Cbo_Key);
    keyRow->addWidget(new QLabel(QStringLiteral("列为关键字"), frame));
    frameLayout->addLayout(keyRow);
    layout->addWidget(frame);
    auto *note = new QLabel(QStringLiteral("注意:导入数据的时间跟电脑的速度、数据的条数有关，导入的数量最好控制在2000条以内，"
                                           "过多的数据会要很长的时间甚至电脑死机也是正常的事。"),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Cmd_OK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Cmd_No"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected before the first choice is set below, so that a later switch between the two
    // buttons keeps the key list in step.
    connect(Option1_0, &QRadioButton::toggled, Cbo_Key, &QWidget::setEnabled);
    // Without a key column there is nothing to overwrite by: only adding.
    Option1_0->setEnabled(!keyTitles.isEmpty());
    (keyTitles.isEmpty() ? Option1_1 : Option1_0)->setChecked(true);
    // Qt sends toggled only on a change. When adding is preselected, Option1_0 never changes and
    // sends nothing, so the list's first state has to be set here.
    Cbo_Key->setEnabled(Option1_0->isChecked());
}

// With no key titles the overwrite button is disabled and unchecked, so the answer is then Add.
VirtualImportMode KF_FrmNowQuan_Out_Op::mode() const
{
    return Option1_0->isChecked() ? VirtualImportMode::Overwrite : VirtualImportMode::Add;
}

// Empty when the list has no titles. importWorkbook turns the title back into a field name.
QString KF_FrmNowQuan_Out_Op::keyTitle() const
{
    return Cbo_Key->currentText().trimmed();
}

// --- the virtual stock window -------------------------------------------------------------------

GridEditDescription KF_FrmNowQuan_Out::virtualDescription()
{
    // The description of the editable virtual grid: it has an entry row for new lines, which
    // loadRows and rowWritten keep at the bottom.
    GridEditDescription d{QStringLiteral("KF_FrmNowQuan_Out"), QStringLiteral("虚拟库存量"),
                          QStringLiteral("虚拟库存量"), QStringLiteral("KF_MatList_Out_KC"), QStringLiteral("KF_NowQuan")};
    d.queryKind = KF_FrmNowQuanCxtj_OutKind.id();
    d.saveOnEveryMove = true;
    d.entryRow = true;
    d.columnChoice = true;
    d.gridF2Lookup = false; // the editor's own F2 still looks up
    return d;
}

KF_FrmNowQuan_Out::KF_FrmNowQuan_Out(QWidget *parent)
    : GridEditWindow(virtualDescription(), parent), programFolder(QCoreApplication::applicationDirPath())
{
    // Saving the column order renumbers the layout; the dictionary follows
    // in the same transaction.
    if (QAction *save = GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))) {
        // Removes the handlers already on the button, so that one click runs only the save below
        // and not the former one as well.
        disconnect(save, &QAction::triggered, nullptr, nullptr);
        connect(save, &QAction::triggered, this, [this] { runGuarded([this] { saveGridFormat(); }); });
    }
}

namespace {

// Holds the messages of a step that runs inside a transaction, so that they
// are shown after the commit rather than while the locks are held.
class HeldMessages final : public MessageSeam {
public:
    // Puts itself in place of the installed seam for its lifetime; the destructor puts the former
    // one back, also when an exception leaves the scope.
    HeldMessages() : previous_(MessageSeam::installed()) { MessageSeam::install(this); }
    ~HeldMessages() override { MessageSeam::install(previous_); }
    // Answers OK at once without asking anybody, so a question raised inside the step counts as
    // agreed.
    int showMessage(const MessageRequest &request) override
    {
        held_ << request;
        return ResultOk;
    }
    int execDialog(QDialog &dialog) override { return (previous_ ? *previous_ : MessageSeam::current()).execDialog(dialog); }
    // Hands the messages over and empties the list, so none is delivered twice.
    QList<MessageRequest> take() { return std::exchange(held_, {}); }

private:
    MessageSeam *previous_;
    QList<MessageRequest> held_;
};

} // namespace

// Saves the grid layout and relinks the dictionary as one unit: both are committed together. The
// messages are shown last, with the former seam installed again.
void KF_FrmNowQuan_Out::saveGridFormat()
{
    Connection &conn = Session::current().DataConnect();
    // Declared outside the block so that the messages outlive the object that held them.
    QList<MessageRequest> messages;
    {
        // Must come before the transaction: objects are destroyed in reverse order, so messages
        // are still held while the transaction ends.
        HeldMessages hold;
        Transaction t(conn);
        const bool saved = SaveGridFormat(conn, *WglrGrid, description().gridCode, gridLayout());
        // A layout that was not saved leaves the dictionary links as they are.
        if (saved)
            relinkDictionaryColumns(conn);
        t.commit();
        messages = hold.take();
    }
    for (const MessageRequest &m : std::as_const(messages))
        ShowMsgTitled(m.title, m.text, m.buttons, m.icon);
}

// Reads the dictionary anew into dict_, on which loading, saving, the template and the import
// depend. The warning about unknown entries comes once per window, although the dictionary is read
// many times.
void KF_FrmNowQuan_Out::readDictionary(Connection &conn)
{
    dict_ = readVirtualDictionary(conn);
    if (!dict_.unknown.isEmpty() && !unknownTold_) {
        unknownTold_ = true;
        ShowMsg(unknownDictionaryMessage(dict_.unknown), MsgOk, IconExclamation);
    }
}

// Reads the dictionary before the lines, because it decides which grid column shows which field.
void KF_FrmNowQuan_Out::loadRows(Connection &conn)
{
    // The pending changes are kept by row number, and those numbers mean other lines after a
    // reload.
    changed_.clear();
    readDictionary(conn);
    QString whName, model;
    if (WindowRegistry::hasCurrent())
        if (auto *dialog = WindowRegistry::current().instance<KF_FrmNowQuanCxtj_Out>(KF_FrmNowQuanCxtj_OutKind.id())) {
            // The visible texts are used here and not the tag, since the query matches warehouse
            // names by prefix.
            whName = dialog->text(KF_FrmNowQuanCxtj_Out::Warehouse);
            model = dialog->text(KF_FrmNowQuanCxtj_Out::Model);
        }
    const WaitScope wait(this);
    const QVector<VirtualLine> lines = queryVirtualLines(conn, whName, model);
    for (const VirtualLine &line : lines) {
        const int row = appendGridRow();
        // The star marks a line that exists in the database; DeleteRow acts only on rows that
        // carry it.
        WglrGrid->setTextMatrix(row, 0, QStringLiteral("*"));
        for (const VirtualColumn &c : std::as_const(dict_.columns))
            setCell(row, c.colIndex, c.isKey() ? QString::number(line.id) : line.values.value(c.field));
    }
    appendGridRow(); // the entry row of a new line
}

// Notes which dictionary field was edited in which row, so that writeRow can send just those
// fields. Edits in the key column are not noted.
void KF_FrmNowQuan_Out::cellChanged(int row, int col)
{
    const QString key = gridLayout().col(col).Texts.ColIndex;
    for (const VirtualColumn &c : std::as_const(dict_.columns))
        if (c.colIndex == key && !c.isKey())
            changed_[row].insert(c.field);
}

// Saves one grid row as a new line or as a change to a listed one, decided by the id cell. The id
// of an inserted line is left in insertedId_ for rowWritten to pick up.
void KF_FrmNowQuan_Out::writeRow(Connection &conn, int row)
{
    // Cleared first, so that rowWritten cannot give this row the id of an earlier insert.
    insertedId_ = 0;
    bool ok = false;
    const VirtualColumn *key = dict_.byField(QStringLiteral("ID"));
    const long long id = key ? cell(row, key->colIndex).trimmed().toLongLong(&ok) : 0;
    QHash<QString, QString> cells;
    const bool isNew = !ok || id <= 0;
    // For a listed line an edited cell is sent even when it is now empty, which lets a value be
    // cleared; for a new line empty cells are left out.
    for (const VirtualColumn &c : std::as_const(dict_.columns)) {
        if (c.isKey())
            continue;
        // A listed line gets only the cells changed here; a new one all it holds.
        if (isNew ? cell(row, c.colIndex).trimmed().isEmpty() : !changed_.value(row).contains(c.field))
            continue;
        cells.insert(c.field, cell(row, c.colIndex));
    }
    const VirtualSaveResult r = saveVirtualLine(conn, dict_, isNew ? 0 : id, cells);
    switch (r.kind) {
    case VirtualSaveResult::Inserted:
        insertedId_ = r.id;
        break;
    case VirtualSaveResult::Updated:
        break;
    case VirtualSaveResult::Gone:
    case VirtualSaveResult::Refused:
        // The refusal carries the save's own message. The edited fields stay noted in changed_, as
        // nothing here removes them.
        throw RowWriteRefused{r.message};
    }
}

// Closes what writeRow began and has to follow it: the row's pending changes are dropped, and an
// updated line needs nothing more.
void KF_FrmNowQuan_Out::rowWritten(int row)
{
    changed_.remove(row);
    if (insertedId_ <= 0)
        return;
    // The new line is a listed line from now on: its id and mark, and a new
    // entry row below when it was the last.
    if (const VirtualColumn *key = dict_.byField(QStringLiteral("ID")))
        setCell(row, key->colIndex, QString::number(insertedId_));
    WglrGrid->setTextMatrix(row, 0, QStringLiteral("*"));
    // The id is used up, so a later call for an updated row does not treat it as new.
    insertedId_ = 0;
    if (row == WglrGrid->Rows() - 1)
        appendGridRow();
}

bool KF_FrmNowQuan_Out::deleteKey(int)
{
    DeleteRow();
    return true;
}

// Colours from the first data column on; the columns before BeginCol keep their colour. DeleteRow
// saves and restores the same range.
void KF_FrmNowQuan_Out::paintRow(int row, const QColor &colour)
{
    for (int c = std::max(0, gridLayout().Settings.BeginCol); c < WglrGrid->Cols(); ++c)
        WglrGrid->setCellBackColor(row, c, colour);
}

// Deletes the current line from the database first and then from the grid, after a question if the
// grid settings ask for one. Headings, the entry row and rows without a usable id are left alone.
void KF_FrmNowQuan_Out::DeleteRow()
{
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (row < g.FixedRows() || row >= g.Rows() || g.TextMatrix(row, 0) != QLatin1String("*"))
        return;
    const VirtualColumn *key = dict_.byField(QStringLiteral("ID"));
    // Text that is no number converts to 0 and is caught by the next check.
    const long long id = key ? cell(row, key->colIndex).trimmed().toLongLong() : 0;
    if (id <= 0)
        return;
    if (gridLayout().Settings.DeleteRowAsk_Flag) {
        // The cell colours are saved so that a cancelled deletion can put back each one, as they
        // may differ from cell to cell.
        QVector<QColor> before;
        for (int c = std::max(0, gridLayout().Settings.BeginCol); c < g.Cols(); ++c)
            before << g.CellBackColor(row, c);
        paintRow(row, QColor(255, 0, 0));
        if (ShowMsg(QStringLiteral("请确认是否删除当前记录?"), MsgOkCancel, IconQuestion) != ResultOk) {
            int k = 0;
            // Walks the columns in the order they were saved in, so k finds the matching colour.
            for (int c = std::max(0, gridLayout().Settings.BeginCol); c < g.Cols(); ++c)
                g.setCellBackColor(row, c, before.value(k++));
            return;
        }
    }
    // Gone already or deleted now: either way the line leaves the grid, and
    // a change pending on it with it.
    deleteVirtualLine(Session::current().DataConnect(), id);
    // Rows below the deleted one move up by one, and their noted changes must move with them.
    // After deleting row 5, the entry of row 7 belongs to row 6 and that of row 3 stays. Otherwise
    // writeRow would pick the edited fields of a neighbouring line.
    QHash<int, QSet<QString>> shifted;
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it)
        if (it.key() != row)
            shifted.insert(it.key() > row ? it.key() - 1 : it.key(), it.value());
    changed_ = shifted;
    removeGridRow(row);
}

void KF_FrmNowQuan_Out::RelinkDictionaryColumns()
{
    relinkDictionaryColumns(Session::current().DataConnect());
}

QMenu *KF_FrmNowQuan_Out::makeGridMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Excl_Menu"));
    // Each entry is a pointer to a method without arguments, run through runGuarded; the object
    // name identifies the action apart from its caption.
    const auto item = [&](const char *name, const QString &caption, void (KF_FrmNowQuan_Out::*run)()) {
        QAction *a = menu->addAction(caption, this, [this, run] { runGuarded([this, run] { (this->*run)(); }); });
        a->setObjectName(QString::fromLatin1(name));
    };
    item("Excel_Create_Template", QStringLiteral("生成Excel模板"), &KF_FrmNowQuan_Out::downloadTemplate);
    menu->addSeparator()->setObjectName(QStringLiteral("Excel_OP"));
    item("Excel_To_Data", QStringLiteral("从Excel中导入数据"), &KF_FrmNowQuan_Out::importWorkbook);
    item("Data_To_Excel", QStringLiteral("将数据导出到Excel中"), &KF_FrmNowQuan_Out::exportWorkbook);
    return menu;
}

void KF_FrmNowQuan_Out::gridMenu(const QPoint &globalPos)
{
    // exec returns only once the menu is closed, so the menu can be destroyed at the end of this
    // method.
    std::unique_ptr<QMenu> menu(makeGridMenu(this));
    menu->exec(globalPos);
}

// Writes the grid as it stands in the window, without a new query.
void KF_FrmNowQuan_Out::exportWorkbook()
{
    const QString target = chooseWorkbookTarget(QStringLiteral("导出对话框"));
    if (target.isEmpty())
        return; // Cancel ends the export without a word
    QString error;
    bool written = false;
    {
        // The inner block ends the wait display before either message is shown.
        const WaitScope wait(this);
        written = exportPrintGrid(PreparePrintGrid(*WglrGrid), target, ExportKind::Spreadsheet, &error);
    }
    if (!written) {
        ShowMsgTitled(QStringLiteral("错误提示"), QStringLiteral("数据导出失败:") + error, MsgOk, IconExclamation);
        return;
    }
    ShowMsg(QStringLiteral("数据导出完毕"), MsgOk, IconInformation);
}

// Asks for a file name until one is usable or the user cancels, and returns an empty text on
// cancel. Both the export and the template download use it.
QString KF_FrmNowQuan_Out::chooseWorkbookTarget(const QString &title)
{
    // Made absolute so that it can be compared with the chosen path however that was written.
    const QString installed = QFileInfo(QDir(programFolder).filePath(kTemplateFile)).absoluteFilePath();
    for (;;) {
        QFileDialog fd(this, title);
        fd.setOption(QFileDialog::DontUseNativeDialog);
        fd.setAcceptMode(QFileDialog::AcceptSave);
        // The file dialog's own overwrite question is turned off, because the name may still get
        // another ending below; the question has to concern the final name.
        fd.setOption(QFileDialog::DontConfirmOverwrite);
        fd.setNameFilter(QStringLiteral("EXCEL文件(*.xlsx)"));
        fd.setDefaultSuffix(QStringLiteral("xlsx"));
        fd.selectFile(QStringLiteral("*.xlsx"));
        if (execModal(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty())
            return {};
        QString target = fd.selectedFiles().first().trimmed();
        if (target.isEmpty())
            return {};
        // What is written is an .xlsx workbook, whatever the name typed.
        target = exportFileName(target, ExportKind::Spreadsheet);
        // A file that does not exist yet needs neither the question nor the comparison with the
        // installed template.
        if (!QFileInfo::exists(target))
            return target;
        if (ShowMsgTitled(QStringLiteral("提示信息"), QStringLiteral("此文件已存在，是否覆盖原文件"), MsgYesNo) != ResultYes)
            continue;
        if (QFileInfo(target).absoluteFilePath() == installed) {
            ShowMsg(QStringLiteral("安装文件不能覆盖"), MsgOk, IconInformation);
            continue;
        }
        return target;
    }
}

// Writes a workbook to fill in, made from the installed template and the current dictionary.
void KF_FrmNowQuan_Out::downloadTemplate()
{
    const QString templatePath = QDir(programFolder).filePath(kTemplateFile);
    const QString target = chooseWorkbookTarget(QStringLiteral("下载对话框"));
    if (target.isEmpty())
        return; // Cancel ends the download without a word
    // A failure while reading the dictionary or writing the file ends in the same message, and the
    // success message is then skipped.
    try {
        readDictionary(Session::current().DataConnect());
        writeVirtualTemplate(templatePath, target, dict_);
    } catch (const std::exception &) {
        ShowMsgTitled(QStringLiteral("错误提示"),
                      QStringLiteral("模板生成有误!建议重新启动电脑后在试一试,如问题依旧!请与系统管理员联系"), MsgOk,
                      IconExclamation);
        return;
    }
    ShowMsg(QStringLiteral("下载文件完毕"), MsgOk, IconInformation);
}

// Takes a workbook through four steps: choose the file, read it by the current dictionary, choose
// mode and key column, then write. Nothing is imported before the mode dialog is confirmed, and a
// sheet that cannot be read ends the import before that dialog appears.
void KF_FrmNowQuan_Out::importWorkbook()
{
    QFileDialog fd(this);
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    fd.setFileMode(QFileDialog::ExistingFile);
    fd.setNameFilters({QStringLiteral("Excel文件(*.xlsx)"), QStringLiteral("所有文件(*.*)")});
    if (execModal(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return;
    const QString path = fd.selectedFiles().first().trimmed();
    if (path.isEmpty())
        return;
    Connection &conn = Session::current().DataConnect();
    // Read again so that the sheet is matched against the columns as they are now, not as they
    // were at the last query.
    readDictionary(conn);
    VirtualSheetRead read;
    {
        // A list of many thousand lines takes a while to read.
        const WaitScope wait(this);
        read = readVirtualSheet(path, dict_);
    }
    if (!read.sheet) {
        ShowMsgTitled(QStringLiteral("错误提示"), read.failure, MsgOk, IconExclamation);
        return;
    }
    KF_FrmNowQuan_Out_Op op(virtualImportKeyTitles(dict_), this);
    if (execModal(op) != QDialog::Accepted)
        return;
    // Turns the chosen title back into its field name. If two visible columns share the title, the
    // later one is taken.
    QString keyField;
    for (const VirtualColumn &c : dict_.visible())
        if (c.title == op.keyTitle())
            keyField = c.field;
    // Only overwriting needs a key; adding goes on with an empty key field.
    if (op.mode() == VirtualImportMode::Overwrite && keyField.isEmpty()) {
        ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("对不起!所选列名不存在!"));
        return;
    }
    VirtualImportResult result;
    {
        const WaitScope wait(this);
        result = importVirtualSheet(conn, *read.sheet, op.mode(), keyField, Session::current().ctx.Str_OperatorName);
    }
    if (!result.ok()) {
        ShowMsgTitled(QStringLiteral("错误提示"), result.message(), MsgOk, IconExclamation);
        return;
    }
    ShowMsgTitled(QStringLiteral("系统提示"), result.message());
    // Reloads the grid to show the imported lines; the returns above leave it as it was.
    Sub_Query();
}

// Registers how each of the four windows is created. The dialogs and windows find each other by
// these kinds, so both halves of a pair have to be registered.
void registerStockQueryWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmNowQuanKind, [] { return new KF_FrmNowQuan; });
    registry.registerKind(KF_FrmNowQuanCxtjKind, [] { return new KF_FrmNowQuanCxtj; });
    registry.registerKind(KF_FrmNowQuan_OutKind, [] { return new KF_FrmNowQuan_Out; });
    registry.registerKind(KF_FrmNowQuanCxtj_OutKind, [] { return new KF_FrmNowQuanCxtj_Out; });
}

} // namespace ly
