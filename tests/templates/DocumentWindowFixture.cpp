/*
 * Gives the document window tests a small bill of their own and the database rows it is built
 * from. SetUp fills the session, then stores operators, base data, the form's layout under one
 * code and a few orders; a test then calls `open`, which creates the window, hands it its
 * parameters and shows it. TestBill supplies the steps a concrete document has to bring: reading
 * an order, saving it and checking a grid cell. The window and the helpers work on the same test
 * database, so what a test stores can be read back either way.
 */
#include "templates/DocumentWindowFixture.h"

#include "db/Connection.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolBar>

using namespace ly;

namespace {

// Ties the layout together: the bill design, its header fields and its grid columns are all stored
// under this code, and the description names it as the bill code.
const QString kCode = QStringLiteral("T901");

// Builds one header field's row from defaults. `extra` goes in last and replaces a default of the
// same name: field 0 is stored with Enabled 0 instead of 1, field 1 with help_type 1 instead of 2.
QVariantMap fieldRow(int index, const QString &caption, int left, int top, int tab, const QVariantMap &extra = {})
{
    QVariantMap m{{QStringLiteral("Text_Group_Code"), kCode},
                  {QStringLiteral("text_index"), index},
                  {QStringLiteral("Visible"), 1},
                  {QStringLiteral("Enabled"), 1},
                  {QStringLiteral("help_type"), 2},
                  {QStringLiteral("TextHeight"), 300},
                  {QStringLiteral("TextWidth"), 1900},
                  {QStringLiteral("TextTop"), top},
                  {QStringLiteral("TextLeft"), left},
                  {QStringLiteral("TabIndex"), tab},
                  {QStringLiteral("text_name"), caption}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// Builds one grid column's row. `key` is the code the tests find the column by, `colId` its place
// in the grid: "005" stands in column 3.
QVariantMap gridRow(const QString &key, int colId, const QString &title, int width, const QVariantMap &extra = {})
{
    QVariantMap m{{QStringLiteral("Grid_Code"), kCode},   {QStringLiteral("ColIndex"), key},
                  {QStringLiteral("ColId"), colId},       {QStringLiteral("ColTitle1"), title},
                  {QStringLiteral("ColWidth"), width},    {QStringLiteral("DefaultColWidth"), width},
                  {QStringLiteral("ColAlignment"), 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The names must match the tables and columns that `addOrder`, `readDocument` and `saveDocument`
// use, and `rightEdit` is the right SetUp takes away from operator 002.
DocumentDescription testDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("TestBill");
    d.billCode = kCode;
    d.rightEdit = QStringLiteral("Xs_O_OrderBillEdit");
    d.rightCheck = QStringLiteral("Xs_O_OrderBillCheck");
    d.rightClose = QStringLiteral("Xs_O_OrderBillClose");
    d.headerTable = QStringLiteral("XS_OrderBillMain");
    d.lineTable = QStringLiteral("XS_OrderBillSub");
    d.idColumn = QStringLiteral("OrderBillMainId");
    d.dateColumn = QStringLiteral("OrderDate");
    d.view = QStringLiteral("Xs_V_OrderBill");
    d.closeDateColumn = QStringLiteral("CloseDate");
    return d;
}

} // namespace

TestBill::TestBill() : DocumentWindow(testDescription()) {}

// Works in two steps: the queries run at once, and the returned function puts the result into the
// window when it is called. An id with no header row gives an empty result, and nothing is shown.
DocumentWindow::DocumentShowing TestBill::readDocument(qint64 id)
{
    Connection &c = Session::current().DataConnect();
    RecordSet h = c.query(QStringLiteral("SELECT OrderCode, OrderDate, Maker, Checker, Closer FROM XS_OrderBillMain "
                                         "WHERE OrderBillMainId = ?"),
                          {id});
    if (h.recordCount() == 0)
        return {};
    RecordSet l = c.query(QStringLiteral("SELECT WareCode, Quantity FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                         "ORDER BY OrderBillSubId"),
                          {id});
    // The record sets are captured by value because they outlive this call, and the lambda is
    // mutable because walking the lines moves the cursor of `l`. It also holds `this`, so it must
    // run while the window exists.
    return [this, h, l]() mutable {
        setHeaderValue(0, h.trimmed(u"OrderCode"));
        setHeaderValue(1, h.date(u"OrderDate").toString(u"yyyy-MM-dd"));
        setHeaderValue(18, h.trimmed(u"Maker"));
        setHeaderValue(19, h.trimmed(u"Checker"));
        setHeaderValue(20, h.trimmed(u"Closer"));
        for (l.moveFirst(); !l.eof(); l.moveNext()) {
            const int r = entry->appendLine();
            entry->setCell(r, u"001", l.trimmed(u"WareCode"));
            entry->setCell(r, u"005", l.dec(u"Quantity").toString());
        }
    };
}

// Counts each call in `saves`, a refused one too, so a test can tell whether a save was tried.
// Only status "2" writes anything, and then just the header row: id 50 would be stored with the
// code N50. The grid's lines are not written.
bool TestBill::saveDocument()
{
    ++saves;
    if (!saveAccepts)
        return false;
    if (operStatus() == u"2") {
        const qint64 id = nextId++;
        // The date is parsed strictly as yyyy-MM-dd, so the header must hold the padded form;
        // 2024-2-5 would give an invalid date.
        Session::current().DataConnect().execute(
            QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, Maker) VALUES (?, ?, ?, ?)"),
            {id, QStringLiteral("N%1").arg(id), QDate::fromString(headerText(1), u"yyyy-MM-dd"), headerText(18)});
        // From here on the window stands for the stored order, so its id is set only after the
        // insert.
        setBillId(id);
    }
    return true;
}

// Stands in for a real lookup without asking the database. "BAD" is refused in whatever column it
// is typed; a code in "001" also writes the name beside it, so M1 gives 名称M1 in "002", and an
// emptied code clears the name.
CellCheck TestBill::checkGridCell(int row, int col)
{
    const QString text = WglrGrid->TextMatrix(row, col).trimmed();
    if (text == u"BAD")
        return CellCheck::refused(QStringLiteral("此存货编码不存在!"));
    if (entry->layout.col(col).Texts.ColIndex == u"001")
        entry->setCell(row, u"002", text.isEmpty() ? QString() : QStringLiteral("名称") + text);
    return CellCheck::passed();
}

// ---------------------------------------------------------------------------

void DbDocumentWindow::SetUp()
{
    // The base comes first: the session and both connections used below are its own.
    DbSessionTest::SetUp();
    session_.ctx.Str_OperatorCode = QStringLiteral("001");
    session_.ctx.Str_OperatorName = QStringLiteral("张经理");
    session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
    ui = std::make_unique<ScriptedResponder>();
    Connection &c = conn();

    // The rights are a string with one character for each right, found by the right's ID counted
    // from 1: an ID of 37 would be index 36. The ID read here must therefore lie between 1 and
    // 600. Operator 001 gets them all, 002 all but editing.
    const QString all(600, u'1');
    QString noEdit = all;
    noEdit[c.scalar(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnsy = ?"), {QStringLiteral("Xs_O_OrderBillEdit")}).toInt() - 1] = u'0';
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张经理"), all});
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                    {QStringLiteral("002"), QStringLiteral("李丽"), noEdit});
    // The one sell type that field 3's `judge_base` query can find, by its code 01 or by its name.
    c.insertRow(QStringLiteral("Xs_SellType"), {{QStringLiteral("SellTypeCode"), QStringLiteral("01")},
                                                {QStringLiteral("SellTypeName"), QStringLiteral("普通销售")}});
    for (const char *m : {"M1", "M2"})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                    {QStringLiteral("MName"), QString::fromLatin1(m)}});

    owner().insertRow(QStringLiteral("xt_BillDesign"), {{QStringLiteral("BillCode"), kCode},
                                                        {QStringLiteral("FormHeight"), 7500},
                                                        {QStringLiteral("FormWidth"), 15000},
                                                        {QStringLiteral("BillName"), QStringLiteral("测试单")},
                                                        {QStringLiteral("BillTitle"), QStringLiteral("测 试 单")},
                                                        {QStringLiteral("Text_Group_Code"), kCode},
                                                        {QStringLiteral("Grid_Code"), kCode},
                                                        {QStringLiteral("Print_Code"), kCode}});
    // Fields the operator cannot type into: the order's number and the three names at 18 to 20,
    // which the program fills.
    const QVariantMap disabled{{QStringLiteral("Enabled"), 0}};
    for (const QVariantMap &f :
         {fieldRow(0, QStringLiteral("单号"), 1300, 1300, 0, disabled),
          fieldRow(1, QStringLiteral("日期"), 4900, 1300, 1,
                   {{QStringLiteral("help_flag"), 1}, {QStringLiteral("help_type"), 1}, {QStringLiteral("text_data_type"), 7},
                    {QStringLiteral("judge_type"), 2}, {QStringLiteral("NotAllowEmpty_Type"), 1}}),
          fieldRow(2, QStringLiteral("单价"), 8500, 1300, 2, {{QStringLiteral("text_data_type"), 10}}),
          fieldRow(3, QStringLiteral("销售类型"), 12100, 1300, 3,
                   {{QStringLiteral("help_flag"), 1}, {QStringLiteral("help_type"), 0},
                    {QStringLiteral("help_code"), QStringLiteral("Xs_CZ_SellType")}, {QStringLiteral("show_code_name"), 1},
                    {QStringLiteral("judge_type"), 1}, {QStringLiteral("Judge_Time"), 1},
                    {QStringLiteral("text_field_code"), QStringLiteral("SellTypeCode")},
                    {QStringLiteral("text_field_name"), QStringLiteral("SellTypeName")},
                    {QStringLiteral("judge_base"),
                     QStringLiteral("SELECT SellTypeCode, SellTypeName FROM Xs_SellType WHERE SellTypeCode = @ OR SellTypeName = @")},
                    {QStringLiteral("error_message"), QStringLiteral("此销售类型不存在!")}}),
          fieldRow(4, QStringLiteral("备注"), 1300, 1680, 25),
          fieldRow(18, QStringLiteral("制单人"), 4900, 1680, 18, disabled),
          fieldRow(19, QStringLiteral("审核人"), 8500, 1680, 19, disabled),
          fieldRow(20, QStringLiteral("关闭人"), 12100, 1680, 20, disabled)})
        owner().insertRow(QStringLiteral("Xt_text_input"), f);

    // The row with ColId 0 holds the settings of the grid as a whole, such as its place, fixed
    // rows and row heights. The columns follow as rows of the same table, from ColId 1 on.
    owner().insertRow(QStringLiteral("Xt_Grid"),
                      {{QStringLiteral("Grid_Code"), kCode}, {QStringLiteral("ColIndex"), QString()}, {QStringLiteral("ColId"), 0},
                       {QStringLiteral("GridType"), 1}, {QStringLiteral("GridLeft"), 120}, {QStringLiteral("GridTop"), 2400},
                       {QStringLiteral("Gridwidth"), 9000}, {QStringLiteral("GridHeight"), 3000}, {QStringLiteral("BeginCol"), 1},
                       {QStringLiteral("FixRows"), 1}, {QStringLiteral("FixCols"), 1}, {QStringLiteral("FixRowHeight"), 300},
                       {QStringLiteral("DataRowHeight"), 285}, {QStringLiteral("AssistantRows"), 1},
                       {QStringLiteral("SaveHelpWidth_Flag"), 1}, {QStringLiteral("DeleteRowAsk_Flag"), 1},
                       {QStringLiteral("ShowSumGrid_Flag"), 1}});
    const QVariantMap edit{{QStringLiteral("Edit_Flag"), 1}};
    // Only "005" and "009" carry ColSum_Flag, so these two are summed. "002" has no Edit_Flag, as
    // `checkGridCell` fills it.
    for (const QVariantMap &g :
         {gridRow(QStringLiteral("001"), 1, QStringLiteral("编码"), 1200,
                  {{QStringLiteral("Edit_Flag"), 1}, {QStringLiteral("Help_Flag"), 1}, {QStringLiteral("Help_Type"), 2},
                   {QStringLiteral("NotAllowEmpty_Type"), 1}, {QStringLiteral("EmptyMessage"), QStringLiteral("编码不能为空!")}}),
          gridRow(QStringLiteral("002"), 2, QStringLiteral("名称"), 1500),
          gridRow(QStringLiteral("005"), 3, QStringLiteral("数量"), 1000,
                  {{QStringLiteral("Edit_Flag"), 1}, {QStringLiteral("Text_Data_Type"), 9}, {QStringLiteral("ColSum_Flag"), 1},
                   {QStringLiteral("NotAllowEmpty_Type"), 2}}),
          gridRow(QStringLiteral("009"), 4, QStringLiteral("金额"), 1200,
                  {{QStringLiteral("Edit_Flag"), 1}, {QStringLiteral("Text_Data_Type"), 8}, {QStringLiteral("ColSum_Flag"), 1},
                   {QStringLiteral("Zero_Empty_Flag"), 1}}),
          gridRow(QStringLiteral("013"), 5, QStringLiteral("备注"), 1500, edit)})
        owner().insertRow(QStringLiteral("Xt_Grid"), g);

    // Orders 11 to 13 bear the session's business date, 13 already with a checker; 20 is one day
    // older. Tests rely on these ids, so an order added by a test needs another one.
    addOrder(11, QDate(2024, 4, 15));
    addOrder(12, QDate(2024, 4, 15));
    addOrder(13, QDate(2024, 4, 15), QStringLiteral("张经理"));
    addOrder(20, QDate(2024, 4, 14));
}

// The reverse of SetUp: the window goes while the responder and the database session it works with
// are still there.
void DbDocumentWindow::TearDown()
{
    bill_.reset();
    ui.reset();
    DbSessionTest::TearDown();
}

// Stores an order with lines whose figures are easy to foresee: line n has quantity n * 10, the
// first with M1 and the others with M2. Three lines give 10, 20 and 30, together 60. Line ids
// start at 1 in every order, so a line is known only by both ids.
void DbDocumentWindow::addOrder(qint64 id, const QDate &date, const QString &checker, int lines)
{
    conn().execute(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, Maker, Checker) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {id, QStringLiteral("SO%1").arg(id), date, QStringLiteral("张经理"), checker});
    for (int n = 1; n <= lines; ++n)
        conn().execute(QStringLiteral("INSERT INTO XS_OrderBillSub (OrderBillMainId, OrderBillSubId, WareCode, Quantity) "
                                      "VALUES (?, ?, ?, ?)"),
                       {id, n, n == 1 ? QStringLiteral("M1") : QStringLiteral("M2"), QString::number(n * 10)});
}

// Replaces the window of an earlier call, so a reference that call returned must not be used
// afterwards.
TestBill &DbDocumentWindow::open(OpenMode mode, qint64 id, const QueryCondition &condition)
{
    bill_ = std::make_unique<TestBill>();
    // Set before the window is shown, so that it opens with its mode, order and condition already
    // known.
    bill_->setWindowParams({.Str_CallParam = mode, .Lng_OpenBillID = id, .Str_PassQueryCondi = condition});
    bill_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(bill_.get()));
    bill_->activateWindow();
    // Keyboard focus exists only in the active window: without this `setFocus` would merely be
    // remembered, `hasFocus` would stay false and the checks made on leaving a field would not
    // run.
    QApplication::setActiveWindow(bill_.get());
    return *bill_;
}

QStringList DbDocumentWindow::enabledButtons(const DocumentWindow &w) const
{
    QStringList out;
    for (const QAction *a : w.Tlb_Action->actions())
        if (!a->isSeparator() && a->isEnabled())
            out << a->objectName();
    // Sorted by name, so an expected list does not depend on the order of the buttons on the
    // toolbar.
    out.sort();
    return out;
}

// Counts the stored lines, not those in the grid, and so shows what really reached the database.
int DbDocumentWindow::lineRows(qint64 orderId)
{
    return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub WHERE OrderBillMainId = ?"), {orderId}).toInt();
}

// Sends the key where the operator's would go, to the widget holding the window's focus, or to the
// window itself when there is none. A key that widget ignores is passed on to its parents.
void DbDocumentWindow::keyToWindow(DocumentWindow &w, int key)
{
    QWidget *target = w.focusWidget() ? w.focusWidget() : static_cast<QWidget *>(&w);
    QTest::keyClick(target, Qt::Key(key));
}
