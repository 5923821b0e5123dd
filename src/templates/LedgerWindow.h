#pragma once
// The paged ledger window: one template for the warehouse ledgers. A ledger
// is a LedgerDefinition (core/LedgerPage.h: its keys and the page of a key)
// plus a LedgerWindowDesign (captions, codes, the heading of a batch); the
// window pages through the keys with 首张/上张/下张/末张, shows a page in
// the grid laid out from its grid code (working columns 0 and 1: the line's
// period and document id; keyed columns "001" date ... "008" storage area),
// opens a line's document read-only, makes its summary column of the
// fields chosen in KF_FrmDigest (a choice of this window alone), and prints
// the page shown or every page in a row (连打), which 取消打印 stops.
//
// Its condition dialog is a LedgerQueryDialog (below): OK hands the window
// a LedgerConditions value, which the window keeps for the refresh after a
// drill-down.
//
// One run is one result: the keys and the page of every key are read within
// one read-only snapshot of their own (db/SnapshotRead.h), the first page at
// once and the others from the event loop, each with the summary fields
// chosen; a choice of 摘要 that needs a field the run did not read runs the
// ledger again. The paging, 摘要 and the printing show the pages as the run
// read them; a new query shows what others saved since. A page that fails to
// read leaves nothing of the run on screen.
#include "core/DocumentOpen.h"
#include "core/LedgerPage.h"
#include "print/GridReport.h"
#include "templates/ResultReading.h"
#include "templates/SummaryReportWindow.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;

namespace ly {

class DY_Dyymsz;
class Grid;

struct LedgerWindowDesign {
    QString name{};       // window kind and object name (KF_FrmStockAcc)
    QString caption{};    // window caption (帐簿分析_库存台帐)
    QString title{};      // Lab_Title and the printed title (库存台帐)
    QString reportCode{}; // page setup
    QString gridCode{};   // grid layout
    QString queryKind{};  // the condition dialog's window kind
    QString digestKind = QStringLiteral("KF_FrmDigest");
    int helpContext = 0;
    bool batchHeading = false; // Label6 "批号:" and the batch in the printed heading
};

// A print of one page: what the report printer gets besides the grid.
struct LedgerPrintJob {
    QString title{};
    QVector<ReportLine> heading{};
    bool preview = false;
    bool atOnce = false; // continuous printing: straight to the printer
};

class LedgerQueryDialog;

class LedgerWindow : public QWidget, public SetUpWindow {
    Q_OBJECT
public:
    LedgerWindow(LedgerWindowDesign design, std::unique_ptr<LedgerDefinition> definition, QWidget *parent = nullptr);
    ~LedgerWindow() override;

    const LedgerWindowDesign &design() const { return design_; }
    const LedgerDefinition &definition() const { return *definition_; }

    // --- controls (the design's names) ----------------------------------------
    QToolBar *SzToolbar = nullptr;
    QToolBar *GsToolbar = nullptr;
    QFrame *Pic_Title = nullptr;
    QLabel *Lab_Title = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr; // Label6 only with a batch heading
    Grid *CxbbGrid = nullptr;
    QPushButton *Cmd_CancelPrint = nullptr;
    QTimer *Timer1 = nullptr;
    QAction *action(const QString &key) const;

    // --- state -------------------------------------------------------------------
    const std::optional<LedgerConditions> &conditions() const { return conditions_; }
    const QVector<LedgerKey> &keys() const { return keys_; }
    const SummaryPager &pager() const { return pager_; }
    const LedgerPage &page() const { return page_; }
    // The summary fields of this window, one per slot (empty: not chosen).
    const QStringList &summarySlots() const { return slots_; }
    void setSummarySlots(const QStringList &picks);
    bool printing() const { return printing_; }
    // Pages printed by the last continuous printing.
    qint64 pagesPrinted() const { return pagesPrinted_; }

    // --- members -------------------------------------------------------------------
    // Form_Load: page setup, grid layout, read as the window's set-up once;
    // false, the window left blank, when it could not be read whole.
    bool loadWindow();
    bool setUpWhole() const override { return setUp_.whole(); }
    void runQuery(const LedgerConditions &c); // the key set, then the first page
    // Whether the last run's pages are still being read.
    bool readingResult() const;
    // Reads the rest of the last run now.
    void waitForResult();
    void runFromDialog();                      // Timer1: the dialog's conditions, under the wait window
    void ShowFirstMaterial();
    void ShowPrevMaterial();
    void ShowNextMaterial();
    void ShowLastMaterial();
    void OpenLineDocument(); // 单据 and a double click: the current grid row's document
    void ChooseSummaryFields(); // 摘要
    void PrintLedgerPage(bool preview);
    void PrintAllLedgerPages(); // 连打
    void CancelPrinting();      // 取消打印
    void ShowQueryDialog();
    void runAction(const QString &key);

    // The grid row of a page row (for tests and the drill-down).
    int gridRowOf(int pageRow) const;
    QString cell(int gridRow, const QString &key) const;

    // Seams: how a document is opened read-only (its bill code and id; true
    // when the window changed something), and how a page is printed.
    std::function<bool(const QString &billCode, qint64 billId)> openDocument;
    std::function<void(LedgerWindow &, const LedgerPrintJob &)> printPage;
    // Between pages of continuous printing (default: processing waiting events).
    std::function<void()> betweenPages;

    QVector<ReportLine> headingLines(bool continuous) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    bool readPage(SnapshotRead &read, const LedgerConditions &c, const QStringList &fields);
    QStringList chosenFields() const;
    void dropRun();
    // An empty page: no headings, no rows.
    void clearPage();
    void showPage();
    void showCurrent();
    void clearHeadings();
    void setKeyStates();
    int keyCol(const QString &key) const;
    LedgerQueryDialog *queryDialog();
    void defaultPrint(const LedgerPrintJob &job);

    LedgerWindowDesign design_;
    std::unique_ptr<LedgerDefinition> definition_;
    GridLayout layout_;
    QPointer<DY_Dyymsz> pageSetup_;
    QPointer<LedgerQueryDialog> dialog_;
    std::optional<LedgerConditions> conditions_;
    QVector<LedgerKey> keys_;
    SummaryPager pager_;
    QVector<std::optional<LedgerPageData>> pages_; // by key, as the run read them
    QStringList readFields_;                        // the summary fields the run read
    ResultReading *reading_ = nullptr;
    LedgerPage page_;
    QStringList slots_;
    QVector<int> pageRowOfGrid_;
    WindowSetUp setUp_{this};
    bool dialogUnloaded_ = false;
    bool printing_ = false;
    bool printCancel_ = false;
    qint64 pagesPrinted_ = 0;
};

// The condition dialog of a ledger: the period range, then fields 0
// warehouse (the operator's), 1 storage area, 2 material class, 3 material
// code (its name shown in Label2) and, for the batch ledger, 4 batch
// number. OK refuses a range that runs backwards ("日期范围应由小到大!")
// and a typed warehouse, area or class the field check left without a code.
struct LedgerQueryDesign {
    QString name{};
    QString caption{};
    QString fieldGroup{};
    bool batch = false;
    bool focusOnOk = false;
};

class LedgerQueryDialog : public SummaryQueryDialog {
    Q_OBJECT
public:
    enum Field { Warehouse = 0, Area = 1, MaterialClass = 2, Material = 3, Batch = 4 };
    explicit LedgerQueryDialog(LedgerQueryDesign design, QWidget *parent = nullptr);
    LedgerConditions ledgerConditions();

    QLabel *Label2 = nullptr;

protected:
    bool checkRanges() override;
    void clearConditions() override;
    void applyPresets() override;

private:
    LedgerQueryDesign ledger_;
};

// "摘要": the seven document fields a ledger's summary may be made of,
// ticked in vsDigest; OK (Accepted) gives the ticked fields in list order,
// one per slot; Cancel changes nothing.
// One instance serves every ledger; its ticks stay until it is unloaded.
class KF_FrmDigest : public QDialog {
    Q_OBJECT
public:
    explicit KF_FrmDigest(QWidget *parent = nullptr);
    Grid *vsDigest = nullptr;
    // What the ticks put in the slots: the field of each ticked row, "" for the others.
    QStringList choice() const;
    void setTicked(int row, bool ticked); // row 1 .. 7
    bool ticked(int row) const;
};

} // namespace ly
