/*
 * Follows a list grid from the screen widget to paper: PreparePrintGrid copies what should be
 * printed into a PrintGrid, and PrintGridReport lays that out and sends it to the preview,
 * straight to a printer or through the print dialog. fillSource() builds a grid whose hidden,
 * blank and merged parts exercise the copying rules. RecordingPrinters collects the jobs and
 * ScriptedResponder answers dialogs and messages, so they are set up before PrintGridReport is
 * called.
 */
#include "widgets/Grid.h"
#include "core/OperStatus.h"
#include "print/GridReportPrinter.h"
#include "print/PageSetupWindow.h"
#include "print/PageView.h"
#include "print/PreparePrintGrid.h"
#include "print/PreviewWindow.h"
#include "print/PrintOptionsDialog.h"
#include "PrintTestSupport.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace ly;
using namespace ly::test;

namespace {

// A list grid: two header rows ("物料" over both, "库存" over 数量 and 合格),
// a hidden column, a Boolean column, and rows of which one is hidden and one blank.
void fillSource(Grid &g)
{
    g.setCols(5);
    g.setFixedRows(2);
    g.setRows(7);
    const QStringList h0{QStringLiteral("物料"), QStringLiteral("库存"), QStringLiteral("库存"), QStringLiteral("内部"), QStringLiteral("停用")};
    const QStringList h1{QStringLiteral("物料"), QStringLiteral("数量"), QStringLiteral("合格"), QStringLiteral("内部"), QStringLiteral("停用")};
    for (int c = 0; c < 5; ++c) {
        g.setTextMatrix(0, c, h0[c]);
        g.setTextMatrix(1, c, h1[c]);
        // Each column gets its own width, so a shifted copy is noticed: source column 4 is 1600
        // wide and must arrive as column 3 once the hidden column is left out.
        g.setColWidth(c, 1200 + 100 * c);
    }
    g.setColHidden(3, true);
    g.setColDataType(4, GridDataBoolean);
    g.setColAlignment(1, AlignRightCenter);
    g.setColFormat(1, QStringLiteral("#,##0.00"));
    // One flag for each of rows 2 to 6. Row 3 is hidden and row 5 is overwritten with blanks, so
    // of the filled flags only TRUE, which becomes √, and False, which becomes empty, reach the
    // printed grid.
    const QStringList flags{QStringLiteral("TRUE"), QStringLiteral("-1"), QStringLiteral("False"), QStringLiteral("0"), QString()};
    for (int r = 2; r < 7; ++r) {
        g.setTextMatrix(r, 0, QStringLiteral("M%1").arg(r));
        g.setTextMatrix(r, 1, QString::number(r * 1000));
        g.setTextMatrix(r, 4, flags[r - 2]);
        g.setRowHeight(r, 280 + r);
    }
    g.setRowHidden(3, true);
    // Spaces do not count as text, so this row is left out of the print.
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(5, c, QStringLiteral("  "));
    g.setTextMatrix(6, 0, QString());
    g.setTextMatrix(6, 1, QString());
    g.setTextMatrix(6, 4, QString());
    // Emptiness is judged over hidden columns too, so this text keeps the row in the print
    // although its visible cells are empty.
    g.setTextMatrix(6, 3, QStringLiteral("secret")); // only in the hidden column
}

PageSettings reportSettings()
{
    PageSettings s;
    s.bbbm = QStringLiteral("Gy_material");
    s.bbmc = QStringLiteral("物料档案");
    return s;
}

} // namespace

TEST(PreparePrintGrid, CopiesVisibleColumnsRowsWithTextAndTicks)
{
    Grid g;
    fillSource(g);
    const PrintGrid p = PreparePrintGrid(g);
    EXPECT_EQ(p.fixedRows(), 2);
    ASSERT_EQ(p.cols(), 4);
    ASSERT_EQ(p.rows(), 5); // header rows, rows 2 and 4, and row 6 (text in a hidden column)
    EXPECT_EQ(p.text(0, 3), QStringLiteral("停用"));
    EXPECT_EQ(p.text(1, 1), QStringLiteral("数量"));
    EXPECT_EQ(p.text(2, 0), QStringLiteral("M2"));
    EXPECT_EQ(p.text(2, 3), QStringLiteral("√"));
    EXPECT_EQ(p.text(3, 0), QStringLiteral("M4"));
    EXPECT_EQ(p.text(3, 3), QString());
    EXPECT_EQ(p.text(4, 0), QString());
    EXPECT_EQ(p.column(2).width, 1400);
    EXPECT_EQ(p.column(3).width, 1600);
    EXPECT_EQ(p.column(1).format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(p.column(1).alignment, int(AlignRightCenter));
    EXPECT_EQ(p.rowHeight(3), 284);
    // The four numbers are first row, first column, last row and last column; asking for a later
    // cell of the range still gives the whole range.
    EXPECT_EQ(p.mergedRange(0, 2), (MergedRange{0, 1, 0, 2}));
    EXPECT_EQ(p.mergedRange(1, 0), (MergedRange{0, 0, 1, 0}));
    EXPECT_TRUE(IsGridRowEmpty(g, 5));
    EXPECT_FALSE(IsGridRowEmpty(g, 6));
}

TEST(PrintGridReport, PreviewShowsTheLaidOutReportAndReportsProgress)
{
    RecordingPrinters printers;
    ScriptedResponder ui;
    Grid g;
    fillSource(g);
    PrintGrid grid = PreparePrintGrid(g);
    QStringList statuses;
    // The connection has no context object and writes into a local list, so it must be cut before
    // the test returns, or a later status change would write to a destroyed list.
    QObject::connect(&OperStatus::instance(), &OperStatus::changed, [&](const QString &t) { statuses << t; });
    QString caption, label, pages, panels;
    // The window is read while it is open; the values are copied into outer variables and checked
    // after PrintGridReport returns.
    ui.onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<DY_Tybbyldy &>(d);
        caption = w.windowTitle();
        pages = w.Gjyh->text();
        panels = w.statusPanels[0]->text() + QLatin1Char('|') + w.statusPanels[1]->text() + QLatin1Char('|')
                 + w.statusPanels[2]->text();
        label = w.document().texts(0).join(QLatin1Char(','));
        return QDialog::Rejected;
    });
    DY_Dyymsz settings(reportSettings());
    PrintGridReport(grid, settings, GridReportTexts{QStringLiteral("物料档案"), {{QStringLiteral(" "), 0}}, {}},
                    ReportOutput::Preview);
    // Null for receiver and slot drops every connection to this signal, including ones made
    // elsewhere.
    QObject::disconnect(&OperStatus::instance(), &OperStatus::changed, nullptr, nullptr);
    EXPECT_EQ(ui.dialogs().size(), 1);
    EXPECT_EQ(caption, QStringLiteral("报表预览_物料档案"));
    EXPECT_EQ(pages, QStringLiteral("(共计:1页)"));
    EXPECT_EQ(panels, QStringLiteral("打印机:HP LaserJet|纸张大小:A4 210 x 297 毫米|输出方向:纵向"));
    EXPECT_TRUE(label.contains(QStringLiteral("第1页  ")));
    EXPECT_TRUE(label.contains(QStringLiteral("4,000.00")));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("正在输出打印信息...第1页"), QStringLiteral("就绪")}));
    EXPECT_TRUE(printers.jobs.isEmpty());
}

TEST(PrintGridReport, PrintNowAndThroughTheDialogAndRefusals)
{
    Grid g;
    fillSource(g);
    {
        RecordingPrinters printers;
        PageSettings s = reportSettings();
        s.setup.printer = QStringLiteral("Epson LQ");
        PrintGrid grid = PreparePrintGrid(g);
        PrintGridReport(grid, s, GridReportTexts{QStringLiteral("t"), {}, {}}, ReportOutput::PrintNow);
        ASSERT_EQ(printers.jobs.size(), 1);
        EXPECT_EQ(printers.jobs[0], (RecordingPrinters::Job{QStringLiteral("Epson LQ"), 1, 1, 1, 1}));
    }
    {
        RecordingPrinters printers;
        ScriptedResponder ui;
        ui.onDialog([](QDialog &d) {
            auto &dlg = dynamic_cast<DY_DytsFrm &>(d);
            // The copies have to be set before the click, which closes the dialog. The handler
            // then returns the result the click left, so the button itself must accept the dialog.
            dlg.KbfsVScroll->setValue(2);
            dlg.QdCommand->click();
            return d.result();
        });
        PrintGrid grid = PreparePrintGrid(g);
        PrintGridReport(grid, reportSettings(), GridReportTexts{QStringLiteral("t"), {}, {}}, ReportOutput::PrintDialog);
        ASSERT_EQ(printers.jobs.size(), 1);
        EXPECT_EQ(printers.jobs[0].copies, 2);
    }
    {
        // With an empty printer list the report stops at the message, before a preview window
        // opens.
        RecordingPrinters none(QStringList{});
        ScriptedResponder ui;
        ui.answer(ResultOk);
        PrintGrid grid = PreparePrintGrid(g);
        PrintGridReport(grid, reportSettings(), GridReportTexts{}, ReportOutput::Preview);
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("本机未安装任何打印机!")});
        EXPECT_TRUE(ui.dialogs().isEmpty());
    }
    {
        RecordingPrinters printers;
        ScriptedResponder ui;
        ui.answer(ResultOk);
        PageSettings s = reportSettings();
        s.setup.paper.code = 256;
        // On paper 3000 twips high, the margins of 1000 each and the 870 footer band leave 130,
        // less than one row, so a message appears instead of the preview.
        s.setup.paper.customSize = QSizeF(11906, 3000);
        PrintGrid grid = PreparePrintGrid(g);
        PrintGridReport(grid, s, GridReportTexts{}, ReportOutput::Preview);
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("纸张高度不足以输出一行有效数据行,请重新设置!")});
        // A refusal must also leave the status on its idle text, as a finished report does.
        EXPECT_EQ(OperStatus::instance().text(), QStringLiteral("就绪"));
    }
}
