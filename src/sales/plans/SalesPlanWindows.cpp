/*
 * Lets the operator pick a department and year, then view, edit, print and store the sales plans
 * of that year in a grid, one plan to a row. A selector dialog checks its entries and hands them
 * over as a plain struct; the editor keeps them in setWindowParams, which has to come before
 * loadRows because the queries use them. While a row is edited, cellRule completes its codes and
 * names, and writeRow gathers the cells for SalesPlanStore. The key a plan is stored under travels
 * in the grid's row data, and lastSaved_ carries the outcome of a save from writeRow to
 * rowWritten.
 */
#include "sales/plans/SalesPlanWindows.h"

#include "core/OperatorReads.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/TextWidth.h"
#include "widgets/Grid.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>

namespace ly {

namespace {

// Stands in column 0 of the rows that SalesPlanEditor::placePlans loads; cellRule blanks that
// column when the first key is emptied.
const QString kMark = QStringLiteral("*");

// A zero becomes an empty cell, so months without a plan stay blank in the grid instead of showing
// 0.
QString valueText(const Decimal &d)
{
    return d.isZero() ? QString() : d.toString();
}

} // namespace

// --- the plan editor ------------------------------------------------------------------

GridEditDescription SalesPlanEditor::descriptionOf(PlanKind::Id id)
{
    const PlanKind &k = PlanKind::of(id);
    GridEditDescription d{.windowName = k.windowName,
                          .caption = k.caption,
                          .printTitle = k.printTitle,
                          .gridCode = k.gridCode,
                          .reportCode = k.reportCode};
    // The department plan gets one fixed row per department from placePlans, so its rows are not
    // the operator's to add.
    d.editableRows = id != PlanKind::Department;
    d.totalsRow = true;
    d.refusedRowKeepsOpen = true; // closing never loses an edit the plan rules refused
    return d;
}

SalesPlanEditor::SalesPlanEditor(PlanKind::Id id, QWidget *parent)
    : GridEditWindow(descriptionOf(id), parent), kind_(PlanKind::of(id))
{
    tsLabel->setText(kind_.title);
    // Labels come in pairs of caption and value: three pairs for the department plan (start, end,
    // year), two for the others (department, year). setHeading and both printHeading methods rely
    // on this numbering.
    const int labels = id == PlanKind::Department ? 6 : 4;
    auto *row = new QHBoxLayout;
    for (int i = 0; i < labels; ++i) {
        auto *l = new QLabel(Pic_Title);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1 << l;
        row->addWidget(l);
        // An odd index is the value label that ends a pair, so the gap falls between pairs and not
        // inside one.
        if (i % 2 == 1)
            row->addSpacing(24);
    }
    row->addStretch();
    // Turning the strip's layout vertical puts the heading labels on a line of their own beneath
    // what the strip already holds.
    if (auto *strip = qobject_cast<QBoxLayout *>(Pic_Title->layout())) {
        strip->setDirection(QBoxLayout::TopToBottom);
        strip->addLayout(row);
    }
    // The key cells keep the rows their checks confirmed; the department
    // plan's rows are its departments, loaded, never entered.
    switch (id) {
    case PlanKind::Department:
        break;
    case PlanKind::Customer:
        confirmKeptIn(kind_.firstKeyCol, &PlanRowRules::departmentRule);
        // Wrapped in a lambda so that the range is worked out when the rule is asked for, from the
        // session and operator current at that moment.
        confirmKeptIn(kind_.secondKeyCol, [this] { return PlanRowRules::customerRule(customerRange()); });
        break;
    case PlanKind::Goods:
        confirmKeptIn(kind_.firstKeyCol, &PlanRowRules::departmentRule);
        confirmKeptIn(kind_.secondKeyCol, &PlanRowRules::materialRule);
        break;
    case PlanKind::Salesperson:
        // deptCode_ is still empty while the constructor runs, as setWindowParams fills it later.
        // The lambda reads the member at call time; passing the value here would fix the rule to
        // no department.
        confirmKeptIn(kind_.firstKeyCol, [this] { return PlanRowRules::salespersonRule(deptCode_); });
        confirmKeptIn(kind_.secondKeyCol, &PlanRowRules::materialRule);
        break;
    }
}

// An empty department code is a valid choice: placePlans then loads the plans of the year without
// a department condition.
void SalesPlanEditor::setWindowParams(const PlanEditorParams &params)
{
    year_ = params.Lng_PlanYear;
    deptCode_ = params.Str_PlanDeptCode.trimmed();
    deptText_ = params.Str_PlanDeptName.trimmed();
}

// Row data holds the key the plan was loaded or last saved under, not the key its cells now spell.
// It is empty for a typed row that was never stored.
QString SalesPlanEditor::storedKey(int row) const
{
    return WglrGrid->RowData(row).toString();
}

// Pair i goes to labels 2i and 2i+1, so the third caption (i = 2) lands in label 4 and its value
// in label 5. Pairs beyond the existing labels are dropped, and a missing value shows as blank.
void SalesPlanEditor::setHeading(const QStringList &captions, const QStringList &values)
{
    for (int i = 0; i < captions.size() && 2 * i + 1 < Label1.size(); ++i) {
        Label1[2 * i]->setText(captions.at(i));
        Label1[2 * i + 1]->setText(values.value(i));
    }
}

void SalesPlanEditor::loadRows(Connection &conn)
{
    setHeading({QStringLiteral("部门:"), QStringLiteral("会计年度:")}, {deptText_, QString::number(year_)});
    placePlans(conn);
}

void SalesPlanEditor::placePlans(Connection &conn)
{
    QVariantList args{year_};
    // The second argument is bound under the same condition that makes loadStatement ask for a
    // department, so placeholders and arguments stay equal in number and order.
    if (!deptCode_.isEmpty())
        args << deptCode_;
    // A customer plan is shown to a salesperson only as his actions on it
    // would take it: the window reads within his range.
    const RecordSet rs = conn.query(kind_.loadStatement(!deptCode_.isEmpty()), args);
    const LoadColumns cols = loadColumns();
    for (int r = 0; r < rs.recordCount(); ++r) {
        const int row = appendGridRow();
        WglrGrid->setTextMatrix(row, 0, kMark);
        fillPlan(row, rs, r, cols);
    }
}

// Looks the columns up once per load instead of once per row. A column the grid lacks stays in the
// result as a negative index; in `cells` it must not be left out, since fillPlan pairs position i
// with result column 28 + i.
SalesPlanEditor::LoadColumns SalesPlanEditor::loadColumns() const
{
    LoadColumns c;
    for (int p = 0; p <= 12; ++p) {
        c.a[p] = colOf(kind_.valueCol(p, 0));
        c.b[p] = colOf(kind_.valueCol(p, 1));
    }
    for (const QString &key : kind_.loadCells())
        c.cells << colOf(key);
    c.id = colOf(kind_.idCol);
    return c;
}

// Depends on the column order of the load statement: 0 is the key, 1 the id of the year row, 2 to
// 14 the first value for periods 0 to 12, 15 to 27 the second value, and from 28 the text cells.
// Period 3, for example, is read from columns 5 and 18. A change to the statement's select list
// has to be matched here.
void SalesPlanEditor::fillPlan(int row, const RecordSet &rs, int r, const LoadColumns &cols)
{
    Grid &g = *WglrGrid;
    g.setRowData(row, rs.text(r, 0));
    const long long yearId = rs.toInt64(r, 1);
    // An id of 0 is shown as an empty cell.
    if (cols.id >= 0)
        g.setTextMatrix(row, cols.id, yearId ? QString::number(yearId) : QString());
    for (int p = 0; p <= 12; ++p) {
        if (cols.a[p] >= 0)
            g.setTextMatrix(row, cols.a[p], valueText(rs.dec(r, 2 + p)));
        if (cols.b[p] >= 0)
            g.setTextMatrix(row, cols.b[p], valueText(rs.dec(r, 15 + p)));
    }
    for (int i = 0; i < cols.cells.size(); ++i)
        if (cols.cells.at(i) >= 0)
            g.setTextMatrix(row, cols.cells.at(i), rs.text(r, 28 + i).trimmed());
}

void SalesPlanEditor::totalsRowAdded(int row)
{
    setCell(row, QStringLiteral("001"), QStringLiteral("合计"));
}

// Reads the cells as they stand, unsaved edits included. Index 0 is the year's value and 1 to 12
// are the months, the same layout fillPlan writes.
PlanFigures SalesPlanEditor::figuresOf(int row) const
{
    PlanFigures f;
    for (int p = 0; p <= 12; ++p) {
        f.a[p] = leadingDecimal(cell(row, kind_.valueCol(p, 0)).trimmed());
        f.b[p] = leadingDecimal(cell(row, kind_.valueCol(p, 1)).trimmed());
    }
    return f;
}

// Gives no condition for the other plan kinds or when the grid has no customer column. Otherwise
// the help code of that column selects the range for the current operator.
std::optional<QueryCondition> SalesPlanEditor::customerRange() const
{
    const int col = colOf(kind_.secondKeyCol);
    if (kind_.id != PlanKind::Customer || col < 0)
        return std::nullopt;
    Session &s = Session::current();
    return operatorCodeRange(s.DataConnect(), gridLayout().col(col).Texts.Help_Code, s.ctx.Str_OperatorCode);
}

// Codes a kind does not use stay empty. For a salesperson plan the department is read from a cell
// that cellRule fills from the person found.
PlanCodes SalesPlanEditor::codesOf(int row) const
{
    PlanCodes c;
    c.dept = cell(row, kind_.deptCol).trimmed();
    switch (kind_.id) {
    case PlanKind::Department:
        break;
    case PlanKind::Customer:
        c.cus = cell(row, kind_.secondKeyCol).trimmed();
        break;
    case PlanKind::Goods:
        c.ware = cell(row, kind_.secondKeyCol).trimmed();
        break;
    case PlanKind::Salesperson:
        c.person = cell(row, kind_.firstKeyCol).trimmed();
        c.ware = cell(row, kind_.secondKeyCol).trimmed();
        break;
    }
    return c;
}

// Returns a message to refuse the cell and nothing to accept it. Accepting also has effects on the
// row: the key cell takes the code as it was found, and the dependent name cells are filled or
// cleared.
std::optional<QString> SalesPlanEditor::cellRule(int row, int col)
{
    const QString key = WglrGrid->ColKey(col);
    const QString text = WglrGrid->TextMatrix(row, col).trimmed();
    if (kind_.id == PlanKind::Department) {
        // The rows of this kind have no keys to enter, so the text is taken as an amount: -5 is
        // refused, while 0 or 5 passes.
        if (leadingDecimal(text).sign() < 0)
            return QStringLiteral("金额不能为负!");
        return std::nullopt;
    }
    auto clear = [&](const QStringList &cols) {
        for (const QString &k : cols)
            setCell(row, k, QString());
    };
    Connection &conn = Session::current().DataConnect();
    if (key == kind_.firstKeyCol) {
        const bool person = kind_.id == PlanKind::Salesperson;
        if (text.isEmpty()) {
            // A row without its first key is no plan: it is not written.
            WglrGrid->setTextMatrix(row, 0, QString());
            clear(kind_.firstNameCols);
            if (person)
                clear({kind_.deptCol, kind_.deptNameCol});
            return std::nullopt;
        }
        // A salesperson is looked up together with deptCode_, so the department chosen in the
        // selector takes part in the check; the other kinds have a department as first key.
        const std::optional<PlanRowRules::Found> found =
            person ? PlanRowRules::salesperson(conn, text, deptCode_) : PlanRowRules::department(conn, text);
        if (!found)
            return person ? PlanRowRules::kSalespersonMissing : PlanRowRules::kDepartmentMissing;
        WglrGrid->setTextMatrix(row, col, found->code);
        setCell(row, kind_.firstNameCols.value(0), found->name);
        if (person) {
            // `more` holds the person's department code and name. codesOf later reads the code
            // from this cell, so it has to follow each change of salesperson.
            setCell(row, kind_.deptCol, found->more.value(0));
            setCell(row, kind_.deptNameCol, found->more.value(1));
        }
        return std::nullopt;
    }
    if (key == kind_.secondKeyCol) {
        if (text.isEmpty()) {
            clear(kind_.secondNameCols);
            return std::nullopt;
        }
        const bool customer = kind_.id == PlanKind::Customer;
        const std::optional<PlanRowRules::Found> found =
            customer ? PlanRowRules::customer(conn, text, customerRange()) : PlanRowRules::material(conn, text);
        if (!found)
            return customer ? PlanRowRules::kCustomerMissing : PlanRowRules::kMaterialMissing;
        // The grid cell still holds the typed text at this point, so the code just found is put
        // into the copy before the key is built from it.
        PlanCodes codes = codesOf(row);
        (customer ? codes.cus : codes.ware) = found->code;
        // The row's own stored key goes along so that its own plan can be told from another one.
        // The cells are written only after this check, so a refused code leaves the names as they
        // were. The store checks for duplicates again when saving.
        if (PlanRowRules::hasOtherPlan(conn, kind_.id, planKeyOf(kind_.id, codes), year_, storedKey(row)))
            return kind_.duplicateMessage;
        WglrGrid->setTextMatrix(row, col, found->code);
        const QStringList names = QStringList{found->name} + found->more;
        // A name the lookup did not supply is written as blank, so no name of the previous code
        // remains.
        for (int i = 0; i < kind_.secondNameCols.size(); ++i)
            setCell(row, kind_.secondNameCols.at(i), names.value(i));
    }
    return std::nullopt;
}

// yearMismatch answers 0 for the first value and 1 for the second. The failure points at that
// value's year cell: 1 gives valueCol(0, 1) with yearMessageB.
std::optional<RowRuleFailure> SalesPlanEditor::rowRule(int row)
{
    if (const std::optional<int> which = PlanRowRules::yearMismatch(figuresOf(row)))
        return RowRuleFailure{colOf(kind_.valueCol(0, *which)), *which == 0 ? kind_.yearMessageA : kind_.yearMessageB};
    return std::nullopt;
}

bool SalesPlanEditor::rowHoldsData(int row) const
{
    // A plan whose year values are both 0 is not written, nor is a stored
    // one removed by clearing it (deleting is its own action).
    const PlanFigures f = figuresOf(row);
    // One year value is enough: 0 and 120 make the row count as data, 0 and 0 do not.
    return !f.a[0].isZero() || !f.b[0].isZero();
}

// The codes come from the cells and loadedKey from the row data, so after a key edit the store
// receives both the new and the old key and can move the plan. The result stays in lastSaved_ for
// rowWritten, which must therefore run before another row is written.
void SalesPlanEditor::writeRow(Connection &conn, int row)
{
    PlanToSave plan;
    plan.kind = kind_.id;
    plan.codes = codesOf(row);
    plan.year = year_;
    plan.figures = figuresOf(row);
    plan.loadedKey = storedKey(row);
    plan.kept = keptRows(row);
    plan.rangeOf = Session::current().ctx.Str_OperatorCode;
    lastSaved_ = SalesPlanStore::save(conn, plan);
    // These two refusals name a cell, so the exception carries its column. The other refusals
    // carry only their message, as does any refusal of a department plan, whose key cells are not
    // entered.
    if ((lastSaved_.status == PlanSaved::Unkept || lastSaved_.status == PlanSaved::OutOfRange) &&
        kind_.id != PlanKind::Department)
        throw RowWriteRefused{lastSaved_.message, colOf(lastSaved_.column)};
    if (lastSaved_.status != PlanSaved::Saved)
        throw RowWriteRefused{lastSaved_.message};
}

// Takes over the key the plan is now stored under. Without this, the next save would pass the
// former key as loadedKey, and a new row would still count as never stored.
void SalesPlanEditor::rowWritten(int row)
{
    WglrGrid->setRowData(row, lastSaved_.key);
    setCell(row, kind_.idCol, QString::number(lastSaved_.yearId));
}

void SalesPlanEditor::deleteRow(Connection &conn, int row)
{
    const QString key = storedKey(row);
    if (key.isEmpty())
        return; // typed, never stored: only the grid row goes
    // Deleted and NoKey both end normally, since no stored plan is left to remove. The two
    // throwing cases are kept apart: one says the plan was already gone, the other refuses the
    // deletion and points at the customer cell.
    switch (SalesPlanStore::remove(conn, kind_.id, key, year_, Session::current().ctx.Str_OperatorCode)) {
    case PlanDeleted::Vanished:
        throw RowAlreadyGone{SalesPlanStore::vanishedMessage()};
    case PlanDeleted::OutOfRange:
        throw RowWriteRefused{kCustomerOutOfRangeMessage, colOf(kind_.secondKeyCol)};
    case PlanDeleted::Deleted:
    case PlanDeleted::NoKey:
        break;
    }
}

// Plans of any year other than the session's accounting year can be viewed but not changed: with
// accounting year 2024, a plan opened for 2023 is read-only.
bool SalesPlanEditor::gridEditable() const
{
    return year_ == Session::current().ctx.Int_AccYear;
}

StoredQuery SalesPlanEditor::lookupQuery(int col) const
{
    if (kind_.id != PlanKind::Salesperson || WglrGrid->ColKey(col) != kind_.firstKeyCol)
        return {};
    // The staff of the chosen department (or of the sales departments), for
    // this lookup only: the stored definition stays as installed.
    const QString head = QStringLiteral("SELECT p.PersonCode, p.PersonName, d.DeptName FROM Gy_Person p "
                                        "JOIN Gy_Department d ON d.DeptCode = p.DeptCode WHERE ");
    if (!deptCode_.isEmpty())
        return {head + QStringLiteral("p.DeptCode = ? ORDER BY p.PersonCode"), {deptCode_}};
    return {head + QStringLiteral("d.XsFlag = 1 ORDER BY p.PersonCode"), {}};
}

// Takes its text from the value labels 1 and 3, so the printout repeats the heading shown on
// screen.
QVector<ReportLine> SalesPlanEditor::printHeading() const
{
    return {ReportLine{QStringLiteral("  ") + PadToWidth(QStringLiteral("部门:") + Label1.value(1)->text().trimmed(), 40) +
                           PadToWidth(QStringLiteral("会计年度:") + Label1.value(3)->text().trimmed(), 30),
                       0}};
}

// --- the department plan ----------------------------------------------------------------

Xs_P_DeptPlan::Xs_P_DeptPlan(QWidget *parent) : SalesPlanEditor(PlanKind::Department, parent) {}

// year_ is set as well because the inherited load, save, delete and gridEditable code works with
// it and knows nothing of the range.
void Xs_P_DeptPlan::setWindowParams(const DeptPlanRange &range)
{
    range_ = range;
    year_ = range.year;
}

// Works in two passes: first one row for each sales department in the range, then the year's plans
// laid onto those rows by key. Departments without a plan thus still get a row to fill in, and
// plans of departments outside the range are skipped.
void Xs_P_DeptPlan::placePlans(Connection &conn)
{
    setHeading({QStringLiteral("起始部门:"), QStringLiteral("截止部门:"), QStringLiteral("会计年度:")},
               {range_.startText, range_.endText, range_.yearText});
    // A code counts only while its text is filled in, so a code left beside a blank name does not
    // narrow the list.
    const QString start = range_.startText.trimmed().isEmpty() ? QString() : range_.startCode.trimmed();
    const QString end = range_.endText.trimmed().isEmpty() ? QString() : range_.endCode.trimmed();
    QString sql = QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1");
    QVariantList args;
    // A start alone means just that department, not everything from it onward: start 02 without an
    // end lists 02 only. An end alone lists all codes up to it, and neither lists every sales
    // department.
    if (!start.isEmpty() && !end.isEmpty()) {
        sql += QStringLiteral(" AND DeptCode >= ? AND DeptCode <= ?");
        args << start << end;
    } else if (!start.isEmpty()) {
        sql += QStringLiteral(" AND DeptCode = ?");
        args << start;
    } else if (!end.isEmpty()) {
        sql += QStringLiteral(" AND DeptCode <= ?");
        args << end;
    }
    const RecordSet depts = conn.query(sql + QStringLiteral(" ORDER BY DeptCode"), args);
    QHash<QString, int> rowOfKey;
    for (int r = 0; r < depts.recordCount(); ++r) {
        const int row = appendGridRow();
        const QString code = depts.text(r, 0).trimmed();
        setCell(row, QStringLiteral("001"), code);
        setCell(row, QStringLiteral("002"), depts.text(r, 1).trimmed());
        // A department row is always its department's plan.
        const QString key = planKeyOf(PlanKind::Department, {code, {}, {}, {}});
        // Set before any plan is read, so storedKey is filled even for a department that has no
        // plan yet.
        WglrGrid->setRowData(row, key);
        rowOfKey.insert(key, row);
    }
    const RecordSet rs = conn.query(kind_.loadStatement(false), {year_});
    const LoadColumns cols = loadColumns();
    for (int r = 0; r < rs.recordCount(); ++r)
        if (const auto it = rowOfKey.constFind(rs.text(r, 0).toUpper()); it != rowOfKey.constEnd()) {
            // fillPlan may write the loaded text cells over column 001, so the department's own
            // code is kept aside and put back.
            const QString code = cell(*it, QStringLiteral("001"));
            fillPlan(*it, rs, r, cols);
            setCell(*it, QStringLiteral("001"), code);
        }
}

QVector<ReportLine> Xs_P_DeptPlan::printHeading() const
{
    auto part = [this](const char *caption, int label, int width) {
        return PadToWidth(QString::fromUtf8(caption) + Label1.value(label)->text().trimmed(), width);
    };
    // Labels 1, 3 and 5 are the value halves of the three heading pairs.
    return {ReportLine{QStringLiteral("  ") + part("起始部门:", 1, 40) + part("截止部门:", 3, 30) +
                           part("会计年度:", 5, 30),
                       0}};
}

// --- the selectors ------------------------------------------------------------------------

QString planYearProblem(const QString &yearText, const QString &emptyMessage)
{
    // An empty result means the year is acceptable. Both limits are included: 1900 and 9999 pass,
    // 1899 and 10000 are refused.
    const QString t = yearText.trimmed();
    if (t.isEmpty())
        return emptyMessage;
    const Decimal year = leadingDecimal(t);
    if (year < Decimal(1900) || year > Decimal(9999))
        return QStringLiteral("非法年度!(年度不能小于1900年,不能大于9999年)");
    return {};
}

namespace {

QueryFieldDesign deptField(int index, const char *label)
{
    // The field's value comes from its tag: range and handOver read the department's name from the
    // text and its code from the tag.
    return {.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
            .column = QStringLiteral("DeptCode"), .compare = QueryCompare::None, .source = QueryValueSource::Tag};
}

// Always returns false, so a check can show its message, move the focus and fail in one return
// statement. The field may be null; then only the message appears.
bool refuse(EntryField *focus, const QString &message)
{
    ShowMsg(message, MsgOk, IconStop);
    if (focus)
        focus->setFocus();
    return false;
}

// Does nothing without a field or a session, so the callers need not test for either.
void presetYear(EntryField *field)
{
    if (field && Session::hasCurrent())
        field->setValue(QString::number(Session::current().ctx.Int_AccYear));
}

} // namespace

QueryDialogDesign Xs_P_DeptPlanQuery::selectorDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_P_DeptPlanQuery");
    d.caption = QStringLiteral("选择部门");
    d.columns = {QStringLiteral("DeptCode"), QStringLiteral("KjYear")};
    d.fields = {deptField(StartDept, "起始部门:"), deptField(EndDept, "截止部门:"),
                {.index = Year, .label = QStringLiteral("年度:"), .column = QStringLiteral("KjYear")}};
    return d;
}

Xs_P_DeptPlanQuery::Xs_P_DeptPlanQuery(QWidget *parent) : QueryDialog(selectorDesign(), parent)
{
    // Clearing empties the year too, so the preset has to come after it. The same order holds
    // wherever this dialog resets itself.
    connect(this, &QueryDialog::conditionsCancelled, this, [this] {
        clearConditions();
        presetYear(LrText.value(Year));
    });
}

void Xs_P_DeptPlanQuery::applyPresets()
{
    QueryDialog::applyPresets();
    presetYear(LrText.value(Year));
}

// A department code is taken only when its text is filled in. The year fits an int because
// checkRanges limits it to 1900 to 9999.
DeptPlanRange Xs_P_DeptPlanQuery::range()
{
    DeptPlanRange r;
    r.startText = text(StartDept);
    r.startCode = r.startText.isEmpty() ? QString() : tag(StartDept);
    r.endText = text(EndDept);
    r.endCode = r.endText.isEmpty() ? QString() : tag(EndDept);
    r.yearText = text(Year);
    r.year = int(leadingDecimal(r.yearText).toInt64());
    return r;
}

bool Xs_P_DeptPlanQuery::checkRanges()
{
    const QString start = text(StartDept), end = text(EndDept);
    // Codes are compared as strings, so "10" counts as smaller than "9". With a start tag of 02,
    // an end of 01 is refused.
    if (!end.isEmpty() && tag(EndDept).compare(tag(StartDept)) < 0)
        return refuse(LrText.value(EndDept), QStringLiteral("截止部门的编码不能小于起始部门!"));
    // An end without a start stops here, so from this dialog the editor receives a single
    // department, a full range or no limits at all.
    if (start.isEmpty() && !end.isEmpty())
        return refuse(LrText.value(StartDept), QStringLiteral("起始部门不能为空!"));
    if (const QString problem = planYearProblem(text(Year), QStringLiteral("年度不能为空!")); !problem.isEmpty())
        return refuse(LrText.value(Year), problem);
    return true;
}

bool Xs_P_DeptPlanQuery::actOnConditions()
{
    // The entries are copied before anything else, since clearConditions below wipes the fields
    // they come from.
    const DeptPlanRange value = range();
    hide();
    if (WindowRegistry::hasCurrent()) {
        WindowRegistry &reg = WindowRegistry::current();
        reg.showModal(Xs_P_DeptPlanKind.id(), reg.prepare(Xs_P_DeptPlanKind.id(), value));
    }
    // The editor has closed: so does the selector, the next opening fresh.
    clearConditions();
    presetYear(LrText.value(Year));
    return true;
}

void Xs_P_DeptPlanQuery::closeEvent(QCloseEvent *event)
{
    QueryDialog::closeEvent(event);
    clearConditions();
    presetYear(LrText.value(Year));
}

QueryDialogDesign Xs_P_PersonPlanQuery::selectorDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_P_PersonPlanQuery");
    d.caption = QStringLiteral("选择部门");
    d.columns = {QStringLiteral("DeptCode"), QStringLiteral("KjYear")};
    d.fields = {deptField(Dept, "部门:"),
                {.index = Year, .label = QStringLiteral("年度:"), .column = QStringLiteral("KjYear")}};
    return d;
}

Xs_P_PersonPlanQuery::Xs_P_PersonPlanQuery(QWidget *parent) : QueryDialog(selectorDesign(), parent)
{
    connect(this, &QueryDialog::conditionsCancelled, this, [this] {
        clearConditions();
        presetYear(LrText.value(Year));
    });
}

void Xs_P_PersonPlanQuery::applyPresets()
{
    QueryDialog::applyPresets();
    presetYear(LrText.value(Year));
}

// A blank department is handed over as an empty code, which the editor takes as no department
// chosen.
PlanEditorParams Xs_P_PersonPlanQuery::handOver()
{
    PlanEditorParams p;
    p.Str_PlanDeptName = text(Dept);
    p.Str_PlanDeptCode = p.Str_PlanDeptName.isEmpty() ? QString() : tag(Dept);
    p.Lng_PlanYear = int(leadingDecimal(text(Year)).toInt64());
    return p;
}

// Only the year is required; the department may stay blank.
bool Xs_P_PersonPlanQuery::checkRanges()
{
    if (const QString problem = planYearProblem(text(Year), QStringLiteral("年度不能为空")); !problem.isEmpty())
        return refuse(LrText.value(Year), problem);
    return true;
}

bool Xs_P_PersonPlanQuery::actOnConditions()
{
    const PlanEditorParams value = handOver();
    QString kind;
    // editor_ is matched against the three kinds that take PlanEditorParams, so no other window
    // can be opened with this struct.
    for (const auto *k : {&Xs_P_PersonPlanKind, &Xs_P_WarePlanKind, &Xs_P_CusPlanKind})
        if (editor_ == k->id()) {
            kind = k->id();
            break;
        }
    if (kind.isEmpty())
        return true; // no editor named: the selector stays
    hide();
    // The values and the kind are already held in locals, so the dialog can reset itself before
    // the modal editor opens.
    clearConditions();
    presetYear(LrText.value(Year));
    if (WindowRegistry::hasCurrent()) {
        WindowRegistry &reg = WindowRegistry::current();
        reg.showModal(kind, reg.prepare(kind, value));
    }
    return true;
}

void Xs_P_PersonPlanQuery::closeEvent(QCloseEvent *event)
{
    QueryDialog::closeEvent(event);
    clearConditions();
    presetYear(LrText.value(Year));
}

// The selectors open the editors by the ids of these kinds, so the kinds have to be registered
// before a selector is confirmed. Each factory creates its window without a parent.
void registerSalesPlanWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_P_DeptPlanKind, [] { return new Xs_P_DeptPlan; });
    registry.registerKind(Xs_P_CusPlanKind, [] { return new Xs_P_CusPlan; });
    registry.registerKind(Xs_P_WarePlanKind, [] { return new Xs_P_WarePlan; });
    registry.registerKind(Xs_P_PersonPlanKind, [] { return new Xs_P_PersonPlan; });
    registry.registerKind(Xs_P_DeptPlanQueryKind, [] { return new Xs_P_DeptPlanQuery; });
    registry.registerKind(Xs_P_PersonPlanQueryKind, [] { return new Xs_P_PersonPlanQuery; });
}

} // namespace ly
