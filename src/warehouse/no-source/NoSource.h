#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "warehouse/no-source/NoSourceLineCodes.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseLine.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

inline const QString kProductInBillCode = QStringLiteral("1202");
inline const QString kOtherInBillCode = QStringLiteral("1203");
inline const QString kOtherOutBillCode = QStringLiteral("1206");

inline const QString kSystemGeneratedMessage = QStringLiteral("该单据由系统生成,不允许修改或删除!");
inline const QString kNoSourceSettledMessage = QStringLiteral("该单据已结算,不能修改或删除!");
inline const QString kNoSourceBatchIssuedMessage = QStringLiteral("该单据的批次已有出库,不能修改或删除!");
inline const QString kNoSourceBatchMissingMessage = QStringLiteral("此批号不存在!");
inline const QString kExpiryBeforeDateMessage = QStringLiteral("失效日期不能小于系统登陆日期!");
// An operation type the system writes (KF_Operation.UseFlag 1) given to a
// document by hand.
inline const QString kSystemOperationTypeMessage = QStringLiteral("此业务类型由系统生成,不能手工填制单据!");

// The header items of a document without a source, each at the index of its
// header field in the window of one bill code; -1 where the bill code has no
// such field.
struct NoSourceHeaderFields {
    int date = -1;
    int warehouse = -1;
    int number = -1;
    int operType = -1;
    int operBillNum = -1;
    int inOutClass = -1;
    int dept = -1;
    int person = -1;
    int produceDate = -1;
    int remark = -1;
    int maker = -1;
    int checker = -1;
    int posted = -1;
};

// The date a line's expiry date may not fall before, when it is entered (a
// stored line's expiry left as it was stays whatever the date has become).
enum class ExpiryRule {
    None,         // not checked
    BusinessDate, // the login's business date
    DocumentDate, // the document's own date
};

// One of the warehouse documents that come from no source document:
// finished-goods receipt ("1202"), other receipt ("1203") and other issue
// ("1206"). The window, the list, the query dialog and the store of each are
// this record applied to the shared warehouse document code.
struct NoSourceDocumentKind {
    QString billCode;
    QString caption;           // the window's name, e.g. "产成品入库单"
    StockFlow flow = StockFlow::Receipt;
    int inOutFlag() const { return flow == StockFlow::Receipt ? 1 : 0; }
    QString operType;          // a new document's operation type
    bool operTypeFixed = false; // every save writes `operType` (no field for it)
    // Documents of an operation type KF_Operation marks as produced by the
    // system refuse edit and delete by hand. Their audit stays the
    // storekeeper's: the transfer and the stocktake that wrote them read an
    // audited one as confirmed.
    bool guardsSystemGenerated = false;
    NoSourceHeaderFields fields;
    int lastHeaderField = 0; // highest header field index the window lays out
    QString view;            // one row per line with its header and the names
    QString quantityColumn;  // Gy_InoutSub: what moves stock
    QString moneyColumn;     // Gy_InoutSub: the line's amount
    // A material entered in a line must be marked for sale, production or
    // the mill, whether it was typed by its code or by its name (the cell's
    // check, confirmed again by the save for the cells entered since the
    // document was loaded).
    bool materialKindRequired = false;
    ExpiryRule expiryRule = ExpiryRule::None;
    // An issue checks that its batches exist and that the stock covers it.
    bool checksStock() const { return flow == StockFlow::Issue; }
    QString rightEdit;  // new, edit, delete
    QString rightCheck; // audit, unaudit
    QString rightList;  // the list's dispatch right
    // The list's texts and layouts.
    QString listTitle;       // "产成品入库单列表"
    QString listGridCode;    // "kf_ProductInList"
    QString queryGroup;      // "KF_ProductInQuery"
    QString queryCaption;    // "产成品入库单列表查询条件"
    QString vanishedMessage; // "此产成品入库单已被其它用户删除!"
    QString refreshQuestion; // "产成品入库单发生变化,是否刷新产成品入库单列表?"
    QString deleteQuestion;  // "请确认是否删除当前产成品入库单?"
    QString listDeleteFailed; // "删除产成品入库单过程中出现未知错误,程序自动恢复删除前状态!"
};

const NoSourceDocumentKind &productInKind();
const NoSourceDocumentKind &otherInKind();
const NoSourceDocumentKind &otherOutKind();
// The kind of `billCode`; none for another bill code.
const NoSourceDocumentKind *noSourceKind(const QString &billCode);
// What a material entered in a line of `kind` must be, as a condition on
// gy_material (a fixed text; empty: any material there is).
QString noSourceMaterialCondition(const NoSourceDocumentKind &kind);

// One line of such a document. It counts against no source line: where the
// shared in/out window keeps a line's source line with its row, it keeps the
// stored line the row shows (its InOutSubID as loaded or last saved; 0 for a
// line entered), by which the save tells an expiry left as it was stored
// from one entered.
struct NoSourceLine : WarehouseLine {
    long long storedSubId = 0;
    bool operator==(const NoSourceLine &) const = default;
};

// The stored line (InOutSubID) of line `n` (from 1) of a saved document: a
// save writes the lines as they stand, numbered from 1.
inline long long noSourceStoredLine(int n) { return n; }

struct NoSourceDraft {
    long long id = 0;      // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    bool red = false;
    QString number;
    QDate date;
    QString warehouse;
    QString operType;
    QString operBillNum;
    QString inOutClass, dept, person;
    QDate produceDate;
    QString remark;
    QString maker, checker, posted; // as loaded
    QString priceMode;              // the warehouse's, as loaded
    QVector<NoSourceLine> lines;
    // The lines as loaded or last saved (under `rowVer`): a save writes only
    // the lines changed from them (linesChangedSinceLoad).
    QVector<NoSourceLine> loadedLines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

using NoSourceContext = WarehouseContext;

// A material a line may name, as the material cell finds it.
struct NoSourceMaterial {
    QString code, name, model, unit;
    bool batch = false;     // Ispcgl
    bool shelfLife = false; // Isbzqgl
    Decimal planPrice;
};

// The guard an edit or a delete of a warehouse document runs under the lock
// of its header: the clause that holds while the header row (table or alias
// `header`) is of no operation type the system produces, and the refusal
// ("该单据由系统生成,不允许修改或删除!") of stored document `id` when it is.
// The transfers and stocktaking write such documents themselves.
QString notSystemGeneratedClause(const QString &header);
BillOutcome refuseSystemGenerated(Connection &conn, long long id);

// Loading, checking, saving, deleting, auditing and unauditing the documents
// of one NoSourceDocumentKind in Gy_InOutMain and Gy_InoutSub. Each writing
// action is one transaction that locks the header, reads its state again and
// checks it there (audited, closed, posted, settled, of a system operation
// type, changed since it was loaded), then the stock places, the materials
// and, for batches issued from, the batches' source lines; checks the stored
// lines (a receipt none of whose batches has been issued from); reverses the
// stored lines and writes and posts the new ones through StockPosting, each
// table's change in one statement whatever the line count. Nothing is shown
// from here except the period check's and the right check's own messages.
class NoSourceStore {
public:
    NoSourceStore(Connection &conn, NoSourceContext ctx, const NoSourceDocumentKind &kind);

    const NoSourceDocumentKind &kind() const { return kind_; }
    // The business date the expiry rule of the finished-goods receipt
    // compares with; the session's when not set.
    void setBusinessDate(const QDate &date) { businessDate_ = date; }

    // The stored document with its lines, their quantities and amounts
    // positive on a red document too; none when there is no such document of
    // this bill code.
    std::optional<NoSourceDraft> load(long long id);

    // Whether `operType` is one KF_Operation marks as produced by the system
    // (the operation type field refuses it typed by hand).
    bool systemOperationType(const QString &operType);

    // The material typed into a line's material cell, by its code or by its
    // name (the code first); for a kind that requires it, only among the
    // materials marked for sale, production or the mill, whichever matched.
    std::optional<NoSourceMaterial> findMaterial(const QString &text);

    // The checks, then the save. On success the draft holds its id, number
    // and row version and the message is "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(NoSourceDraft &draft);

    // Whether the document may be edited or deleted (the window's early
    // check; every writing action checks again under the lock); the guard's
    // message when not.
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    // The header locked and its stock period guarded, then one conditional
    // update each, its row count deciding; a refusal says why the document
    // was not in the state the action needs.
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    // The checks in the order the operator is told, in the save's
    // transaction (saveWarehouseDocument's checkUnderLocks) on the calendar
    // row and the warehouse as their locks read them and on what
    // readLineCodes looks up, with the stored document as its lock read it;
    // `year`, `period` and `plan` (the warehouse prices by plan) take what
    // they found.
    NoSourceLineCodes readLineCodes(const NoSourceDraft &draft, bool withLines);
    BillOutcome checkUnderLocks(const NoSourceDraft &draft, const StockGuardRows &rows, qsizetype newPeriod,
                                const StoredDocument &stored, int &year, int &period, bool &plan);
    BillOutcome checkLines(const NoSourceDraft &draft, const StockGuardRows &rows, const NoSourceLineCodes &codes,
                           const StoredDocument &stored);
    BillOutcome judgeStored(long long id, long long rowVer, const RecordSet &header);
    BillOutcome guardLines(long long id);
    BillOutcome guardResavedLines(long long id, const StoredDocument &stored, const NoSourceDraft &next,
                                  const QVector<StockLine> &posted);
    long long writeHeader(NoSourceDraft &draft, int year, int period);
    void writeLines(long long id, const NoSourceDraft &draft, bool plan, int &lineNo,
                    const std::optional<QVector<int>> &only);
    BillOutcome refusedState(long long id, bool auditing);
    BillOutcome guardLockedPeriod(long long id, const GuardedBooking &booked);
    BillOutcome changeAudit(long long id, bool auditing, const QString &update, const QVariantList &args,
                            const QString &failed);
    QDate businessDate() const;

    Connection &conn_;
    NoSourceContext ctx_;
    const NoSourceDocumentKind &kind_;
    QDate businessDate_;
};

// The store of one kind, built as the shared in/out window builds its store.
template <const NoSourceDocumentKind &(*Kind)()>
class NoSourceStoreOf : public NoSourceStore {
public:
    NoSourceStoreOf(Connection &conn, NoSourceContext ctx) : NoSourceStore(conn, std::move(ctx), Kind()) {}
};
using ProductInStore = NoSourceStoreOf<&productInKind>;
using OtherInStore = NoSourceStoreOf<&otherInKind>;
using OtherOutStore = NoSourceStoreOf<&otherOutKind>;

} // namespace ly
