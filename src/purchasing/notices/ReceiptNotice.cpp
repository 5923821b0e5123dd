/*
 * Holds the constants that set receipt and return notices apart and translates a line's
 * three-character column codes into positions in its cell array. The two kind records are built on
 * first use and handed out by reference from then on, so callers share one instance per kind.
 * Reading and writing a cell both go through columnIndex, and the context comes from the login
 * session.
 */
#include "purchasing/notices/ReceiptNotice.h"

#include "core/Session.h"
#include "purchasing/DocumentParts.h"

namespace ly {

const NoticeKind &receiptNoticeKind()
{
    static const NoticeKind k{QStringLiteral("1104"), 1, QStringLiteral("收料日期"), QStringLiteral("Cg_sllr_edit"),
                              QStringLiteral("Cg_sllr_check"), 1106001, kNoticeUsedByStock, kNoticeChangedMessage,
                              QStringLiteral("该单据尚未审核,不能弃审!"), QStringLiteral("该单据已记帐,不能弃审!")};
    return k;
}

const NoticeKind &returnNoticeKind()
{
    static const NoticeKind k{QStringLiteral("1105"),
                              -1,
                              QStringLiteral("退货日期"),
                              QStringLiteral("Cg_thlr_edit"),
                              QStringLiteral("Cg_thlr_check"),
                              0,
                              QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"),
                              QStringLiteral("该单据可能被其他用户删除!"),
                              QStringLiteral("该单据已弃审,不能再弃审!"),
                              QStringLiteral("该单据已记帐,不能弃审!")};
    return k;
}

namespace {

// "006" gives 5; "6" is too short and "017" out of range, so both give -1.
int columnIndex(QStringView code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() == 3 && n >= 1 && n <= 16 ? n - 1 : -1;
}

} // namespace

QString ReceiptNoticeLine::cell(QStringView code) const { return cellAt(cells, columnIndex(code)); }

bool ReceiptNoticeLine::setCell(QStringView code, const QString &text)
{
    return setCellAt(cells, columnIndex(code), text);
}

ReceiptNoticeContext ReceiptNoticeContext::fromSession() { return contextFromSession<ReceiptNoticeContext>(); }

} // namespace ly
