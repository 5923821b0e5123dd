#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace ly {

class Connection;

// How the event entry (Xs_SSGZ) is opened and what it leaves; kept here so
// that windows of other folders can open it by its kind name.
// What the event entry does with its event (SheZhiCode).
enum class EventEntryMode {
    New = 1,  // records a new event for the given customer
    Edit = 2, // loads the event and saves changes to it
    View = 3, // loads the event; nothing can be saved
};

// How a caller opens the event entry: the mode, the event (its 64-bit id and
// its customer's code) for Edit and View, and the customer shown for New.
struct EventEntryParams {
    EventEntryMode SheZhiCode = EventEntryMode::New;
    long long Lab_BiaoShi = 0; // ShiJianId of the event to load
    QString JL_CusCode{};      // CusCode of the event to load
    QString customerCode{};    // New: the customer (tag of field 4)
    QString customerName{};    // New: its name (text of field 4)
};

// Whether an event was written before the entry closed (the caller refreshes
// its lists then).
struct EventEntryResult {
    bool saved = false;
};

// The messages of the customer event entry (all shown under "系统提示").
namespace CustomerEventText {
inline const QString NoCustomer = QStringLiteral("此客户不存在!");
inline const QString BadDate = QStringLiteral("日期格式不对!");
inline const QString ChooseCustomerFirst = QStringLiteral("请先选择客户!");
inline const QString Added = QStringLiteral("事件添加成功！");
inline const QString Changed = QStringLiteral("事件修改成功！");
inline const QString AddFailed = QStringLiteral("事件添加失败！");
inline const QString ChangeFailed = QStringLiteral("事件修改失败！");
inline const QString Vanished = QStringLiteral("该记录已经被其他人删除,请刷新当前数据!");
} // namespace CustomerEventText

// One event as the entry holds it: texts as typed, the type and the customer
// by their codes.
struct CustomerEventEntry {
    QString dateText{};     // SJ_Date, in any form a date field takes
    QString typeCode{};     // ShiJianCode; empty: no type
    QString startTime{};    // KaiShiTime
    QString endTime{};      // JieShuTime
    QString customerCode{}; // CusCode
    QString contact{};      // LianXiRen
    QString content{};      // ShiJianNeiRong
    QString recorder{};     // JianDangRen
    QString tel{};          // Tel
    QString email{};        // E_Mail
};

// A stored event with the names of its type and customer.
struct CustomerEvent {
    long long ShiJianId = 0;
    QDate SJ_Date;
    QString ShiJianCode;
    QString ShiJianName;
    QString KaiShiTime;
    QString JieShuTime;
    QString CusCode;
    QString CusName;
    QString LianXiRen;
    QString ShiJianNeiRong;
    QString JianDangRen;
    QString Tel;
    QString E_Mail;
};

// What a save of an event came to.
struct CustomerEventOutcome {
    enum Kind {
        Saved,
        Refused,  // an entry rule failed (no such customer, no date): nothing written
        Vanished, // the changed event was deleted meanwhile: nothing written
        Failed,   // the database failed it: rolled back
    };
    Kind kind = Saved;
    QString message;      // what the entry tells
    long long id = 0;     // the event's id when saved
    explicit operator bool() const { return kind == Saved; }
};

// Customer events (Xs_Sjgz) without a window. Every value is stored trimmed,
// the date as a date; each write is one transaction that checks the customer
// by its code inside it.
class CustomerEventStore {
public:
    // The event of a customer by id, from Gy_V_ShiJianLeiXing; nothing when
    // there is none (deleted, or of another customer).
    static std::optional<CustomerEvent> load(Connection &conn, long long id, const QString &customerCode);

    // The entry's first broken rule, in the entry's order, or nothing:
    // a customer code that names no customer ("此客户不存在!", also for an
    // empty one), then a date text that is no date ("日期格式不对!").
    static std::optional<QString> refusal(Connection &conn, const CustomerEventEntry &entry);

    // Adds an event under a new id of its own.
    static CustomerEventOutcome add(Connection &conn, const CustomerEventEntry &entry);
    // Changes the event `id` of the customer `customerCode` (the customer it
    // was loaded for); the entry's customer is written as it stands.
    static CustomerEventOutcome change(Connection &conn, long long id, const QString &customerCode,
                                       const CustomerEventEntry &entry);
};

} // namespace ly
