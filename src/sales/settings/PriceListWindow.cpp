/*
 * Runs a grid in which customer prices are edited row by row, together with the dialog that limits
 * which rows it loads. Confirming the dialog makes the grid window query again, and the load
 * fetches its condition back from the dialog through the window registry, so the two share no
 * other state. Codes typed into a row are resolved against the customer and material tables as
 * they are entered. The write then gathers the row's cells into one record for savePriceListRow
 * and turns each refusal into an exception that carries the operator's message. A new row's id
 * travels from the write to the grid through writtenId_.
 */
#include "sales/settings/PriceListWindow.h"

#include "sales/settings/PriceList.h"
#include "core/FieldChecks.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "db/Connection.h"

#include <QCloseEvent>

namespace ly {

// --- the query dialog ----------------------------------------------------------------

QueryDialogDesign Xs_B_PriceListQuery::priceListQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_B_PriceListQuery");
    d.caption = QStringLiteral("价格清单查询条件");
    // These names end up in the WHERE clause that loadStatement puts on Xs_V_PriceList, so each
    // must be a column of that view.
    d.columns = {QStringLiteral("CusCode"), QStringLiteral("WareCode")};
    d.fields = {
        {.index = Customer, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("CusCode"), .compare = QueryCompare::Equal, .source = QueryValueSource::Tag},
        {.index = Goods, .label = QStringLiteral("货物编码:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("WareCode"), .compare = QueryCompare::Equal},
    };
    return d;
}

Xs_B_PriceListQuery::Xs_B_PriceListQuery(QWidget *parent) : QueryDialog(priceListQueryDesign(), parent)
{
    // Cancelling clears the fields without a reload, so the rows already in the grid stay as they
    // are until the next query.
    handOverToFlag([this](bool confirmed) {
        if (!confirmed) {
            clearConditions();
            return;
        }
        if (!WindowRegistry::hasCurrent())
            return;
        // The price list opened with the dialog loads; one not open yet
        // loads hidden, as the dialog's opener would show it.
        if (auto *w = WindowRegistry::current().instance<XS_B_PriceList>(XS_B_PriceListKind.id())) {
            runGuarded([w] { w->Sub_Query(); });
            if (w->isVisible())
                w->activateWindow();
        }
    });
}

void Xs_B_PriceListQuery::closeEvent(QCloseEvent *event)
{
    QueryDialog::closeEvent(event);
    // Since loadRows asks this dialog for its condition, a load after the box is closed is no
    // longer narrowed by the old entries.
    clearConditions();
}

// --- the price list ---------------------------------------------------------------------

GridEditDescription XS_B_PriceList::priceListDescription()
{
    GridEditDescription d{.windowName = QStringLiteral("XS_B_PriceList"),
                          .caption = QStringLiteral("价格清单设置"),
                          .printTitle = QStringLiteral("价格清单设置"),
                          .gridCode = QStringLiteral("XS_B_PriceList"),
                          .reportCode = QStringLiteral("XS_B_PriceList")};
    d.queryKind = Xs_B_PriceListQueryKind.id();
    d.editableRows = true;
    // Closing never loses an edit the rules refused: only a write the
    // database refused (rolled back and told) lets the window go.
    d.refusedRowKeepsOpen = true;
    return d;
}

namespace {

// The customers the price list's customer cell takes for the operator, as
// its lookup offers them; none: every customer.
std::optional<QueryCondition> customerRange(const GridLayout &layout)
{
    // The lookup code set on the customer column selects the range, so the cell check and the
    // lookup agree. A layout without column 002 gives no range here; the save still judges the
    // customer by the operator's code.
    const int col = layout.ColOf(u"002");
    if (col < 0)
        return std::nullopt;
    Session &s = Session::current();
    return operatorCodeRange(s.DataConnect(), layout.col(col).Texts.Help_Code, s.ctx.Str_OperatorCode);
}

} // namespace

XS_B_PriceList::XS_B_PriceList(QWidget *parent) : GridEditWindow(priceListDescription(), parent)
{
    // The customer rule is built inside a lambda, so the operator's range is worked out when the
    // rule is asked for and not once at construction. Materials have no range by operator, so the
    // plain function is enough.
    confirmKeptIn(QStringLiteral("002"), [this] { return priceListCustomerRule(customerRange(gridLayout())); });
    confirmKeptIn(QStringLiteral("004"), &priceListMaterialRule);
}

// The order of the selected columns is a contract with loadRows, which binds by position: field 0
// is the row mark and fields 1 to 10 fill grid columns 001 to 010. A column inserted in the middle
// would shift the cells after it. The condition adds only its SQL text here; its values must be
// passed with the query.
QString XS_B_PriceList::loadStatement(const QueryCondition &condition)
{
    // The cells as the grid shows them: the row mark, no zero quantity or
    // price, no date before 1901 (the year 1900 stands for none; a constant
    // of the statement, so that the engine plans and fetches it as plainly as
    // the rows themselves).
    return QStringLiteral("SELECT '*' AS RowMark, PriceListId, CusCode, CusName, WareCode, MName, Model, SaleUnitName, "
                          "CASE WHEN Quantity <> 0 THEN Quantity END AS Quantity, "
                          "CASE WHEN CapitalUnitTaxPrice <> 0 THEN CapitalUnitTaxPrice END AS CapitalUnitTaxPrice, "
                          "CASE WHEN PriceDate >= '1901-01-01' THEN PriceDate END AS PriceDate "
                          "FROM Xs_V_PriceList%1 ORDER BY CusCode, WareCode")
        .arg(whereClause(condition));
}

void XS_B_PriceList::loadRows(Connection &conn)
{
    // Stays unrestricted when there is no registry or the query dialog does not exist yet.
    QueryCondition condition;
    if (WindowRegistry::hasCurrent())
        if (auto *dialog = WindowRegistry::current().existing<Xs_B_PriceListQuery>(Xs_B_PriceListQueryKind.id()))
            condition = dialog->condition(conn.dialect());
    const RecordSet rs = conn.query(loadStatement(condition), condition.args);
    GridFieldMap map;
    map.bind(0, 0);
    const char16_t *keys[] = {u"001", u"002", u"003", u"004", u"005", u"006", u"007", u"008", u"009", u"010"};
    // Key i takes field i + 1 because field 0 is the row mark: "008" is at i = 7 and takes field
    // 8, Quantity. A column the layout lacks is skipped and the others keep their fields.
    for (int i = 0; i < 10; ++i)
        if (const int c = colOf(keys[i]); c >= 0)
            map.bind(c, i + 1);
    WglrGrid->AppendRecordSet(rs, map, gridLayout().Settings.DataRowHeight > 0 ? gridLayout().Settings.DataRowHeight : -1);
}

// Checks a customer or material cell and fills in the names that depend on it; a returned text is
// the refusal, nullopt accepts. Other columns pass here, and the two numbers are checked only in
// writeRow.
std::optional<QString> XS_B_PriceList::cellRule(int row, int col)
{
    const QString key = WglrGrid->ColKey(col);
    const bool customer = key == u"002";
    if (!customer && key != u"004")
        return std::nullopt;
    const QString text = WglrGrid->TextMatrix(row, col).trimmed();
    const QStringList names = customer ? QStringList{QStringLiteral("003")}
                                       : QStringList{QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007")};
    // An emptied code is accepted, but the names beside it must go too, or they would describe a
    // customer or material the row no longer has.
    if (text.isEmpty()) {
        for (const QString &k : names)
            setCell(row, k, QString());
        return std::nullopt;
    }
    // A code or a name, as typed or looked up; the cell then holds the code.
    Connection &conn = Session::current().DataConnect();
    const std::optional<QueryCondition> range = customer ? customerRange(gridLayout()) : std::nullopt;
    // An exact code ranks before a name: if "A1" is typed and is both the code of one customer and
    // the name of customer B7, the first record is A1. Among equal names the lowest code wins. The
    // parentheses around the OR keep the range applied to both matches, and the arguments follow
    // the placeholders, with the range's own between the second and the last text.
    const RecordSet found =
        customer ? conn.query(QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer WHERE (CusCode = ? OR CusName = ?)%1 "
                                             "ORDER BY CASE WHEN CusCode = ? THEN 0 ELSE 1 END, CusCode")
                                  .arg(range ? QStringLiteral(" AND CusCode IN (%1)").arg(range->sql) : QString()),
                              QVariantList{text, text} + (range ? range->args : QVariantList{}) + QVariantList{text})
                 : conn.query(QStringLiteral("SELECT MNumber, MName, model, saleunitname FROM gy_material "
                                             "WHERE MNumber = ? OR MName = ? "
                                             "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                              {text, text, text});
    // A customer outside the operator's range finds no record either, and so gets the same words
    // as one that does not exist.
    if (found.recordCount() == 0)
        return customer ? kPriceListCustomerMissing : kPriceListMaterialMissing;
    WglrGrid->setTextMatrix(row, col, found.text(0, 0).trimmed());
    // Field 0 was the code, so the names start at field 1; for a material, 005, 006 and 007 take
    // name, model and unit.
    for (int i = 0; i < names.size(); ++i)
        setCell(row, names.at(i), found.text(0, i + 1).trimmed());
    return std::nullopt;
}

void XS_B_PriceList::writeRow(Connection &conn, int row)
{
    // Text that storedNumber cannot read stops the write before anything reaches the database; the
    // message names the column by its heading in grid row 0.
    auto number = [&](QStringView key) {
        const QString text = cell(row, key).trimmed();
        const std::optional<Decimal> value = storedNumber(text);
        if (!value)
            throw RowWriteRefused{notANumberMessage(WglrGrid->TextMatrix(0, colOf(key)).trimmed())};
        return *value;
    };
    PriceListRow r;
    // A blank id cell converts to 0, which marks the row as not stored yet.
    r.id = cell(row, u"001").trimmed().toLongLong();
    r.cusCode = cell(row, u"002").trimmed();
    r.wareCode = cell(row, u"004").trimmed();
    r.quantity = number(u"008");
    r.capitalTaxPrice = number(u"009");
    r.kept = keptRows(row);
    BillOutcome unkept;
    const Session &s = Session::current();
    // Every outcome but Saved leaves by a throw, so writtenId_ changes only after a successful
    // save.
    switch (savePriceListRow(conn, r, s.ctx.Dat_BusinessDate, s.ctx.Str_OperatorCode, &unkept)) {
    case PriceRowSave::Saved:
        writtenId_ = r.id;
        return;
    case PriceRowSave::Duplicate:
        throw RowWriteRefused{QStringLiteral("该客户货物编码已存在!")};
    case PriceRowSave::Vanished:
        throw RowWriteRefused{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")};
    case PriceRowSave::Unkept:
        throw keptRowRefusal(unkept);
    case PriceRowSave::OutOfRange:
        throw RowWriteRefused{kPriceListCustomerMissing, colOf(u"002")};
    }
}

void XS_B_PriceList::rowWritten(int row)
{
    // A new row is updated by its next saves; its date shows at the next load.
    setCell(row, u"001", QString::number(writtenId_));
}

void XS_B_PriceList::deleteRow(Connection &conn, int row)
{
    const long long id = cell(row, u"001").trimmed().toLongLong();
    // A row without an id was never stored and needs no statement. A row already deleted elsewhere
    // counts as done, so only the range refusal stops the delete.
    if (id != 0 && deletePriceListRow(conn, id, Session::current().ctx.Str_OperatorCode) == PriceRowDelete::OutOfRange)
        throw RowWriteRefused{kPriceListCustomerMissing, colOf(u"002")};
}

// Both kinds are needed for the windows to find each other: the dialog asks the registry for the
// price list by its kind, and loadRows asks for the dialog by its own.
void registerPriceListWindows(WindowRegistry &registry)
{
    registry.registerKind(XS_B_PriceListKind, [] { return new XS_B_PriceList; });
    registry.registerKind(Xs_B_PriceListQueryKind, [] { return new Xs_B_PriceListQuery; });
}

} // namespace ly
