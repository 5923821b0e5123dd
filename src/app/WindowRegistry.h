#pragma once
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace ly {

// Where a window kind lives when it is shown modeless: lists and reports in
// the main window's workspace, everything else (documents, editors, dialogs,
// platforms) as a window of its own.
enum class Placement { TopLevel, Workspace };

// Values the generic code/name list editor (Gy_BaseSet) and classification
// tree editor (Gy_BaseSortSet) read when they load. An unset Str_RightEdit is
// left as the editor had it.
struct GenericEditorParams {
    QString ReportTitle;
    QString TextGroupCode;
    QString GridCode;
    std::optional<QString> Str_RightEdit;
    QString CodSchemeIndex; // tree editor only
    QString str_TableName;
    QString str_FieldCode;  // list editor
    QString str_FieldName;
    QString str_SortCode;   // tree editor
    QString str_SortName;
    QString str_Label;
};

// The public parameters a window is given right before it is shown, typed:
// only what the opener sets is present.
struct WindowParams {
    std::optional<int> InvoiceType; // purchase invoice window and its query dialog: 1..6
    std::optional<bool> BlTemp;     // sales month-end: true closes the month, false reopens it
    std::optional<GenericEditorParams> editor;

    bool isEmpty() const { return !InvoiceType && !BlTemp && !editor; }
};

// Implemented by the window kinds that take public parameters. The opener
// calls it after creating the instance and before showing it; the window
// keeps the values for its loading (first show) or applies them at once when
// it is already open.
class ParameterizedWindow {
public:
    virtual ~ParameterizedWindow() = default;
    virtual void setWindowParams(const WindowParams &params) = 0;
};

// One instance per window kind for the whole program: a window is created on
// first use from the factory its subsystem registered, and every opener (the
// dispatcher, a list opening its document, a document opening a lookup) gets
// that same instance. A window that deletes itself when it closes
// (Qt::WA_DeleteOnClose) is created afresh on its next use; one that hides
// keeps its state.
//
// Kinds are the windows' names (e.g. "Xs_O_OrderBill", "Gy_BaseSet"),
// compared exactly. Subsystems register their kinds at program start (see
// registerAllWindows); tests install a registry of their own with
// WindowRegistryScope.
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

// Registers the window kinds of every subsystem; called once at program start.
void registerAllWindows(WindowRegistry &registry);

} // namespace ly
