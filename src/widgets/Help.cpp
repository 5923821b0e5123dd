/*
 * Finds the help page for a widget and hands it to the desktop's browser. The number travels as a
 * dynamic property: it is set on a widget, then looked up from the widget asked about through its
 * parents. Both the F1 filter and ShowHelp end in showHelpFor, which picks the number's page or
 * the contents page and shows a message when there is neither or it can't be opened. The folder is
 * one global value, read again at each request.
 */
#include "widgets/Help.h"

#include "core/MessageSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace ly {

namespace {

constexpr const char *kHelpProperty = "helpContext";

// Empty means the default folder beside the program.
QString g_helpFolder;

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application-wide filter also sees events of objects that are not widgets; the cast
        // below needs this check.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *ke = static_cast<QKeyEvent *>(event);
        // F1 with Shift, Ctrl or another modifier passes on to the widget.
        if (ke->key() != Qt::Key_F1 || ke->modifiers() != Qt::NoModifier)
            return false;
        showHelpFor(helpContextOf(static_cast<QWidget *>(watched)));
        // Ends the event here; passed on, an unhandled key would go to the parent widget and open
        // the help again.
        return true;
    }
};

} // namespace

void setHelpContext(QWidget *widget, qint64 contextNumber)
{
    if (widget)
        widget->setProperty(kHelpProperty, contextNumber);
}

qint64 helpContextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A missing property converts to 0, so 0 can't serve as a number of its own: setting it
        // makes the search go on to the parent.
        const qint64 n = w->property(kHelpProperty).toLongLong();
        if (n != 0)
            return n;
    }
    return 0;
}

QString helpFolder()
{
    if (!g_helpFolder.isEmpty())
        return g_helpFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

void setHelpFolder(const QString &folder) { g_helpFolder = folder; }

QString helpPagePath(qint64 contextNumber, const QString &folder)
{
    const QDir dir(folder);
    // Zero and negative numbers go straight to the contents page.
    if (contextNumber > 0) {
        const QString own = dir.filePath(QString::number(contextNumber) + QStringLiteral(".html"));
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString contents = dir.filePath(QStringLiteral("index.html"));
    return QFileInfo(contents).isFile() ? contents : QString();
}

QString helpMissingMessage(const QString &folder)
{
    return QStringLiteral("没有安装帮助：帮助页面应在文件夹 %1 中。").arg(QDir::toNativeSeparators(folder));
}

QString helpNotOpenedMessage(const QString &page)
{
    return QStringLiteral("无法打开帮助页面 %1：没有可以显示网页的程序。").arg(QDir::toNativeSeparators(page));
}

bool showHelpFor(qint64 contextNumber)
{
    // F1 and the help menu must answer, even where no help is installed.
    const QString folder = helpFolder();
    const QString page = helpPagePath(contextNumber, folder);
    if (page.isEmpty()) {
        ShowMsg(helpMissingMessage(folder), MsgOk, IconInformation);
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        ShowMsg(helpNotOpenedMessage(page), MsgOk, IconInformation);
        return false;
    }
    return true;
}

bool ShowHelp()
{
    QWidget *focus = QApplication::focusWidget();
    // With no active window either, the null pointer yields number 0 and so the contents page.
    if (!focus)
        focus = QApplication::activeWindow();
    return showHelpFor(helpContextOf(focus));
}

QObject *installHelpKey()
{
    // Owned by the application object, which must exist before this call.
    auto *filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
    return filter;
}

} // namespace ly
