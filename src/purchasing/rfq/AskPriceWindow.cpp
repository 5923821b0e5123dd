#include "purchasing/rfq/AskPriceWindow.h"

#include "core/CodeLookup.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "purchasing/rfq/AskPriceLineRules.h"
#include "purchasing/rfq/AskPriceStore.h"
#include "templates/QueryRanges.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

DocumentDescription askPriceDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = QStringLiteral("Cg_AskPriceInput");
    d.billCode = kAskPriceBillCode;
    d.rightEdit = kRightAskPriceEdit;
    d.headerTable = QStringLiteral("Cg_AskPriceMain");
    d.lineTable = QStringLiteral("Cg_AskPriceSub");
    d.idColumn = QStringLiteral("AskPriceMainID");
    d.dateColumn = QStringLiteral("AskPriceDate");
    d.view = QStringLiteral("Cg_V_AskPriceBill");
    d.checkerColumn.clear();
    d.numberField = AFieldNumber;
    d.dateField = AFieldDate;
    d.makerField = AFieldMaker;
    d.checkerField = -1;
    d.closerField = -1;
    d.editorBecomesMaker = true;
    d.viewNeverAudits = true;
    d.toolbar = simpleDocumentToolbar({QStringLiteral("shsh"), QStringLiteral("shqs")});
    d.enterTabLimit = AskPriceFieldCount;
    d.vanishedMessage = kAskPriceVanished;
    d.dropVanishedFromNavigation = true;
    return d;
}

} // namespace

Cg_AskPriceInput::Cg_AskPriceInput(QWidget *parent) : DocumentWindow(askPriceDescription(), parent) {}

AskPriceLine Cg_AskPriceInput::lineOfRow(int row) const
{
    AskPriceLine line;
    readLineCells(row, line, askPriceColumnCodes());
    return line;
}

void Cg_AskPriceInput::showLine(int row, const AskPriceLine &line)
{
    showLineCells(row, line, askPriceColumnCodes());
}

AskPriceHeader Cg_AskPriceInput::askPriceHeader() const
{
    AskPriceHeader h;
    readHeaderFields(h, AskPriceFieldCount);
    return h;
}

AskPriceDraft Cg_AskPriceInput::draft() const
{
    AskPriceDraft d;
    d.id = billId();
    d.rowVersion = loadedRowVersion();
    d.header = askPriceHeader();
    readShownLines(d.lines, [this](int row) { return lineOfRow(row); });
    return d;
}

void Cg_AskPriceInput::applyOperatorRules()
{
    ctx_ = AskPriceContext::fromSession();
    // The contact is a contact of the supplier in field 2.
    if (EntryField *contact = LrText(AFieldContact))
        contact->setCheckValueSource([this] { return headerTag(AFieldSupplier).trimmed(); });
}

bool Cg_AskPriceInput::loadDocument(qint64 id)
{
    const std::optional<AskPriceDraft> loaded = AskPriceStore(conn(), ctx_).load(id);
    if (!loaded)
        return false;
    setLoadedRowVersion(loaded->rowVersion);
    for (int i = 0; i < AskPriceFieldCount; ++i)
        setHeaderValue(i, loaded->header.fieldText(i), loaded->header.fieldCode(i));
    for (const AskPriceLine &line : loaded->lines)
        showLine(entry->appendLine(), line);
    return true;
}

bool Cg_AskPriceInput::documentEditable(qint64)
{
    return true; // nothing audits or closes a request
}

bool Cg_AskPriceInput::headerLookupText(int index, QString &initialText)
{
    if (index == AFieldContact)
        initialText = headerTag(AFieldSupplier).trimmed();
    return true;
}

CellCheck Cg_AskPriceInput::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    AskPriceLine line = lineOfRow(row);
    AskPriceLineRules rules(conn());
    AskPriceCellCheck r = rules.checkCell(line, code, askPriceHeader());
    if (r.openLookup) {
        // A name several materials share: the column's lookup lists just
        // those, and the operator picks one of them.
        const GridColumn &gc = entry->layout.col(col);
        const StoredQuery ofThatName{QStringLiteral("SELECT MNumber, MName, model, purunitname FROM gy_material "
                                                    "WHERE ispurchase = 1 AND MName = @ ORDER BY MNumber"),
                                     {}};
        const LookupResult picked =
            OpenFieldLookup(LookupKind::CodeLookup, gc.Texts.Help_Code, line.cell(code).trimmed(), ofThatName);
        if (!picked.code.isEmpty()) {
            line.setCell(code, picked.code);
            r = rules.checkCell(line, code, askPriceHeader());
        }
    }
    if (!r.outcome) {
        showLine(row, line); // a rewritten number or date stays
        return CellCheck::refused(r.outcome.message);
    }
    showLine(row, line);
    return CellCheck::passed();
}

bool Cg_AskPriceInput::saveDocument()
{
    const AskPriceSaveMode mode = operStatus().trimmed() == u"2" ? AskPriceSaveMode::New : AskPriceSaveMode::Edit;
    AskPriceDraft d = draft();
    AskPriceSaveRules rules;
    for (const FieldLayout &f : headerFields()->layout().fields())
        if (f.required != Required::No)
            rules.header.append({f.index, f.caption, f.required == Required::NotEmpty ? 1 : 2});
    for (int c = std::max(entry->beginCol(), 0); c <= entry->lastCol(); ++c) {
        if (WglrGrid->ColHidden(c))
            continue; // a hidden column never refuses a line
        const GridColumn &gc = entry->layout.col(c);
        rules.columns.append({gc.Texts.ColIndex.trimmed(), gc.Specs.NotAllowEmpty_Type, gc.Texts.EmptyMessage});
    }
    const BillOutcome outcome =
        AskPriceStore(conn(), ctx_).save(d, mode, rules, fieldChecksRedrafting<AskPriceDraft>(this));
    // The line dates as the save rewrote them stay on screen, refused or not.
    for (int n = 1; n <= std::min<int>(entry->lineCount(), int(d.lines.size())); ++n)
        for (const char16_t *c : {u"008", u"009"})
            entry->setCell(entry->rowOfLine(n), c, d.lines[n - 1].cell(c));
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    setHeaderValue(AFieldNumber, d.header.fieldText(AFieldNumber));
    setHeaderValue(AFieldMaker, d.header.fieldText(AFieldMaker));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Cg_AskPriceInput::deleteDocument(qint64 id)
{
    const BillOutcome o = AskPriceStore(conn(), ctx_).remove(id);
    if (o)
        return DeleteResult::Deleted;
    ShowMsg(o.message, MsgOk, o.icon);
    return DeleteResult::Refused;
}

// --------------------------------------------------------------- the list

ListWindowDesign Cg_AskPriceList::askPriceListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Cg_AskPriceList");
    d.caption = QStringLiteral("采购询价单列表");
    d.printTitle = QStringLiteral("采购询价单列表");
    d.gridCode = QStringLiteral("Cg_AskCostList");
    d.reportCode = QStringLiteral("Cg_AskCostList");
    d.rightCode = kRightAskPriceEdit;
    d.queryKind = QStringLiteral("Cg_AskPriceListQuery");
    d.documentKind = QStringLiteral("Cg_AskPriceInput");
    d.idField = QStringLiteral("AskPriceMainID");
    d.source = QStringLiteral("Cg_V_AskPriceBill");
    d.order = QStringLiteral("a.AskPriceDate DESC, a.AskPriceMainID, a.AskPriceSubID");
    d.mainTable = QStringLiteral("Cg_AskPriceMain");
    d.lineTable = QStringLiteral("Cg_AskPriceSub");
    d.auditColumn.clear();
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("AskPriceDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("AskPriceNum")},
        {QStringLiteral("003"), QStringLiteral("SupplierName")},
        {QStringLiteral("004"), QStringLiteral("DeptName")},
        {QStringLiteral("005"), QStringLiteral("PersonName")},
        {QStringLiteral("006"), QStringLiteral("PayName")},
        {QStringLiteral("007"), QStringLiteral("TransferWayName")},
        {QStringLiteral("008"), QStringLiteral("MNumber")},
        {QStringLiteral("009"), QStringLiteral("MName")},
        {QStringLiteral("010"), QStringLiteral("Model")},
        {QStringLiteral("011"), QStringLiteral("PurUnitName")},
        {QStringLiteral("012"), QStringLiteral("Quantity")},
        {QStringLiteral("013"), QStringLiteral("TaxMoney")},
        {QStringLiteral("014"), QStringLiteral("Price")},
        {QStringLiteral("015"), QStringLiteral("GiveDate"), L::Date},
        {QStringLiteral("016"), QStringLiteral("AvailPeriod"), L::Date},
        {QStringLiteral("017"), QStringLiteral("Consent")},
        {QStringLiteral("018"), QStringLiteral("Remark")},
    };
    d.messages = {
        .vanished = kAskPriceVanished,
        .refresh = QStringLiteral("采购询价单发生变化,是否刷新采购询价单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前采购询价单?"),
        .audited = {},
        .deleteFailed = QStringLiteral("删除采购询价单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Cg_AskPriceList::Cg_AskPriceList(QWidget *parent) : ListWindow(askPriceListDesign(), parent) {}

std::optional<QString> Cg_AskPriceList::deleteRefusal(Connection &, qint64)
{
    return std::nullopt; // requests have no state that forbids a delete
}

ListDeleteOutcome Cg_AskPriceList::deleteRecord(Connection &c, qint64 id)
{
    const BillOutcome o = AskPriceStore(c, AskPriceContext::fromSession()).remove(id);
    if (o)
        return {};
    const QString message = o.message == kAskPriceDeleteFailed ? design().messages.deleteFailed : o.message;
    return {ListDeleteOutcome::Refused, message, IconStop};
}

QueryDialogDesign Cg_AskPriceListQuery::askPriceQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_AskPriceListQuery");
    d.fieldGroup = QStringLiteral("Cg_AskCostQuery");
    d.caption = QStringLiteral("采购询价单列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.AskPriceDate"), QStringLiteral("a.AskPriceNum"), QStringLiteral("a.SupplierCode"),
                 QStringLiteral("a.MNumber"), QStringLiteral("a.DeptCode")};
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("询价日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.AskPriceDate"),
                           .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询询价日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Number, .label = QStringLiteral("询价单号:"), .column = QStringLiteral("a.AskPriceNum"),
         .compare = C::Equal},
        {.index = Supplier, .label = QStringLiteral("供应商:")},
        {.index = Material, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.MNumber"),
         .compare = C::Equal},
        {.index = Department, .label = QStringLiteral("部门名称:")},
    };
    d.ranges = {dates.check()};
    return d;
}

Cg_AskPriceListQuery::Cg_AskPriceListQuery(QWidget *parent) : QueryDialog(askPriceQueryDesign(), parent) {}

void Cg_AskPriceListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Supplier and department show a name and compare the code behind it.
    for (const auto &[index, column] : {std::pair{int(Supplier), "a.SupplierCode"}, std::pair{int(Department), "a.DeptCode"}}) {
        const QString shown = text(index);
        if (shown.isEmpty())
            continue;
        const QString code = tag(index);
        builder.add(QString::fromLatin1(column), QueryCompare::Equal, code.isEmpty() ? shown : code);
    }
}

void registerAskPriceWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_AskPriceInputKind, [] { return new Cg_AskPriceInput; });
    registry.registerKind(Cg_AskPriceListKind, [] { return new Cg_AskPriceList; }, Placement::Workspace);
    registry.registerKind(Cg_AskPriceListQueryKind, [] { return new Cg_AskPriceListQuery; });
}

} // namespace ly
