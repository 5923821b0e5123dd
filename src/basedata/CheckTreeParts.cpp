/*
 * Builds the widgets of a window that edits checks in a tree, and reports how its save went. The
 * window passes its save, refresh and change handlers as callbacks, so no state is kept here. The
 * tool bar and the tree are made first, then given to the layout function together with the
 * window's own box.
 */
#include "basedata/CheckTreeParts.h"

#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ly {

QToolBar *makeSaveRefreshToolbar(QDialog *window, std::function<void()> save, std::function<void()> refresh)
{
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("SzToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        const char *key, *caption;
    } tools[] = {{"bc", "保存"}, {"sx", "刷新"}, {"bz", "帮助"}, {"tc", "退出"}};
    for (const auto &t : tools)
        bar->addAction(QString::fromUtf8(t.caption))->setObjectName(QString::fromLatin1(t.key));
    // Finds an action by the object name set in the loop above, so a key used here must also stand
    // in tools.
    const auto button = [bar](const char *key) { return findToolButton(bar, nullptr, QString::fromLatin1(key)); };
    QObject::connect(button("bc"), &QAction::triggered, window, guarded(std::move(save)));
    QObject::connect(button("sx"), &QAction::triggered, window, guarded(std::move(refresh)));
    QObject::connect(button("bz"), &QAction::triggered, window, guarded([] { ShowHelp(); }));
    QObject::connect(button("tc"), &QAction::triggered, window, &QDialog::accept);
    return bar;
}

QTreeWidget *makeCheckTree(QDialog *window, std::function<void(QTreeWidgetItem *)> changed)
{
    auto *tree = new QTreeWidget(window);
    tree->setObjectName(QStringLiteral("TreeView"));
    tree->setHeaderHidden(true);
    // itemChanged also fires when code sets a check, so a window filling its tree gets its own
    // handler called; OwnCheckChanges lets the handler tell.
    QObject::connect(tree, &QTreeWidget::itemChanged, window,
                     guarded([changed = std::move(changed)](QTreeWidgetItem *item) { changed(item); }));
    return tree;
}

void layOutCheckTreeWindow(QDialog *window, QToolBar *toolbar, const QString &caption, QComboBox *box,
                           QTreeWidget *tree)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, window));
    row->addWidget(box);
    row->addStretch(1);
    auto *main = new QVBoxLayout(window);
    main->addWidget(toolbar);
    main->addLayout(row);
    main->addWidget(tree, 1);
}

QTreeWidgetItem *checkTreeRoot(const QTreeWidget *tree)
{
    return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

void saveChecks(const std::function<void()> &write)
{
    // The exception ends here and the caller gets no result; only the message tells success from
    // failure.
    try {
        write();
    } catch (const std::exception &) {
        ShowMsg(CodeTableText::SaveFailed, MsgOk, IconStop);
        return;
    }
    // Outside the try, so trouble in showing this message is not reported as a failed save.
    ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
}

} // namespace ly
