/*
 * Builds the toolbar that saves, restores or chooses the columns of one grid's layout. The actions
 * keep a copy of the layout code but only pointers to the grid and the layout, so a click works on
 * their state at that moment.
 */
#include "widgets/GridFormatToolbar.h"

#include "widgets/GridColumnDialog.h"
#include "core/MessageSeam.h"

#include <QAction>
#include <QToolBar>

#include <functional>

namespace ly {

QToolBar *makeGridFormatToolbar(Grid *grid, const QString &gridCode, const GridLayout *layout,
                                GridFormatButtons buttons, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("GsToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString &caption, const QString &key, std::function<void()> run) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(key);
        // Exceptions must not leave a slot into Qt's event loop, so a failing action ends here in
        // a message. With the bar as context, the connection ends when the bar is destroyed.
        QObject::connect(a, &QAction::triggered, bar, [run = std::move(run)] {
            try {
                run();
            } catch (const std::exception &) {
                ShowMsg(QStringLiteral("出现未知情况,请重新进入系统再试!"), MsgOk, IconInformation);
            }
        });
    };
    add(QStringLiteral("保存格式"), QStringLiteral("bcgs"), [=] { SaveGridFormat(*grid, gridCode, *layout); });
    add(QStringLiteral("默认列宽"), QStringLiteral("hfmrgs"), [=] { RestoreGridFormat(*grid, gridCode, *layout); });
    if (buttons == GridFormatButtons::All)
        add(QStringLiteral("显示项目"), QStringLiteral("szxsxm"), [=] { ShowGridColumnDialog(*grid, gridCode, *layout); });
    return bar;
}

} // namespace ly
