/*
 * Loads and stores the page setup of a report as a row of xt_dybbcs, keyed by the trimmed report
 * code. readPageSettings brings several stored numbers into range and returns nothing when there
 * is no row; loadPageSettings turns that case into defaults; savePageSettings updates the row or
 * inserts it. Font sizes are kept as text and become numbers only through the two size functions.
 */
#include "print/PageSettings.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "print/PaperSizes.h"

#include <cfenv>
#include <cmath>

namespace ly {

// Text that is not a number, or is zero or negative, gives 9: "abc" and "-3" both become 9, while
// " 10.5 " is read as 10.5.
double PageSettings::fontSize(const QString &size)
{
    bool ok = false;
    const double v = size.trimmed().toDouble(&ok);
    return ok && v > 0 ? v : 9.0;
}

double PageSettings::roundedFontSize(const QString &size)
{
    const double v = std::nearbyint(fontSize(size)); // the default mode rounds halves to even
    // A small positive size can round down to zero: 0.4 becomes 0 and is raised to 1 here.
    return v > 0 ? v : 1.0;
}

std::optional<PageSettings> readPageSettings(Connection &conn, const QString &reportCode)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM xt_dybbcs WHERE bbbm = ?"), {reportCode.trimmed()});
    // The installation's page setup of a report is part of its window's
    // set-up; one of a report it has none for is the default until saved.
    if (!installedSetUpKeys(QStringLiteral("xt_dybbcs"), {reportCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("xt_dybbcs"), reportCode, rs);
    if (rs.recordCount() == 0)
        return std::nullopt;
    rs.moveFirst();
    PageSettings s;
    // Tells settings read from a row apart from the defaults that loadPageSettings builds.
    s.stored = true;
    s.bbbm = reportCode.trimmed();
    s.bbmc = rs.trimmed(u"bbmc");
    s.gdsczzl = rs.toInt(u"gdsczzl");
    s.bbbtfont = rs.trimmed(u"bbbtfont");
    s.bbbtsize = rs.trimmed(u"bbbtsize");
    s.bbsjqfont = rs.trimmed(u"bbsjqfont");
    s.bbsjqsize = rs.trimmed(u"bbsjqsize");
    s.zdmybbhs = std::clamp(rs.toInt(u"zdmybbhs"), kRowsPerPageMin, kRowsPerPageMax);
    const int binding = rs.toInt(u"zdxwz");
    // The value is a choice, not an amount, so anything outside 0 to 2 falls back to 0 instead of
    // the nearest bound: 5 gives 0, not 2.
    s.zdxwz = binding >= 0 && binding <= 2 ? binding : 0;
    s.sfmydy = rs.toBool(u"sfmydy");
    s.sfdcybj = rs.toBool(u"sfdcybj");
    s.sfsckb = rs.toBool(u"sfsckb");
    s.sfzdbbhs = rs.toBool(u"sfzdbbhs");
    s.sfgdsc = rs.toBool(u"sfgdsc");
    s.sflxdy = rs.toBool(u"sflxdy");
    s.sftdfssc = rs.toBool(u"sftdfssc");
    // The lower bound of 1 also covers a stored 0, so neither this interval nor the next one is
    // ever zero after reading.
    s.bjjg = std::clamp(rs.toInt(u"bjjg"), 1, kGapMax);
    s.bbbxjg = std::clamp(rs.toInt(u"bbbxjg"), 1, kRuleIntervalMax);
    PrinterSetup &p = s.setup;
    p.paper.code = rs.toInt(u"papersize");
    const double w = rs.toDouble(u"PaperWidth");
    const double h = rs.toDouble(u"PaperHeight");
    // The custom size is taken only with paper 256 and both lengths given;
    // otherwise the print control keeps its own.
    if (p.paper.code == kCustomPaper && w > 0 && h > 0)
        p.paper.customSize = QSizeF(w, h);
    // A zero or negative paper number becomes 9, which is A4 in the Windows numbering. The custom
    // size test above is unaffected, as it needs the code to equal kCustomPaper.
    if (p.paper.code <= 0)
        p.paper.code = 9;
    p.paper.landscape = rs.toInt(u"paperscfx") != 0;
    p.marginLeft = rs.toDouble(u"bbzbj");
    p.marginRight = rs.toDouble(u"bbybj");
    p.marginTop = rs.toDouble(u"bbsbj");
    p.marginBottom = rs.toDouble(u"bbxbj");
    return s;
}

PageSettings loadPageSettings(Connection &conn, const QString &reportCode)
{
    if (std::optional<PageSettings> s = readPageSettings(conn, reportCode))
        return *s;
    // With no row, the code doubles as the report name and everything else keeps its member
    // defaults.
    PageSettings s;
    s.bbbm = reportCode.trimmed();
    s.bbmc = s.bbbm;
    return s;
}

void savePageSettings(Connection &conn, const PageSettings &s)
{
    const PrinterSetup &p = s.setup;
    QVariantMap values{
        {QStringLiteral("bbbtfont"), s.bbbtfont.trimmed()},
        {QStringLiteral("bbbtsize"), s.bbbtsize.trimmed()},
        {QStringLiteral("bbsjqfont"), s.bbsjqfont.trimmed()},
        {QStringLiteral("bbsjqsize"), s.bbsjqsize.trimmed()},
        {QStringLiteral("zdmybbhs"), s.zdmybbhs},
        {QStringLiteral("zdxwz"), s.zdxwz},
        {QStringLiteral("sfmydy"), int(s.sfmydy)},
        {QStringLiteral("sfdcybj"), int(s.sfdcybj)},
        {QStringLiteral("sfsckb"), int(s.sfsckb)},
        {QStringLiteral("sfzdbbhs"), int(s.sfzdbbhs)},
        {QStringLiteral("sfgdsc"), int(s.sfgdsc)},
        {QStringLiteral("sflxdy"), int(s.sflxdy)},
        {QStringLiteral("sftdfssc"), int(s.sftdfssc)},
        {QStringLiteral("bjjg"), s.bjjg},
        {QStringLiteral("bbbxjg"), s.bbbxjg},
        {QStringLiteral("papersize"), p.paper.code},
        {QStringLiteral("paperscfx"), p.paper.landscape ? 1 : 0},
        {QStringLiteral("bbzbj"), p.marginLeft},
        {QStringLiteral("bbybj"), p.marginRight},
        {QStringLiteral("bbsbj"), p.marginTop},
        {QStringLiteral("bbxbj"), p.marginBottom},
    };
    // The lengths are passed on only for custom paper, matching the reader, which ignores them for
    // any other paper code.
    if (p.paper.code == kCustomPaper) {
        values.insert(QStringLiteral("PaperWidth"), p.paper.customSize.width());
        values.insert(QStringLiteral("PaperHeight"), p.paper.customSize.height());
    }
    const QString code = s.bbbm.trimmed();
    const QVariantMap key{{QStringLiteral("bbbm"), code}};
    // The existence check and the write that depends on it share one transaction, and the single
    // commit at the end serves both branches.
    Transaction t(conn);
    const bool exists = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM xt_dybbcs WHERE bbbm = ?"), {code}).toLongLong() > 0;
    if (exists) {
        conn.updateRow(QStringLiteral("xt_dybbcs"), key, values);
    } else {
        // Code, name and gdsczzl are sent only when the row is created; an update does not include
        // them, so a save leaves the existing row's name alone. A blank name is replaced by the
        // code, the same fallback loadPageSettings uses.
        values.insert(QStringLiteral("bbbm"), code);
        values.insert(QStringLiteral("bbmc"), s.bbmc.trimmed().isEmpty() ? code : s.bbmc.trimmed());
        values.insert(QStringLiteral("gdsczzl"), s.gdsczzl);
        conn.insertRow(QStringLiteral("xt_dybbcs"), values);
    }
    t.commit();
}

} // namespace ly
