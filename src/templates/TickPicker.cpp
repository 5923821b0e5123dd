/*
 * Fills a grid with the records of one database view and keeps the operator's ticks as text in the
 * grid cells, with no separate list of chosen lines. The opener sets Now_FilterCondition and calls
 * LoadLines before showing the dialog; that reads the grid layout if needed, then the rows. Double
 * clicks and the two check boxes then change the tick cells, and ticked() reads the result back
 * from the grid. OK announces the choice through picked(), and the rows stay in place for the next
 * showing.
 */
#include "templates/TickPicker.h"

#include "core/OperatorReads.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace ly {

namespace {

// Both the mark setTick writes and the text isTicked compares with, so the two cannot drift apart.
const QString kTick = QStringLiteral("√");

// A negative field index, from a column the record set lacks, and a Null both give an empty cell
// before the kind is looked at. A Number of 0 also comes out empty, while text is trimmed.
QString cellText(const RecordSet &rs, int row, int field, TickColumnKind kind)
{
    if (field < 0 || rs.isNull(row, field))
        return QString();
    switch (kind) {
    case TickColumnKind::Number: {
        const Decimal v = rs.dec(row, field);
        return v.isZero() ? QString() : v.toString();
    }
    case TickColumnKind::Date: return rs.date(row, field).toString(QStringLiteral("yyyy-MM-dd"));
    case TickColumnKind::Text: break;
    }
    return rs.text(row, field).trimmed();
}

} // namespace

TickPicker::TickPicker(TickPickerDesign design, QWidget *parent) : QDialog(parent), design_(std::move(design))
{
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    resize(twipsToPixels(11900), twipsToPixels(6300));

    Label1 = new QLabel(QStringLiteral("用鼠标单击所要选择的单据记录，出现选中标志，可以单选，也可以多选"), this);
    Label1->move(twipsToPixels(120), twipsToPixels(100));
    CxbbGrid = new Grid(this);
    CxbbGrid->setObjectName(QStringLiteral("CxbbGrid"));
    CxbbGrid->Move(120, 400, 11600, 5000);

    Check1 = new QCheckBox(QStringLiteral("全选"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->move(twipsToPixels(120), twipsToPixels(5650));
    Check2 = new QCheckBox(QStringLiteral("全消"), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->move(twipsToPixels(1100), twipsToPixels(5650));
    const auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter from pressing one of these buttons merely because it has the focus.
        b->setAutoDefault(false);
        b->move(twipsToPixels(left), twipsToPixels(5600));
        return b;
    };
    Command3 = button("Command3", QStringLiteral("保存表格格式"), 2300);
    QdCommand = button("QdCommand", QStringLiteral("确定(&O)"), 8900);
    // setUp_ is constructed with the object name QxCommand, so the name here and the one in the
    // header must stay the same.
    QxCommand = button("QxCommand", design_.cancelCaption, 10300);
    UnloadCheck = new QCheckBox(QStringLiteral("卸载窗体"), this);
    UnloadCheck->setObjectName(QStringLiteral("UnloadCheck"));
    // The negative position puts the box outside the visible area; closeEvent reads its state.
    UnloadCheck->move(twipsToPixels(-3000), twipsToPixels(-3000));

    // The two boxes are never ticked together; unticking one does the opposite of ticking it.
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        if (checkGuard_)
            return;
        // setChecked on the other box emits its toggled signal at once. The guard makes that
        // nested handler return, so the rows are gone through once per click.
        checkGuard_ = true;
        if (on)
            Check2->setChecked(false);
        tickAll(on);
        checkGuard_ = false;
    });
    connect(Check2, &QCheckBox::toggled, this, [this](bool on) {
        if (checkGuard_)
            return;
        checkGuard_ = true;
        if (on)
            Check1->setChecked(false);
        tickAll(!on);
        checkGuard_ = false;
    });
    connect(CxbbGrid, &Grid::DblClick, this, [this] { toggle(CxbbGrid->Row()); });
    connect(Command3, &QPushButton::clicked, this, [this] {
        if (setUp_.whole())
            SaveGridFormat(*CxbbGrid, design_.gridCode, layout);
    });
    connect(QdCommand, &QPushButton::clicked, this, [this] {
        if (!setUp_.whole())
            return;
        // Emitted before accept(), so a directly connected slot reads ticked() while the dialog is
        // still open.
        emit picked();
        accept();
    });
    connect(QxCommand, &QPushButton::clicked, this, &QDialog::reject);
}

bool TickPicker::readLayout()
{
    // Reached from both LoadLines and showEvent, whichever comes first. The last callback cuts the
    // grid back to its fixed rows.
    return setUp_.ensure(
        design_.name,
        [this] {
            requireSetUpRows(LoadGridFormat(*CxbbGrid, design_.gridCode, layout), QStringLiteral("Xt_Grid"),
                             design_.gridCode);
        },
        [this] { CxbbGrid->setRows(CxbbGrid->FixedRows()); });
}

void TickPicker::hideEvent(QHideEvent *event)
{
    // A layout that could not be read is read again at the next showing.
    if (!setUp_.whole())
        setUp_.forget();
    QDialog::hideEvent(event);
}

void TickPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    readLayout();
}

void TickPicker::closeEvent(QCloseEvent *event)
{
    if (UnloadCheck->isChecked()) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event stops Qt from closing the widget; reject() then hides it with the
    // Rejected result, leaving rows and ticks in memory.
    event->ignore();
    reject();
}

void TickPicker::LoadLines()
{
    // Text and bound values are both compared: the same SQL with 5 bound last time and 6 now
    // counts as a new condition and is read again.
    if (!readLayout() || (loaded_ && Now_FilterCondition.sql == old_.sql && Now_FilterCondition.args == old_.args))
        return;
    GridRedrawOff off(*CxbbGrid);
    CxbbGrid->setRows(CxbbGrid->FixedRows());
    try {
        // View, condition and order go in as plain text, while the condition's values travel
        // separately as args, so the placeholders in its SQL must match them in number and order.
        QString sql = QStringLiteral("SELECT * FROM %1").arg(design_.view);
        if (!Now_FilterCondition.isEmpty())
            sql += QStringLiteral(" WHERE ") + Now_FilterCondition.sql;
        if (!design_.order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + design_.order;
        // The lines the operator may take, within his range.
        const RecordSet rs = readWithinRange(Session::current().DataConnect(), {sql, Now_FilterCondition.args},
                                             sessionRange(ReadPurpose::Take));
        const int head = rs.fieldIndex(design_.headerField);
        const int line = rs.fieldIndex(design_.lineField);
        QVector<std::pair<int, int>> cols; // grid column, field
        // Built in the order of design_.columns, because the row loop uses the same index k for
        // both lists. A column the layout lacks has a negative position and is skipped there.
        for (const TickColumn &c : design_.columns)
            cols.append({layout.ColOf(c.code), rs.fieldIndex(c.field)});
        // A height that rounds to 0 leaves the new rows at the grid's own height.
        const int height = int(std::lround(double(layout.Settings.DataRowHeight)));
        for (int i = 0; i < rs.recordCount(); ++i) {
            const int row = CxbbGrid->AddItem();
            // Positions 0 and 1 carry the ids as text, and ticked() turns them back into numbers,
            // so nothing else may be written there.
            CxbbGrid->setTextMatrix(row, 0, QString::number(rs.toInt64(i, head)));
            CxbbGrid->setTextMatrix(row, 1, QString::number(rs.toInt64(i, line)));
            for (int k = 0; k < cols.size(); ++k)
                if (cols[k].first >= 0)
                    CxbbGrid->setTextMatrix(row, cols[k].first,
                                            cellText(rs, i, cols[k].second, design_.columns[k].kind));
            if (height > 0)
                CxbbGrid->setRowHeight(row, height);
        }
    } catch (const std::exception &e) {
        ShowMsg(caughtFailureMessage(QStringLiteral("tick picker: ") + design_.view, e), MsgOk, IconStop);
        return;
    }
    // Recorded only after a complete read: a failure returns above, and the next call with that
    // condition tries again.
    old_ = Now_FilterCondition;
    loaded_ = true;
}

bool TickPicker::isTicked(int row) const
{
    return CxbbGrid->TextMatrix(row, layout.ColOf(design_.tickCode)).trimmed() == kTick;
}

void TickPicker::setTick(int row, bool on) { CxbbGrid->setTextMatrix(row, layout.ColOf(design_.tickCode), on ? kTick : QString()); }

void TickPicker::toggle(int row)
{
    if (row < CxbbGrid->FixedRows() || row >= CxbbGrid->Rows())
        return;
    // The clicked row decides for its whole group: in a group of three with one other row ticked,
    // double clicking an unticked row ticks all three. Rows whose group text is blank count as one
    // group.
    const bool on = !isTicked(row);
    if (!design_.groupCode.isEmpty()) {
        const int groupCol = layout.ColOf(design_.groupCode);
        const QString key = CxbbGrid->TextMatrix(row, groupCol).trimmed();
        for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
            if (CxbbGrid->TextMatrix(r, groupCol).trimmed() == key)
                setTick(r, on);
    }
    setTick(row, on);
}

void TickPicker::tickAll(bool on)
{
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        setTick(r, on);
}

QVector<TickedLine> TickPicker::ticked() const
{
    QVector<TickedLine> out;
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        if (isTicked(r))
            out.append({CxbbGrid->TextMatrix(r, 0).toLongLong(), CxbbGrid->TextMatrix(r, 1).toLongLong()});
    return out;
}

} // namespace ly
