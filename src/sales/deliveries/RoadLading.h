#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"

#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Road ladings (bill code "1605"): one collection of goods by truck from a
// supplier, a row of Tr_roadlading each, with no lines. Nothing else reads
// or moves a total from them.

inline const QString kRoadLadingBillCode = QStringLiteral("1605");
inline const QString kRoadLadingEditRight = QStringLiteral("Tr_Roadlad_listEdit");
inline const QString kRoadLadingCheckRight = QStringLiteral("Tr_RoadLadingCheck");

struct RoadLadingContext {
    QString operatorName;
    int quantityDecimals = 2;
    int quantityWidth = 16; // decimal point included
};

// A lading as the window's fields hold it: texts, codes from the hidden
// values. id 0 is a new lading.
struct RoadLadingDraft {
    long long id = 0;
    long long rowVersion = -1; // as loaded; -1 only locks
    QString number;
    QString sendDate;   // yyyy-mm-dd
    QString returnDate; // yyyy-mm-dd or empty
    QString sourceCode, materialCode, carrierCode;
    QString quantity; // as typed
    QString truck, driver, remark;
    // The captions of the send date, return date and quantity fields, for
    // the messages that name them.
    QString sendDateName = QStringLiteral("发车日期");
    QString returnDateName = QStringLiteral("返回日期");
    QString quantityName = QStringLiteral("数量");
    // The rows the fields keep as their checks confirmed them in the window.
    KeptRows kept;
};

enum class RoadLadingRemoval { Deleted, Gone, Audited };

class RoadLadingStore {
public:
    RoadLadingStore(Connection &conn, RoadLadingContext ctx);

    // New (id 0): number and id taken inside the transaction, then the row.
    // Edit: the row claimed with its loaded version, refused when it is gone
    // or audited, rewritten without its auditor. Either way the rows the
    // fields keep are confirmed under that lock (a material deleted or
    // stopped since the field was checked is refused in the field's words)
    // before the number is taken. The operator becomes the maker. The draft
    // gets the number, id and version saved.
    BillOutcome save(RoadLadingDraft &draft);
    // One conditional update each; its row count decides.
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);
    // Deletes an unaudited lading in one conditional delete; failures throw.
    RoadLadingRemoval remove(long long id);

private:
    BillOutcome write(RoadLadingDraft &d, const QDate &send, const QDate &back);

    Connection &conn_;
    RoadLadingContext ctx_;
};

// Messages of the lading's actions.
inline const QString kRoadLadingGone = QStringLiteral("此提货单已被其他用户删除!");
inline const QString kRoadLadingMaybeGone = QStringLiteral("该单据可能被其他用户删除!");
inline const QString kRoadLadingAuditedNoEdit = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kRoadLadingAuditedNoDelete = QStringLiteral("该提货单已审核确认,不能删除!");
inline const QString kRoadLadingSaveFailed = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
inline const QString kRoadLadingDeleteFailed = QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!");

} // namespace ly
