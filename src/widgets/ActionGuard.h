#pragma once
#include "core/DocumentFailure.h"
#include <QApplication>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ly {

// One guard for every window action (a button, a menu entry, a timer, a grid
// event): whatever the action throws — a DbError, std::out_of_range from a
// record set, a Decimal overflow, anything else — is shown to the operator in
// one message through ShowMsg, any transaction the action left open on the
// account-set connection is rolled back, and the program goes on. Nothing
// escapes into Qt's event loop (which would end the program).
//
// Connect every action through `guarded`:
//
//   connect(saveButton, &QPushButton::clicked, this, guarded([this] { save(); }));
//   connect(grid, &QTableWidget::cellChanged, this, guarded(this, &OrderBill::cellChanged));
//   connect(auditButton, &QPushButton::clicked, this,
//           guarded([this] { audit(); }, QStringLiteral("审核时出错，数据被恢复！")));
//
// The wrapped function may take the signal's arguments or fewer of them. An
// action called from other code (a dispatcher step, a test) runs through
// `runGuarded`, which says whether it went through.
//
// Writes inside the action use a Transaction guard as always: the exception
// unwinds it and the transaction rolls back; the action guard then also rolls
// back any level the action opened by hand and left open. Levels that were
// open before the action began are not touched.
//
// The message: "帐套数据库连接失败!" for a lost connection (and for a session
// the server refused for its connection limit, kConnectionLimitMessage with
// the server's reason); for a Busy
// database (deadlock, lock timeout) a request to try again; for a row changed
// by another user a request to read it again; for a report read refused
// while the workstation's readers all read (ReadersBusy) its own text alone;
// otherwise the action's own
// failure message when it gives one (the texts the windows' descriptions
// give, e.g. "存盘过程中出现未知错误,程序自动恢复保存前状态!"), else the
// general kActionFailedMessage. The error's own text (an exception's, a
// driver's) is never the operator's to read: the guard logs it (logFailure).

// What the operator reads for a failure (e may be nullptr: an unknown exception).
QString actionFailureMessage(const std::exception *e, const QString &failureMessage = {});
// What a record window (a code table, a contact) tells when its save's write
// fails: a lost connection or a busy database as actionFailureMessage tells
// them, a figure the column cannot hold as every figure check does
// ("录入数据超出允许范围!"), anything else the record windows' own
// "存盘过程中出现错误,程序自动恢复保存前状态!".
QString recordSaveFailureMessage(const DbError &e);
// The message of a failure that is the database's state rather than the
// action's (a lost connection, a busy or a changed row, the readers all
// reading); none for others.
std::optional<QString> databaseStateMessage(const std::exception *e);

// A failure an action caught itself to tell in a message of its own: its
// own text logged under `where`, the message actionFailureMessage gives.
QString caughtFailureMessage(const QString &where, const std::exception &e, const QString &failureMessage = {});

// Runs an action under the guard; false when it failed (the message has been shown).
bool runGuarded(const std::function<void()> &action, const QString &failureMessage = {});

// The same for a document's writing action (save, delete, audit...): a
// failure is told by the documents' shared mapping (documentFailureMessage:
// "帐套数据库连接失败!", "其他用户正在处理该单据,请稍后再试!",
// "该单据已被其他用户修改,请重新打开!"), else by `failureMessage`.
bool runGuardedDocumentAction(const std::function<void()> &action, const QString &failureMessage);

// A window's set-up (its design, layouts, code lists, the operator's
// department and rules) read under one guard: true when every part of it
// was read and built from what was read. When a part fails, whatever the
// set-up left open on the account-set connection is rolled back, the
// operator is told windowSetUpFailureMessage, the failure's own text goes
// to the log (never to the operator), and false comes back: the caller
// leaves the window with nothing to edit, save or act on until an opening
// reads its set-up whole. `windowName` names the window in the log.
bool runWindowSetUp(const QString &windowName, const std::function<void()> &setUp);
// What the operator reads when a window's set-up could not be read: the
// database's state first when that is the cause (a lost connection, a busy
// database), then kWindowSetUpUnread; for a row of the set-up that is not
// on file kWindowSetUpIncomplete (SetUpRowMissing), or an option's own
// words (AccountSetDataMissing).
inline const QString kWindowSetUpUnread = QStringLiteral("窗口设置未能读取,请退出后重新打开该窗口!");
QString windowSetUpFailureMessage(const std::exception *e);

namespace detail {
template <class F, class Tuple, std::size_t... I>
constexpr bool invocablePrefix(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// The most leading arguments F can be called with (Qt's rule for slots).
template <class F, class Tuple, std::size_t N>
constexpr std::size_t prefixLength()
{
    if constexpr (invocablePrefix<F, Tuple>(std::make_index_sequence<N>{}))
        return N;
    else if constexpr (N == 0)
        return std::size_t(-1);
    else
        return prefixLength<F, Tuple, N - 1>();
}

template <class F, class Tuple, std::size_t... I>
void invokePrefix(F &f, Tuple &&t, std::index_sequence<I...>)
{
    std::invoke(f, std::get<I>(std::forward<Tuple>(t))...);
}

template <class F, class... A>
void callWithLeading(F &f, A &&...args)
{
    using Tuple = std::tuple<A &&...>;
    constexpr std::size_t n = prefixLength<F, Tuple, sizeof...(A)>();
    static_assert(n != std::size_t(-1), "the action cannot be called with the signal's arguments");
    invokePrefix(f, Tuple(std::forward<A>(args)...), std::make_index_sequence<n>{});
}
} // namespace detail

// A slot for connect() that runs `action` under the guard.
template <class F>
auto guarded(F action, QString failureMessage = {})
{
    return [action = std::move(action), failureMessage = std::move(failureMessage)](auto &&...args) mutable {
        runGuarded([&] { detail::callWithLeading(action, std::forward<decltype(args)>(args)...); }, failureMessage);
    };
}

// A member function of `object` as a guarded slot.
template <class Obj, class Fn>
    requires std::is_member_function_pointer_v<Fn>
auto guarded(Obj *object, Fn member, QString failureMessage = {})
{
    return [object, member, failureMessage = std::move(failureMessage)](auto &&...args) {
        runGuarded([&] { detail::callWithLeading(member, object, std::forward<decltype(args)>(args)...); },
                   failureMessage);
    };
}

// The program's application object: an exception that still reaches the
// event loop (an event handler that throws) is shown like a failed action
// instead of ending the program. A backstop: actions use `guarded`.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ly
