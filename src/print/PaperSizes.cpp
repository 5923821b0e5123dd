#include "print/PaperSizes.h"
#include "print/PageUnits.h"

#include <array>

namespace ly {

namespace {

// Names of the Windows paper numbers 1 to 68, as the preview's status bar shows them.
const std::array<const char *, 68> kPaperNames = {
    "Letter, 8 1/2 x 11 英寸",
    "Letter Small, 8?x 11 英寸",
    "Tabloid, 11 x 17 英寸",
    "Ledger, 17 x 11 英寸",
    "Legal, 8 x 14 英寸",
    "Statement, 5 1/2 x 8 1/2 英寸",
    "Executive, 7 1/2 x 10 1/2 英寸",
    "A3 297 x 420 毫米",
    "A4 210 x 297 毫米",
    "A4 Small, 210 x 297 毫米",
    "A5, 148 x 210 毫米",
    "B4, 250 x 354 毫米",
    "B5, 182 x 257 毫米",
    "Folio, 8 x 13 英寸",
    "Quarto, 215 x 275 毫米",
    "10 x 14 英寸",
    "11x17 英寸",
    "Note 8 1/2 x 11 英寸",
    "Envelope #9 3 7/8 x 8 7/8",
    "Envelope #10 4 1/8 x 9 1/2",
    "Envelope #11 4 1/2 x 10 3/8",
    "Envelope #12 4 ¾ x 11",
    "Envelope #14 5 x 11 1/2",
    "C size sheet",
    "D size sheet",
    "E size sheet",
    "Envelope DL 110 x 220毫米",
    "Envelope C5 162 x 229 毫米",
    "Envelope C3  324 x 458 毫米",
    "Envelope C4  229 x 324 毫米",
    "Envelope C6  114 x 162 毫米",
    "Envelope C65 114 x 229 毫米",
    "Envelope B4  250 x 353 毫米",
    "Envelope B5  176 x 250 毫米",
    "Envelope B6  176 x 125 毫米",
    "Envelope 110 x 230 毫米",
    "Envelope Monarch 3.875 x 7.5 英寸",
    "6 3/4 Envelope 3 5/8 x 6 1/2 英寸",
    "US Std Fanfold 14 7/8 x 11 英寸",
    "German Std Fanfold 8 1/2 x 12 英寸",
    "German Legal Fanfold 8 1/2 x 13 英寸",
    "B4 (ISO) 250 x 353 毫米",
    "Japanese Postcard 100 x 148 毫米",
    "9 x 11 英寸",
    "10 x 11 英寸",
    "15 x 11 英寸",
    "Envelope Invite 220 x 220 毫米",
    "",
    "",
    "Letter Extra 9 ½ x 12 英寸",
    "Legal Extra 9 ½ x 15 英寸",
    "Tabloid Extra 11.69 x 18 英寸",
    "A4 Extra 9.27 x 12.69 英寸",
    "Letter Transverse 8 ½ x 11 英寸",
    "A4 Transverse 210 x 297 毫米",
    "Letter Extra Transverse 9½ x 12 英寸",
    "SuperA/SuperA/A4 227 x 356 毫米",
    "SuperB/SuperB/A3 305 x 487 毫米",
    "Letter Plus 8.5 x 12.69 英寸",
    "A4 Plus 210 x 330 毫米",
    "A5 Transverse 148 x 210 毫米",
    "B5 (JIS) Transverse 182 x 257 毫米",
    "A3 Extra 322 x 445 毫米",
    "A5 Extra 174 x 235 毫米",
    "B5 (ISO) Extra 201 x 276 毫米",
    "A2 420 x 594 毫米",
    "A3 Transverse 297 x 420 毫米",
    "A3 Extra Transverse 322 x 445 毫米",
};

// The Chinese names of the same papers, for the paper list of the page setup.
const std::array<const char *, 68> kPaperListNames = {
    "信纸",
    "小号信纸",
    "小报",
    "分类帐",
    "法律专用纸",
    "声明",
    "行政文书",
    "A3",
    "A4",
    "A4 小号",
    "A5",
    "B4",
    "B5",
    "对开本",
    "四开本",
    "10x14",
    "11x17",
    "便笺",
    "9 号信封",
    "10 号信封",
    "11 号信封",
    "12 号信封",
    "14 号信封",
    "C 型纸",
    "D 型纸",
    "E 型纸",
    "DL 信封",
    "C5 信封",
    "C3 信封",
    "C4 信封",
    "C6 信封",
    "C65 信封",
    "B4 信封",
    "B5 信封",
    "B6 信封",
    "意大利信封",
    "Monarch 信封",
    "6 3/4 信封",
    "美国标准复写簿",
    "德国标准复写簿",
    "德国法律复写簿",
    "B4 (ISO)",
    "日本明信片",
    "9x11",
    "10x11",
    "15x11",
    "邀请函信封",
    "",
    "",
    "特大信纸",
    "特大法律专用纸",
    "特大小报",
    "特大 A4",
    "横向信纸",
    "横向 A4",
    "横向特大信纸",
    "超大 A",
    "超大 B",
    "加长信纸",
    "加长 A4",
    "横向 A5",
    "横向 B5 (JIS)",
    "特大 A3",
    "特大 A5",
    "特大 B5 (ISO)",
    "A2",
    "横向 A3",
    "横向特大 A3",
};

} // namespace

QPageSize pageSizeOfPaperCode(int code)
{
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (code <= 0 || id == QPageSize::Custom)
        return QPageSize(QPageSize::A4);
    return QPageSize(id);
}

QSizeF paperSizeTwips(int code)
{
    const QPageSize size = pageSizeOfPaperCode(code);
    // From the size's own unit, so that A4 is 210 x 297 mm exactly.
    switch (size.definitionUnits()) {
    case QPageSize::Millimeter: return size.definitionSize() * kTwipsPerMm;
    case QPageSize::Inch: return size.definitionSize() * kTwipsPerInch;
    default: return size.size(QPageSize::Point) * kTwipsPerPoint;
    }
}

QString paperName(int code)
{
    if (code < 1 || code > int(kPaperNames.size()))
        return {};
    return QString::fromUtf8(kPaperNames[size_t(code - 1)]);
}

QString paperListName(int code)
{
    if (code < 1 || code > int(kPaperListNames.size()) || !*kPaperListNames[size_t(code - 1)])
        return {};
    const QSizeF mm = paperSizeTwips(code) / kTwipsPerMm;
    return QStringLiteral("%1  %2 x %3 毫米")
        .arg(QString::fromUtf8(kPaperListNames[size_t(code - 1)]))
        .arg(qRound(mm.width()))
        .arg(qRound(mm.height()));
}

} // namespace ly
