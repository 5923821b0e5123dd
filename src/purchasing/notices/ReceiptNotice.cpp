#include "purchasing/notices/ReceiptNotice.h"

#include "core/Session.h"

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

int columnIndex(QStringView code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() == 3 && n >= 1 && n <= 16 ? n - 1 : -1;
}

} // namespace

QString ReceiptNoticeLine::cell(QStringView code) const
{
    const int i = columnIndex(code);
    return i < 0 ? QString() : cells[i];
}

bool ReceiptNoticeLine::setCell(QStringView code, const QString &text)
{
    const int i = columnIndex(code);
    if (i < 0)
        return false;
    cells[i] = text;
    return true;
}

ReceiptNoticeContext ReceiptNoticeContext::fromSession()
{
    const Session &s = Session::current();
    ReceiptNoticeContext c;
    c.operatorCode = s.ctx.Str_OperatorCode;
    c.operatorName = s.ctx.Str_OperatorName;
    c.businessDate = s.ctx.Dat_BusinessDate;
    c.accYear = s.ctx.Int_AccYear;
    c.amountDecimals = s.params.Int_AmountDecimals;
    c.priceDecimals = s.params.Int_PriceDecimals;
    c.quantityDecimals = s.params.Int_QuantityDecimals;
    return c;
}

} // namespace ly
