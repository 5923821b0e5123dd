#pragma once
#include <QString>
#include <QStringList>

namespace ly {

// The warehouse documents that move stock: receipts add their
// FactReceiptQuan, issues take away their FactIssueQuan. Opening purchase
// receipts ("1211") and costed material receipts ("1212") never move stock.
// The stock views name the same codes once, in kf_v_inout; a test holds the
// two lists together.
inline const QStringList &stockReceiptBillCodes()
{
    static const QStringList codes{QStringLiteral("1201"), QStringLiteral("1202"), QStringLiteral("1203")};
    return codes;
}

inline const QStringList &stockIssueBillCodes()
{
    static const QStringList codes{QStringLiteral("1204"), QStringLiteral("1205"), QStringLiteral("1206")};
    return codes;
}

inline QStringList stockMovingBillCodes() { return stockReceiptBillCodes() + stockIssueBillCodes(); }

// The material ledger counts a receipt only once it is costed against its
// purchase invoice, and every issue.
inline const QStringList &materialReceiptBillCodes()
{
    static const QStringList codes{QStringLiteral("1212")};
    return codes;
}

inline bool isStockReceiptBillCode(const QString &code) { return stockReceiptBillCodes().contains(code.trimmed()); }
inline bool isStockIssueBillCode(const QString &code) { return stockIssueBillCodes().contains(code.trimmed()); }

} // namespace ly
