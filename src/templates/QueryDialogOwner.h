#pragma once
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"

#include <QPointer>
#include <QTimer>

namespace ly {

// The steps a window takes with the query dialog it owns. The window asks
// for the dialog once: the dialog's OK hides it and starts the window's
// one-shot query timer, and the window reads the hidden dialog's entries
// when the timer fires. The window's unload takes the dialog along, once.
template <class D>
D *openOwnedQueryDialog(QPointer<D> &dialog, bool &unloaded, const QString &kind, QTimer *timer, QWidget *window)
{
    if (dialog || kind.isEmpty() || !WindowRegistry::hasCurrent())
        return dialog;
    dialog = WindowRegistry::current().instance<D>(kind);
    if (dialog) {
        dialog->handOverToTimer(timer, window);
        unloaded = false;
    }
    return dialog;
}

template <class D>
void unloadOwnedQueryDialog(const QPointer<D> &dialog, bool &unloaded, const QString &kind, QTimer *timer)
{
    if (dialog && !unloaded) {
        unloaded = true;
        timer->stop();
        unloadQueryDialog(kind);
    }
}

} // namespace ly
