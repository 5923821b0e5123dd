#pragma once
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

// Windows, their single instances, and the typed values handed between them
// =========================================================================
//
// Every window kind exists once for the whole program; whoever opens it (the
// dispatcher, a list opening its document, a document opening a lookup) gets
// that same instance from the installed WindowRegistry. What an opener gives
// the window it opens, and what a modal window gives back, are typed values
// that each window kind declares in its own header. Nothing is handed over
// in shared variables.
//
// 1. A window kind declares its parameters, its result and its kind handle
//    next to its class (sales/OrderBill.h, say):
//
//        // Document windows share DocumentOpen / DocumentResult (core/DocumentOpen.h).
//        inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_O_OrderBillKind{"Xs_O_OrderBill"};
//
//        class Xs_O_OrderBill : public QDialog,
//                               public ParameterizedWindow<DocumentOpen>,
//                               public ResultWindow<DocumentResult> {
//        public:
//            // Called before every show: kept for the loading of a first show,
//            // applied at once when the window is already open.
//            void setWindowParams(const DocumentOpen &p) override;
//            // Read by the opener once the modal show has returned.
//            DocumentResult windowResult() const override { return {changed_}; }
//        };
//
//    A kind without parameters or result uses WindowKind<> (NoParams,
//    NoResult). A window may take several parameter types (one
//    ParameterizedWindow<P> base each) when several openers hand it
//    different things; its kind handle names the one most openers use.
//
// 2. Its subsystem registers it, with the handle, in its registration
//    function (called from registerAllWindows at program start):
//
//        registry.registerKind(Xs_O_OrderBillKind, [] { return new Xs_O_OrderBill; });
//
//    The handle's types are checked against the class when this compiles.
//
// 3. An opener opens it through the handle; parameter and result types are
//    checked when the opener compiles:
//
//        // modeless (in the workspace when registered with Placement::Workspace)
//        openWindow(Xs_O_OrderBillKind, {.Str_CallParam = OpenMode::FromList,
//                                        .Lng_OpenBillID = id,
//                                        .Str_PassQueryCondi = condition});
//        // modal, through the message seam (tests answer it from a script)
//        const DocumentResult r = execWindow(Xs_O_OrderBillKind, {.Str_CallParam = OpenMode::View,
//                                                                 .Lng_OpenBillID = id});
//        if (r.changed) ...
//        // a modal editor or lookup returning a value: its kind declares
//        // e.g. WindowKind<LookupParams, LookupResult> with
//        // struct LookupResult { QString Str_ReturnValue{}; QString Str_ReturnName{}; };
//        const LookupResult pick = execWindow(LookupKind, {.Str_HelpCode = QStringLiteral("Gy_Customer")});
//        if (!pick.Str_ReturnValue.isEmpty()) ...
//
//    A kind nobody registered, a window that does not take the parameters or
//    give the result, or a modal open of a window that is no QDialog throws
//    WindowUnavailable (the action's error handling shows it).
//
// 4. The dispatcher, which opens windows from the rows of its table, carries
//    the parameters type-erased in WindowArgs: a row names its window by kind
//    and gives `.params = MonthAccountParams{.BlTemp = true}` (for the window)
//    or `.queryParams = ...` (for the query dialog of a list + query row).
//    The parameter types of the rows live with their windows
//    (basedata/GenericEditorParams.h, sales/MonthAccountParams.h, ...). The
//    dispatcher gives them before the show; a window that does not take them
//    is not shown (the failure path). A document window whose row gives no
//    parameters is opened as a new document (DocumentOpen{}).
//
// Parameters are plain copyable structs with a default for every member
// (`{}` for class types, so that designated initializers leave none out).

namespace ly {

// Where a window kind lives when it is shown modeless: lists and reports in
// the main window's workspace, everything else (documents, editors, dialogs,
// platforms) as a window of its own.
enum class Placement { TopLevel, Workspace };

// The parameter and result types of window kinds that take or give nothing.
struct NoParams {};
struct NoResult {};

// Implemented by a window kind that takes parameters of type P. The opener
// calls it after the instance exists and before every show; the window keeps
// the values for its loading (first show) or applies them at once when it is
// already open.
template <class P> class ParameterizedWindow {
public:
    using Params = P;
    virtual ~ParameterizedWindow() = default;
    virtual void setWindowParams(const P &params) = 0;
};

// Implemented by a modal window that leaves a result of type R for its
// opener. The window sets it up afresh when it gets its parameters (or when
// it is shown) and fills it before it closes or hides; the opener reads it
// after the modal show has returned. Such a window hides or stays when it
// closes (no Qt::WA_DeleteOnClose), or its result would go with it.
template <class R> class ResultWindow {
public:
    using Result = R;
    virtual ~ResultWindow() = default;
    virtual R windowResult() const = 0;
};

// The typed handle of a window kind: its registered name, the parameters it
// takes and the result it leaves. Declared once, next to the window's class.
template <class P = NoParams, class R = NoResult> struct WindowKind {
    using Params = P;
    using Result = R;
    const char *name; // the kind's registered name, e.g. "Xs_O_OrderBill"
    QString id() const { return QString::fromLatin1(name); }
};

// A window cannot be opened as asked: nobody registered the kind (the
// function is not built), or the window does not take the parameters or give
// the result the opener expects.
class WindowUnavailable : public std::runtime_error {
public:
    WindowUnavailable(const QString &kind, const QString &reason);
    const QString &kind() const { return kind_; }

private:
    QString kind_;
};

// Parameters of some window kind, their type erased: what the dispatcher's
// rows carry. Empty by default. Copies share the value.
class WindowArgs {
public:
    WindowArgs() = default;
    template <class P, class = std::enable_if_t<!std::is_same_v<std::decay_t<P>, WindowArgs>>>
    WindowArgs(P params) // implicit, so that a row can say `.params = SomeParams{...}`
        : holder_(std::make_shared<const Typed<std::decay_t<P>>>(std::move(params)))
    {
    }

    bool isEmpty() const { return !holder_; }
    // Whether the window takes parameters of this type (empty args: always).
    bool fits(QWidget *window) const { return !holder_ || holder_->fits(window); }
    // Gives the parameters to the window; false, and nothing given, when it
    // does not take this type. Empty args give nothing and succeed.
    bool deliverTo(QWidget *window) const { return !holder_ || holder_->deliverTo(window); }
    // The parameters when they are of type P, else nullptr.
    template <class P> const P *get() const
    {
        return holder_ && holder_->type() == typeid(P) ? static_cast<const P *>(holder_->data()) : nullptr;
    }

private:
    struct Holder {
        virtual ~Holder() = default;
        virtual bool fits(QWidget *w) const = 0;
        virtual bool deliverTo(QWidget *w) const = 0;
        virtual const std::type_info &type() const = 0;
        virtual const void *data() const = 0;
    };
    template <class P> struct Typed final : Holder {
        explicit Typed(P v) : value(std::move(v)) {}
        bool fits(QWidget *w) const override { return dynamic_cast<ParameterizedWindow<P> *>(w) != nullptr; }
        bool deliverTo(QWidget *w) const override
        {
            auto *target = dynamic_cast<ParameterizedWindow<P> *>(w);
            if (!target)
                return false;
            target->setWindowParams(value);
            return true;
        }
        const std::type_info &type() const override { return typeid(P); }
        const void *data() const override { return &value; }
        P value;
    };
    std::shared_ptr<const Holder> holder_;
};

// One instance per window kind for the whole program: a window is created on
// first use from the factory its subsystem registered, and every opener gets
// that same instance. A window that deletes itself when it closes
// (Qt::WA_DeleteOnClose) is created afresh on its next use; one that hides
// keeps its state.
//
// Kinds are the windows' names (e.g. "Xs_O_OrderBill", "Gy_BaseSet"),
// compared exactly. Subsystems register their kinds at program start (see
// registerAllWindows in app/WindowRegistry.h); tests install a registry of
// their own with WindowRegistryScope.
class WindowRegistry {
public:
    using Factory = std::function<QWidget *()>;

    WindowRegistry() = default;
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry &) = delete;
    WindowRegistry &operator=(const WindowRegistry &) = delete;

    // A later registration of the same kind replaces the factory (an instance
    // already made stays until it is released).
    void registerKind(const QString &kind, Factory factory, Placement placement = Placement::TopLevel);
    // Registration through the kind's handle: the window class must take the
    // kind's parameters and give its result (a result needs a QDialog).
    template <class P, class R, class F>
    void registerKind(const WindowKind<P, R> &kind, F factory, Placement placement = Placement::TopLevel)
    {
        using W = std::remove_pointer_t<std::invoke_result_t<F &>>;
        static_assert(std::is_base_of_v<QWidget, W>, "a window factory returns a QWidget subclass");
        static_assert(std::is_same_v<P, NoParams> || std::is_base_of_v<ParameterizedWindow<P>, W>,
                      "the window does not take the parameters of its kind");
        static_assert(std::is_same_v<R, NoResult> ||
                          (std::is_base_of_v<ResultWindow<R>, W> && std::is_base_of_v<QDialog, W>),
                      "the window does not give the result of its kind, or is no QDialog");
        registerKind(kind.id(), Factory([f = std::move(factory)]() mutable -> QWidget * { return f(); }), placement);
    }
    // A window made elsewhere that others reach by kind (the login window,
    // the main window). The registry does not own it.
    void registerInstance(const QString &kind, QWidget *window, Placement placement = Placement::TopLevel);

    // Whether a factory or an instance stands for the kind.
    bool isRegistered(const QString &kind) const;
    QStringList registeredKinds() const;
    Placement placement(const QString &kind) const;

    // The live instance, or nullptr (nothing is created).
    QWidget *existing(const QString &kind) const;
    // The instance, created on first use; nullptr for a kind nobody registered
    // or whose factory gave nothing. A factory that throws passes it on.
    QWidget *instance(const QString &kind);
    template <class T> T *instance(const QString &kind) { return dynamic_cast<T *>(instance(kind)); }
    template <class T> T *existing(const QString &kind) const { return dynamic_cast<T *>(existing(kind)); }

    // The instance with its parameters given, ready to be shown; throws
    // WindowUnavailable when there is none or it does not take them.
    QWidget *prepare(const QString &kind, const WindowArgs &args = {});
    // Shows an instance modeless: in the workspace for Placement::Workspace
    // (through the workspace hook), else as a window of its own, raised and
    // activated (restored when minimized).
    void showModeless(const QString &kind, QWidget *window);
    // Shows an instance modal through the message seam; returns the dialog's
    // result code. Throws WindowUnavailable when it is no QDialog.
    int showModal(const QString &kind, QWidget *window);

    // How windows of the workspace are shown; set by the main window while it
    // lives. Without one they are shown as windows of their own.
    void setWorkspaceShow(std::function<void(QWidget *)> show) { workspaceShow_ = std::move(show); }

    // Kinds whose instance is alive now.
    QStringList liveKinds() const;

    // The help topic number of a kind: put on the instance when it exists,
    // and on every instance made later.
    void setHelpNumber(const QString &kind, qint64 number);

    // Deletes the instance of a kind made from its factory (a registered
    // instance is only forgotten). Its next use makes a new one.
    void release(const QString &kind);

    static WindowRegistry &current(); // throws std::logic_error when none is installed
    static bool hasCurrent();
    static void install(WindowRegistry *registry); // not owned; nullptr uninstalls

private:
    struct Entry {
        Factory factory;
        Placement placement = Placement::TopLevel;
        QPointer<QWidget> window;
        bool owned = false;
        qint64 help = 0;
    };
    QHash<QString, Entry> kinds_;
    std::function<void(QWidget *)> workspaceShow_;
};

class WindowRegistryScope {
public:
    explicit WindowRegistryScope(WindowRegistry &r)
        : prev_(WindowRegistry::hasCurrent() ? &WindowRegistry::current() : nullptr)
    {
        WindowRegistry::install(&r);
    }
    ~WindowRegistryScope() { WindowRegistry::install(prev_); }
    WindowRegistryScope(const WindowRegistryScope &) = delete;
    WindowRegistryScope &operator=(const WindowRegistryScope &) = delete;

private:
    WindowRegistry *prev_;
};

namespace detail {
template <class R> R resultOf(const QString &kind, QWidget *window)
{
    if constexpr (std::is_same_v<R, NoResult>) {
        return {};
    } else {
        auto *source = dynamic_cast<ResultWindow<R> *>(window);
        if (!source)
            throw WindowUnavailable(kind, QStringLiteral("gives no result of the expected type"));
        return source->windowResult();
    }
}
template <class P> WindowArgs argsOf(const P &params)
{
    if constexpr (std::is_same_v<P, NoParams>)
        return {};
    else
        return WindowArgs(params);
}
} // namespace detail

// Opens a window kind modeless with its parameters, through the installed
// registry; returns the instance.
template <class P, class R>
QWidget *openWindow(const WindowKind<P, R> &kind, const std::type_identity_t<P> &params = {})
{
    WindowRegistry &reg = WindowRegistry::current();
    const QString id = kind.id();
    QWidget *w = reg.prepare(id, detail::argsOf<P>(params));
    reg.showModeless(id, w);
    return w;
}

// Opens a window kind modal with its parameters, through the installed
// registry and the message seam, and returns the result it left once it has
// closed or hidden.
template <class P, class R>
R execWindow(const WindowKind<P, R> &kind, const std::type_identity_t<P> &params = {})
{
    WindowRegistry &reg = WindowRegistry::current();
    const QString id = kind.id();
    QWidget *w = reg.prepare(id, detail::argsOf<P>(params));
    if constexpr (!std::is_same_v<R, NoResult>) {
        if (!dynamic_cast<ResultWindow<R> *>(w))
            throw WindowUnavailable(id, QStringLiteral("gives no result of the expected type"));
        // Its result would go with it.
        if (w->testAttribute(Qt::WA_DeleteOnClose))
            throw WindowUnavailable(id, QStringLiteral("deletes itself on closing"));
    }
    reg.showModal(id, w);
    // A window that deleted itself on closing left nothing to read.
    QWidget *still = reg.existing(id);
    if (still != w) {
        if constexpr (std::is_same_v<R, NoResult>)
            return {};
        else
            throw WindowUnavailable(id, QStringLiteral("was deleted before its result was read"));
    }
    return detail::resultOf<R>(id, w);
}

// A window for a factory that goes when it closes (Qt::WA_DeleteOnClose):
// every opening makes a new one, which reads its layouts and rows afresh.
template <class W, class... Args> W *freshWindow(Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)...);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

} // namespace ly
