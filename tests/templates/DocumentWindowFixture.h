#pragma once
#include "templates/DocumentWindow.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QDate>
#include <memory>

// A small document type on the sales order tables: design "T901" with header
// fields 0 number, 1 date (calendar, date check, required), 2 a price, 3 a
// sell type (lookup, existence check on leaving), 4 a remark (tab index 25),
// 18 maker, 19 auditor, 20 closer; and an entry grid of five columns: "001"
// code (required, with a lookup), "002" name (read-only), "005" quantity
// (not zero, totalled), "009" amount (totalled, blank when zero), "013" remark.
// The grid holds 7 visible rows, so its minimum is 10 rows.
class TestBill final : public ly::DocumentWindow {
public:
    TestBill();

    int saves = 0;
    bool saveAccepts = true;
    int nextId = 100;

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    ly::CellCheck checkGridCell(int row, int col) override;
};

// Orders 11, 12 and 13 (two lines each, 13 audited) dated the business date
// 2024-04-15, order 20 dated the day before; operator 001 may do everything,
// operator 002 may not edit.
class DbDocumentWindow : public DbSessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A test bill opened (shown and loaded) in a mode.
    TestBill &open(ly::OpenMode mode, qint64 id = 0, const ly::QueryCondition &condition = {});
    void addOrder(qint64 id, const QDate &date, const QString &checker = {}, int lines = 2);
    // The keys of the enabled toolbar buttons, sorted.
    QStringList enabledButtons(const ly::DocumentWindow &w) const;
    int lineRows(qint64 orderId);
    void keyToWindow(ly::DocumentWindow &w, int key);

    std::unique_ptr<ly::ScriptedResponder> ui;
    std::unique_ptr<TestBill> bill_;
};
