/*
 * Hands a workbook to the installed opener, or to the desktop when there is none, and shows the
 * operator its path if that fails.
 */
#include "print/XlsxOpen.h"

#include "core/MessageSeam.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace ly {

namespace {

SpreadsheetOpener &installed()
{
    static SpreadsheetOpener opener;
    return opener;
}

bool desktopOpen(const QString &file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace

void installSpreadsheetOpener(SpreadsheetOpener opener)
{
    installed() = std::move(opener);
}

bool openWorkbookOrShowPath(const QString &file)
{
    const SpreadsheetOpener &opener = installed();
    // An installed opener stands in for the desktop entirely: when it refuses, the desktop is not
    // tried.
    if (opener ? opener(file) : desktopOpen(file))
        return true;
    ShowMsg(QStringLiteral("文件已保存到: ") + QDir::toNativeSeparators(file), MsgOk, IconInformation);
    return false;
}

} // namespace ly
