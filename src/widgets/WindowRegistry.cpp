/*
 * Maps each window kind to one live window, made on demand by its factory or handed in from
 * elsewhere. Opening a kind goes through prepare, which gets or creates the instance and delivers
 * the parameters, and then through showModeless or showModal. Entries hold guarded pointers, so a
 * window deleted elsewhere reads as null and the next request calls the factory again. The owned
 * flag decides whether the registry may delete a window.
 */
#include "widgets/WindowRegistry.h"

#include "widgets/Help.h"
#include "core/MessageSeam.h"

#include <QMdiSubWindow>
#include <stdexcept>

namespace ly {

namespace {
// The registry's destructor does not reset this pointer, so whoever installs a registry has to
// uninstall it before it is destroyed.
WindowRegistry *g_registry = nullptr;

// A window shown in the workspace sits in a frame of its own; it goes with it.
void destroyWindow(QWidget *w)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        delete frame;
    else
        delete w;
}

void bringUp(QWidget *w)
{
    // show() alone would leave a minimized window minimized.
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

// The reason continues a sentence that starts with the kind: "Gy_BaseSet" and "is not available"
// read "Gy_BaseSet is not available".
WindowUnavailable::WindowUnavailable(const QString &kind, const QString &reason)
    : std::runtime_error((kind + u' ' + reason).toStdString()), kind_(kind)
{
}

WindowRegistry::~WindowRegistry()
{
    for (auto it = kinds_.begin(); it != kinds_.end(); ++it) {
        if (it->owned && it->window)
            destroyWindow(it->window.data());
    }
}

void WindowRegistry::registerKind(const QString &kind, Factory factory, Placement placement)
{
    // An entry may already exist because its help number was set first; that number and any live
    // window stay as they are.
    Entry &e = kinds_[kind];
    e.factory = std::move(factory);
    e.placement = placement;
}

void WindowRegistry::registerInstance(const QString &kind, QWidget *window, Placement placement)
{
    Entry &e = kinds_[kind];
    // Handing in the very window the factory made does not destroy it; it only ends the registry's
    // ownership.
    if (e.owned && e.window && e.window != window)
        destroyWindow(e.window.data());
    e.window = window;
    e.owned = false;
    e.placement = placement;
    if (window && e.help != 0)
        setHelpContext(window, e.help);
}

bool WindowRegistry::isRegistered(const QString &kind) const
{
    // An entry alone is not enough: setHelpNumber also creates one, with neither factory nor
    // window.
    const auto it = kinds_.constFind(kind);
    return it != kinds_.cend() && (it->factory || it->window);
}

QStringList WindowRegistry::registeredKinds() const
{
    QStringList out;
    for (auto it = kinds_.cbegin(); it != kinds_.cend(); ++it)
        if (it->factory || it->window)
            out << it.key();
    // QHash iterates in no fixed order, so sorting keeps the list stable.
    out.sort();
    return out;
}

Placement WindowRegistry::placement(const QString &kind) const
{
    const auto it = kinds_.constFind(kind);
    return it == kinds_.cend() ? Placement::TopLevel : it->placement;
}

QWidget *WindowRegistry::existing(const QString &kind) const
{
    const auto it = kinds_.constFind(kind);
    return it == kinds_.cend() ? nullptr : it->window.data();
}

QWidget *WindowRegistry::instance(const QString &kind)
{
    const auto it = kinds_.find(kind);
    if (it == kinds_.end())
        return nullptr;
    if (it->window)
        return it->window;
    if (!it->factory)
        return nullptr;
    QWidget *w = it->factory();
    if (!w)
        return nullptr;
    // The factory may have registered more kinds; look the entry up again.
    Entry &e = kinds_[kind];
    e.window = w;
    e.owned = true;
    if (e.help != 0)
        setHelpContext(w, e.help);
    return w;
}

QWidget *WindowRegistry::prepare(const QString &kind, const WindowArgs &args)
{
    QWidget *w = instance(kind);
    if (!w)
        throw WindowUnavailable(kind, QStringLiteral("is not available"));
    // A window that cannot take what its opener hands over would show the
    // wrong thing: it is not shown at all.
    if (!args.deliverTo(w))
        throw WindowUnavailable(kind, QStringLiteral("does not take the parameters it was given"));
    return w;
}

void WindowRegistry::showModeless(const QString &kind, QWidget *window)
{
    // A dialog that made itself modal would otherwise block the other windows even when opened
    // with show().
    if (auto *d = qobject_cast<QDialog *>(window))
        d->setModal(false);
    if (placement(kind) == Placement::Workspace && workspaceShow_) {
        workspaceShow_(window);
        return;
    }
    bringUp(window);
}

int WindowRegistry::showModal(const QString &kind, QWidget *window)
{
    auto *d = qobject_cast<QDialog *>(window);
    if (!d)
        throw WindowUnavailable(kind, QStringLiteral("cannot be shown modal"));
    return execModal(*d);
}

QStringList WindowRegistry::liveKinds() const
{
    QStringList out;
    for (auto it = kinds_.cbegin(); it != kinds_.cend(); ++it)
        if (it->window)
            out << it.key();
    out.sort();
    return out;
}

void WindowRegistry::setHelpNumber(const QString &kind, qint64 number)
{
    Entry &e = kinds_[kind];
    // Zero means no number: instance() skips it for a new window, while a live window is given it
    // here.
    e.help = number;
    if (e.window)
        setHelpContext(e.window, number);
}

void WindowRegistry::release(const QString &kind)
{
    const auto it = kinds_.find(kind);
    if (it == kinds_.end())
        return;
    // The entry is emptied before the window is deleted, so code running during its destruction
    // finds no instance under this kind.
    QPointer<QWidget> w = it->window;
    const bool owned = it->owned;
    it->window.clear();
    it->owned = false;
    if (owned && w)
        destroyWindow(w.data());
}

WindowRegistry &WindowRegistry::current()
{
    if (!g_registry)
        throw std::logic_error("no window registry installed");
    return *g_registry;
}

bool WindowRegistry::hasCurrent() { return g_registry != nullptr; }

void WindowRegistry::install(WindowRegistry *registry) { g_registry = registry; }

} // namespace ly
