#include "app/InstalledDocumentEntry.h"
#include "core/FieldChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace ly;

namespace {

// A document window filled from a source named in one of its header fields,
// and the fields the fill takes from the source that the document keeps.
struct FillCase {
    const char *kind;
    const char *source; // made and audited in its own window
    int sourceField;
    int next; // a field still open after the fill, where typing moves on to
    QVector<int> kept;
    const char *sourceColumn; // the document header's column naming the source
    // Run on source B ('?' its id): another partner than A's.
    QStringList otherPartner;
    QStringList ready = {}; // run on both sources ('?' its id)
    // Whether emptying the source field of a new document opens the kept
    // fields again (the sales issue keeps its customer closed).
    bool reopens = true;
};

void PrintTo(const FillCase &k, std::ostream *os) { *os << k.kind << " from " << k.source; }

const QString kOtherSupplier =
    QStringLiteral("UPDATE Cg_OrderFormMain SET SupplierCode = 'SX2' WHERE OrderFormMainID = ?");
const QString kOtherNoticeSupplier =
    QStringLiteral("UPDATE Cg_PurReciptMain SET SupplierCode = 'SX2' WHERE PurReciptMainID = ?");

const QVector<FillCase> &fillCases()
{
    static const QVector<FillCase> cases{
        {"KF_FrmSellOut", "Xs_C_ConsignBill", 0, 4, {3}, "ConsignBillID",
         {QStringLiteral("UPDATE Xs_ConsignBillMain SET CusCode = 'CX2' WHERE ConsignBillMainID = ?")}, {}, false},
        {"KF_FrmStockIn", "Cg_GoodsInput", 0, 5, {3, 4}, "ReceiptID", {kOtherNoticeSupplier}},
        {"KF_FrmStartStockIn", "Cg_GoodsInput", 0, 5, {3, 4}, "ReceiptID", {kOtherNoticeSupplier}},
        {"KF_FrmMateOut", "KF_FrmIssueApply", 0, 5, {1, 3}, "IssueID",
         {QStringLiteral("UPDATE Kf_IssueMain SET DeptCode = 'DX2', Whcode = '001' WHERE IssueMainId = ?")},
         {QStringLiteral("UPDATE Kf_IssueMain SET DeptCode = 'DX1' WHERE IssueMainId = ?")}},
        {"Cg_GoodsInput", "Cg_orderinput", 3, 5, {4}, "OrderFormMainID", {kOtherSupplier}},
        // A return notice takes back what arrived of the order: more than any
        // return here takes.
        {"Cg_GoodsOutput", "Cg_orderinput", 4, 9, {5}, "OrderFormMainID", {kOtherSupplier},
         {QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = 1000 WHERE OrderFormMainID = ?")}},
        {"Cg_GoodsOutput", "Cg_GoodsInput", 2, 9, {5}, "ReturnRource", {kOtherNoticeSupplier}},
        {"Cg_InvoiceBill", "Cg_orderinput", 4, 15, {5}, "OrderFormMainID", {kOtherSupplier}},
        // An order keeps no field of its plan closed.
        {"Cg_orderinput", "Cg_planinput", 2, 3, {}, "PurPlanMainID", {},
         {QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '张经理' WHERE PurPlanMainID = ?")}},
    };
    return cases;
}

std::string fillCaseName(const ::testing::TestParamInfo<FillCase> &info)
{
    return std::string(info.param.kind) + "From" + info.param.source;
}

class DbFillsNameTheirSourceWhole : public InstalledDocumentEntryTest, public ::testing::WithParamInterface<FillCase> {
protected:
    void SetUp() override
    {
        InstalledDocumentEntryTest::SetUp();
        // The other partners source B is given.
        const auto coded = [this](const char *table, const char *codeColumn, const char *nameColumn, const char *code,
                                  const char *name) {
            owner().insertRow(QString::fromLatin1(table), {{QString::fromLatin1(codeColumn), QString::fromLatin1(code)},
                                                           {QString::fromLatin1(nameColumn), QString::fromUtf8(name)}});
        };
        coded("Gy_Supplier", "SupplierCode", "SupplierName", "SX2", "另一供应商");
        coded("Gy_Customer", "CusCode", "CusName", "CX2", "另一客户");
        coded("Gy_Department", "DeptCode", "DeptName", "DX1", "领料一部");
        coded("Gy_Department", "DeptCode", "DeptName", "DX2", "领料二部");
    }
    void TearDown() override
    {
        stopFailing();
        InstalledDocumentEntryTest::TearDown();
    }

    const FillCase &k() const { return GetParam(); }
    QString kind() const { return QString::fromLatin1(k().kind); }
    static Connection &station() { return Session::current().DataConnect(); }

    // An audited source of the case's kind, ready; `other`: with another partner.
    std::pair<QString, qint64> source(bool other)
    {
        const std::pair<QString, qint64> s = auditedDocument(QString::fromLatin1(k().source));
        for (const QString &sql : k().ready)
            owner().execute(sql, {s.second});
        if (other)
            for (const QString &sql : k().otherPartner)
                owner().execute(sql, {s.second});
        return s;
    }
    // The source's number typed into its field, which is then left.
    void fill(DocumentWindow &w, const QString &number) { type(w, k().sourceField, number, k().next); }

    // What the window shows: each header field's text, code and whether it
    // is open, and each line's cells with its source line.
    static QStringList shown(const DocumentWindow &w)
    {
        QStringList s;
        for (int i = 0; i < w.fieldCount(); ++i)
            if (const EntryField *f = w.LrText(i))
                s << QStringLiteral("%1:%2|%3|%4").arg(i).arg(f->text(), f->tag()).arg(f->isEnabled());
        for (int n = 1; n <= w.entry->lineCount(); ++n) {
            const int row = w.entry->rowOfLine(n);
            QStringList cells;
            for (int c = 0; c < w.WglrGrid->Cols(); ++c)
                cells << w.WglrGrid->TextMatrix(row, c);
            s << cells.join(u'|') + u'#' + w.WglrGrid->RowData(row).toString();
        }
        return s;
    }

    // The statements `action` sends on this workstation.
    static QStringList statementsOf(const std::function<void()> &action)
    {
        QStringList sent;
        station().setStatementTrace([&sent](const TracedStatement &t) { sent << t.sql; });
        action();
        station().setStatementTrace({});
        return sent;
    }

    // The `nth` statement from now fails as the workstation meets a failing
    // read: on PostgreSQL its session is ended by the server just before the
    // statement runs (the next statement opens it again), on SQLite the
    // statement is refused as the engine refuses a table it cannot read.
    void failStatement(int nth)
    {
        stopFailing();
        Connection &c = station();
        const long long pid = isPostgres() ? c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() : 0;
        if (isPostgres() && !ender_)
            ender_ = openSecond();
        fired_ = false;
        left_ = nth;
        c.setStatementTrace([this, pid](const TracedStatement &) {
            if (fired_ || --left_ > 0)
                return;
            fired_ = true;
            if (pid != 0)
                endServerSession(*ender_, pid);
            else
                throw DbError(DbError::Other, QStringLiteral("no such table"));
        });
    }
    void stopFailing()
    {
        if (Session::hasCurrent())
            station().setStatementTrace({});
    }
    bool failed()
    {
        stopFailing();
        return fired_;
    }

    long long documentsNaming(const DocumentWindow &w, qint64 source)
    {
        return owner()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                        .arg(w.description().headerTable, QString::fromLatin1(k().sourceColumn)),
                    {source})
            .toLongLong();
    }
    QVariant sourceOf(const DocumentWindow &w, qint64 id)
    {
        return owner().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                  .arg(QString::fromLatin1(k().sourceColumn), w.description().headerTable,
                                       w.description().idColumn),
                              {id});
    }
    void expectKeptClosed(const DocumentWindow &w, const char *when)
    {
        for (int i : k().kept) {
            const EntryField *f = w.LrText(i);
            ASSERT_NE(f, nullptr) << i;
            EXPECT_FALSE(f->isEnabled()) << when << ": field " << i;
            EXPECT_FALSE(f->tag().trimmed().isEmpty()) << when << ": field " << i;
        }
    }

    std::unique_ptr<Connection> ender_;
    bool fired_ = false;
    int left_ = 0;
};

} // namespace

// A window filled from source A, then source B named in its place while
// each statement of B's fill in turn fails (the source, its names, the
// number preview, the lines' names): the window shows A as before, its
// number, id, partner and lines, never B's number over A's lines. 保存 then
// stores the document of A: nothing names B.
TEST_P(DbFillsNameTheirSourceWhole, AFillWhoseReadFailsLeavesTheWindowAsItWasAndTheSaveNamesNothingOfIt)
{
    const std::pair<QString, qint64> a = source(false), b = source(true);
    DocumentWindow &w = open(kind(), {});
    enterWarehouses(w);
    fill(w, a.first);
    ASSERT_GT(w.entry->lineCount(), 0) << ui_->texts().join(u'|').toStdString();
    // The statements B's fill sends after the field's own check; then A again.
    const QStringList sent = statementsOf([&] { fill(w, b.first); });
    ASSERT_EQ(leadingDecimal(w.headerTag(k().sourceField)).toInt64(), b.second) << ui_->texts().join(u'|').toStdString();
    ASSERT_GT(sent.size(), 1);
    fill(w, a.first);
    enterNewDocument(w);
    const QStringList before = shown(w);
    ASSERT_EQ(leadingDecimal(w.headerTag(k().sourceField)).toInt64(), a.second);

    for (int n = 2; n <= sent.size(); ++n) {
        SCOPED_TRACE(sent.at(n - 1).toStdString());
        failStatement(n);
        const qsizetype told = ui_->texts().size();
        fill(w, b.first);
        ASSERT_TRUE(failed());
        EXPECT_NE(ui_->texts().mid(told), QStringList()) << "the failure is told";
        EXPECT_EQ(shown(w), before);
    }

    const qsizetype told = ui_->texts().size();
    w.runToolbarAction(QStringLiteral("bc"));
    const QStringList saved = ui_->texts().mid(told);
    ASSERT_TRUE(!saved.isEmpty() && saved.last().startsWith(QStringLiteral("单据存盘完毕"))) << saved.join(u'|').toStdString();
    EXPECT_EQ(documentsNaming(w, b.second), 0);
    EXPECT_EQ(sourceOf(w, w.billId()).toLongLong(), a.second);
}

// The fields a fill takes from the source and the document keeps (its
// customer or supplier; the warehouse and department of a requisition)
// are closed once the source fills them, stay closed through the first
// save and in 修改 of the stored document; a new document whose source
// field is emptied takes them from the operator again.
TEST_P(DbFillsNameTheirSourceWhole, TheFieldsTheDocumentKeepsOfItsSourceStayClosedWhileItIsNamed)
{
    const std::pair<QString, qint64> a = source(false), another = source(false);
    DocumentWindow &w = open(kind(), {});
    enterWarehouses(w);
    fill(w, a.first);
    ASSERT_GT(w.entry->lineCount(), 0) << ui_->texts().join(u'|').toStdString();
    expectKeptClosed(w, "filled");
    enterNewDocument(w);
    const qsizetype told = ui_->texts().size();
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    expectKeptClosed(w, "edited");
    w.runToolbarAction(QStringLiteral("fq"));

    if (!k().reopens)
        return;
    w.runToolbarAction(QStringLiteral("xz"));
    enterWarehouses(w);
    fill(w, another.first);
    expectKeptClosed(w, "filled again");
    EntryField *named = w.LrText(k().sourceField);
    named->setFocus();
    named->selectAll();
    QTest::keyClick(named, Qt::Key_Delete);
    w.LrText(k().next)->setFocus(Qt::MouseFocusReason);
    for (int i : k().kept)
        EXPECT_TRUE(w.LrText(i)->isEnabled()) << "emptied: field " << i;
}

INSTANTIATE_TEST_SUITE_P(Windows, DbFillsNameTheirSourceWhole, ::testing::ValuesIn(fillCases()), fillCaseName);
