#pragma once
// The summary report window: one engine for the read-only stock summaries.
// A summary is a SummaryDefinition (core/SummaryReport.h: its key set, its
// columns and rows per section, its closing rows) plus a SummaryReportDesign
// (captions, codes, keys, heading lines); the window pages through the keys
// with 首张/上张/下张/末张, switches the detail and the summary view by column
// key, formats and blanks the quantities, prints and keeps its grid layout.
//
//   class KF_SumInout : public SummaryReportWindow {
//   public:
//       KF_SumInout() : SummaryReportWindow(design(), std::make_unique<InOutBalanceSummary>()) {}
//       static SummaryReportDesign design();
//   };
//
// Its condition dialog is a SummaryQueryDialog (below): OK hands the window
// a SummaryConditions value, which the window keeps; 刷新 reuses it, so the
// dialog's later edits count only after its next OK.
//
// One run is one result: the key set and the section of every key are read
// within one read-only snapshot of their own (db/SnapshotRead.h), the first
// section at once and the others from the event loop, and the paging shows
// the sections as the run read them. 刷新 is what shows what others saved
// since. A section that fails to read leaves nothing of the run on screen.
#include "core/SummaryReport.h"
#include "templates/QueryDialog.h"
#include "templates/ResultReading.h"
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"
#include "print/GridReport.h"

#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QListWidget;
class QTimer;
class QToolBar;

namespace ly {

class Connection;
class DY_Dyymsz;
class Grid;

// What a summary window says about itself.
struct SummaryReportDesign {
    QString name{};        // window kind and object name (KF_SumInout)
    QString caption{};     // window caption
    QString title{};       // Lab_Title and the printed title
    QString reportCode{};  // page setup and grid layout code
    QString queryKind{};   // the condition dialog's window kind
    int helpContext = 0;
    // SzToolbar keys present, in the frame's order: "ymsz" "dy" "yl" "cx" "sx"
    // "Sum" "List" "first" "prev" "next" "last" "bz" "fh".
    QStringList keys{};
    // The title strip's condition labels by name (Label3, Label1, Label2 ...),
    // with their design captions.
    QVector<QPair<QString, QString>> labels{};
    // The quantity decimals: -1 takes the account set's.
    int quantityDecimals = -1;
    // The money decimals of money columns: -1 takes the account set's.
    int amountDecimals = -1;
    // The caption before the range in Label2 ("会计期间: " or "日期范围: ").
    QString rangeCaption = QStringLiteral("会计期间: ");
    // 刷新 reads the dialog's present entries (after its run checks) instead
    // of rerunning the kept conditions.
    bool refreshRunsDialog = false;
};

// The thirteen keys of a paged summary, and the keys of a one-block report.
QStringList allSummaryKeys();
QStringList blockReportKeys(); // "ymsz" "dy" "yl" "cx" "bz" "fh"

class SummaryQueryDialog;

class SummaryReportWindow : public QWidget, public SetUpWindow {
    Q_OBJECT
public:
    SummaryReportWindow(SummaryReportDesign design, std::unique_ptr<SummaryDefinition> definition,
                        QWidget *parent = nullptr);
    ~SummaryReportWindow() override;

    const SummaryReportDesign &design() const { return design_; }
    const SummaryDefinition &definition() const { return *definition_; }
    const GridLayout &gridLayout() const { return layout_; }

    // --- controls (the design's names) ----------------------------------------
    QToolBar *SzToolbar = nullptr;
    QToolBar *GsToolbar = nullptr;
    QFrame *Pic_Title = nullptr;
    QLabel *Lab_Title = nullptr;
    Grid *CxbbGrid = nullptr;
    QTimer *Timer1 = nullptr; // one-shot: the run after the dialog's OK
    QAction *action(const QString &key) const;
    QLabel *label(const QString &name) const; // a condition label by name

    // --- state ---------------------------------------------------------------
    // The conditions of the last run (nothing before the first).
    const std::optional<SummaryConditions> &conditions() const { return conditions_; }
    const SummaryPager &pager() const { return pager_; }
    // The section on screen (empty before a run or after one without keys).
    const SummaryTable &table() const { return table_; }
    // The window is in the summary view while 汇总 is disabled.
    bool summaryView() const;

    // --- members ---------------------------------------------------------------
    // Form_Load: page setup, grid layout, read as the window's set-up once;
    // false, the window left blank, when it could not be read whole.
    bool loadWindow();
    bool setUpWhole() const override { return setUp_.whole(); }
    // A run with new conditions: the key set, then the first key's section.
    void runReport(const SummaryConditions &c);
    // What Timer1 runs after the dialog's OK: the dialog's conditions,
    // kept, under the wait window.
    void runFromDialog();
    // 刷新: the last run again with its conditions; nothing before a run.
    void refreshReport();
    // Whether the last run's sections are still being read.
    bool readingResult() const;
    // Reads the rest of the last run now.
    void waitForResult();
    void ShowFirstSection();
    void ShowPreviousSection();
    void ShowNextSection();
    void ShowLastSection();
    void showSummaryView(); // 汇总
    void showDetailView();  // 明细
    void PrintList(bool preview);
    void ShowQueryDialog();
    void runAction(const QString &key);

protected:
    // The condition labels' texts for the section of `key` (or, with no key,
    // for a run that found none). Default: Label3 "仓库编码: ", Label1
    // "仓库名称: ", Label2 "会计期间: " + the range.
    virtual void setConditionLabels(const SummaryConditions &c, const SummaryKey *key);
    // The print heading lines (default: one empty line).
    virtual QVector<ReportLine> printedHeading() const;
    // The conditions of the dialog's present entries.
    virtual SummaryConditions dialogConditions();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    bool readSection(SnapshotRead &read, const SummaryConditions &c);
    void dropRun();
    void showSection(const SummaryKey &key);
    void showTable();
    void clearRows();
    void applyView();
    SummaryQueryDialog *queryDialog();

    SummaryReportDesign design_;
    std::unique_ptr<SummaryDefinition> definition_;
    GridLayout layout_;
    QPointer<DY_Dyymsz> pageSetup_;
    QPointer<SummaryQueryDialog> dialog_;
    std::optional<SummaryConditions> conditions_;
    SummaryPager pager_;
    SummaryTable table_;
    QVector<std::optional<SummaryTable>> sections_; // by key position, as the run read them
    ResultReading *reading_ = nullptr;
    QVector<QLabel *> labels_;
    WindowSetUp setUp_{this};
    bool dialogUnloaded_ = false;
};

// --- the dialog parts -----------------------------------------------------------------

// The period-range part: Combo_Kjqj1 (the first period: the year's closed
// stock periods and the next one) and Combo_Kjqj2 (the twelve periods of the
// login year, the login period chosen); OK refuses a range that runs
// backwards with kPeriodRangeMessage and the focus on Combo_Kjqj1.
class PeriodRangePart {
public:
    PeriodRangePart(QWidget *parent, QLayout *into);
    QComboBox *Combo_Kjqj1 = nullptr;
    QComboBox *Combo_Kjqj2 = nullptr;
    void fill(Connection &conn, int year, int loginPeriod);
    // false after the message when the range runs backwards.
    bool check();
    // The range as the conditions carry it.
    void readInto(SummaryConditions &c) const;
};

// The warehouse check-list part: Lst_Check lists the warehouses the
// operator may use (his range, core/OperatorReads.h), each ticked, its code kept as the item's
// data (never read from the entry's text).
class WarehouseCheckList {
public:
    WarehouseCheckList(QWidget *parent, QLayout *into);
    QListWidget *Lst_Check = nullptr;
    void fill(Connection &conn, const QString &operatorCode);
    void tickAll(bool ticked);
    QStringList tickedCodes() const;
    // false after kChooseWarehouseMessage when nothing is ticked.
    bool check();
};

// A summary's condition dialog: a QueryDialog whose fields are the report's
// (warehouse, material class, material, ... each keeping its code in the
// tag) with the period-range part and, where the design asks, the warehouse
// check list. OK checks the fields, refuses a typed warehouse, class,
// material, customer, supplier or department the field check left without a
// code, checks the parts and hands the window conditions().
struct SummaryQueryDesign {
    QueryDialogDesign query{};
    bool periodRange = true;
    bool warehouseList = false;
    // Field index → what it fills in the conditions.
    int warehouseField = 0;
    int classField = 1;
    int materialField = 2;
    int classOrTypeField = -1;
    // Fields whose text must come with a code (the others may be typed freely).
    QVector<int> codedFields{0, 1, 2};
};

class SummaryQueryDialog : public QueryDialog {
    Q_OBJECT
public:
    explicit SummaryQueryDialog(SummaryQueryDesign design, QWidget *parent = nullptr);
    ~SummaryQueryDialog() override;

    const SummaryQueryDesign &summaryDesign() const { return summary_; }
    std::unique_ptr<PeriodRangePart> periods;
    std::unique_ptr<WarehouseCheckList> warehouses;

    // The conditions of the present entries.
    virtual SummaryConditions conditions();
    // The checks a run from the present entries needs without OK (刷新):
    // false after the message (no warehouse ticked: kChooseWarehouseMessage).
    virtual bool readyForRun();

protected:
    void applyPresets() override;
    void clearConditions() override;
    // The design's ranges, the coded fields, then the period range and the
    // warehouse list.
    bool checkRanges() override;
    // A coded field typed without its code is refused (false after the message).
    bool checkCodedFields();

private:
    SummaryQueryDesign summary_;
};

} // namespace ly
