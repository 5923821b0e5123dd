#pragma once
#include "print/PageDocument.h"

#include <QString>
#include <optional>

namespace ly {

class Connection;

// The print control's own state that a page settings object carries: paper,
// orientation, margins (twips), and the printer and paper source, which are
// never stored (empty printer = the default one).
struct PrinterSetup {
    PaperSpec paper;
    double marginLeft = 1000;
    double marginRight = 800;
    double marginTop = 1000;
    double marginBottom = 1000;
    QString printer;
    QString paperSource;
};

// The page settings of one report code, a row of xt_dybbcs; members carry the
// column names.
struct PageSettings {
    QString bbbm;             // report code
    QString bbmc;             // report name
    int gdsczzl = 0;          // last repeated fixed column
    QString bbbtfont = QStringLiteral("宋体");
    QString bbbtsize = QStringLiteral("16");
    QString bbsjqfont = QStringLiteral("宋体");
    QString bbsjqsize = QStringLiteral("9");
    int zdmybbhs = 30;        // rows per page (1 to 32000), with sfzdbbhs
    int zdxwz = 0;            // binding: 0 none, 1 top, 2 left
    bool sfmydy = false;      // full pages
    bool sfdcybj = false;     // centred table
    bool sfsckb = false;      // empty table without rows
    bool sfzdbbhs = false;    // rows per page switch
    bool sfgdsc = false;      // repeat fixed columns
    bool sflxdy = false;      // continuous tables
    bool sftdfssc = false;    // overprint
    int bjjg = 1;             // gap between tables, lines (1 to 50)
    int bbbxjg = 1;           // rule interval, rows (1 to 32767)
    PrinterSetup setup;       // papersize, PaperWidth, PaperHeight, paperscfx, margins

    // Whether the row exists in the database (a code without one prints with
    // these defaults; saving it adds the row).
    bool stored = false;

    // Font sizes as the grid report prints them: whole points, halves to the
    // even number ("10.5" prints at 10, "11.5" at 12); 9 when not a number.
    static double roundedFontSize(const QString &size);
    // The size as a number (10.5 stays 10.5), as the document printers use it.
    static double fontSize(const QString &size);
};

constexpr int kRowsPerPageMin = 1;
constexpr int kRowsPerPageMax = 32000;
constexpr int kGapMax = 50;
constexpr int kRuleIntervalMax = 32767;

// The row of a report code, or nothing when the account set has none. Values
// outside their ranges are brought into them (rows per page, gap and rule
// interval to their limits, an unknown binding to none). The row of a code
// the installation puts on file is set-up: without it SetUpRowMissing.
std::optional<PageSettings> readPageSettings(Connection &conn, const QString &reportCode);
// The row of a report code, or the defaults (A4 portrait, 宋体 16 and 9) for
// a code without one.
PageSettings loadPageSettings(Connection &conn, const QString &reportCode);

// Stores every value but the code, the report name and the fixed column in
// the row of settings.bbbm, in one transaction; the custom paper size only
// with paper 256. A code without a row gets one (named after the code when it
// has no name), so a save is never reported done with nothing stored.
// Throws DbError.
void savePageSettings(Connection &conn, const PageSettings &settings);

} // namespace ly
