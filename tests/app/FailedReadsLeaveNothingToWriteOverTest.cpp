#include "app/FailingStatement.h"
#include "app/StateActionWindows.h"

#include "core/DocumentOpen.h"
#include "db/Connection.h"
#include "templates/DocumentWindow.h"

#include <QAction>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ly;

namespace {

class DbEveryDocumentWindowRead : public InstalledDocumentWindowsTest {};

class DbFailedReadsLeaveNothingToWriteOver : public StateActionWindowTest {
protected:
    void TearDown() override
    {
        stopFailing();
        StateActionWindowTest::TearDown();
    }

    static Connection &station() { return Session::current().DataConnect(); }

    // The `nth` statement of this workstation that qualifies fails (see
    // FailingStatement), counted from now or (`afterCommit`) from the next
    // commit on; with `id` a statement qualifies only when it binds `id` and
    // names the document's id column.
    void failRead(int nth, qint64 id = 0, bool afterCommit = false)
    {
        const QString column = description().idColumn;
        std::function<bool(const TracedStatement &)> qualifies;
        if (id != 0)
            qualifies = [id, column](const TracedStatement &t) {
                return t.values.contains(QVariant(id)) && t.sql.contains(column, Qt::CaseInsensitive);
            };
        failing_.arm(station(), nth, std::move(qualifies), afterCommit);
    }
    void stopFailing() { failing_.stop(); }
    // Whether the failure came, and the trace is off again.
    bool readFailed() { return failing_.fired(); }
    // The statements `action` sends.
    int statementsOf(const std::function<void()> &action)
    {
        int sent = 0;
        station().setStatementTrace([&sent](const TracedStatement &) { ++sent; });
        action();
        station().setStatementTrace({});
        return sent;
    }

    DocumentDescription description()
    {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind()));
        return w ? w->description() : DocumentDescription{};
    }
    bool stored(qint64 id)
    {
        const DocumentDescription d = description();
        return owner().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(d.headerTable, d.idColumn), {id}).isValid();
    }

    DocumentWindow &openOn(qint64 id, OpenMode mode = OpenMode::FromList)
    {
        registry_.release(kind());
        DocumentWindow &w = open(kind(), {mode, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
        EXPECT_EQ(w.billId(), id);
        return w;
    }
    QStringList toldSince(qsizetype told) const { return ui_->texts().mid(told); }
    QString toldLast(qsizetype told) const { return toldSince(told).value(toldSince(told).size() - 1); }

    // The window as it showed document `id` before: its id, version, values
    // and the browse state.
    struct Shown {
        qint64 id;
        long long version;
        QString number, value;
    };
    Shown shown(const DocumentWindow &w) const
    {
        return {w.billId(), w.loadedRowVersion(), w.headerText(w.description().numberField).trimmed(), shownNumber(w)};
    }
    void expectShowing(const DocumentWindow &w, const Shown &before) const
    {
        const Shown now = shown(w);
        EXPECT_EQ(now.id, before.id);
        EXPECT_EQ(now.version, before.version);
        EXPECT_EQ(now.number, before.number);
        EXPECT_EQ(now.value, before.value);
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    }
    static void expectBlank(const DocumentWindow &w)
    {
        EXPECT_EQ(w.billId(), 0);
        EXPECT_EQ(w.loadedRowVersion(), -1);
        EXPECT_EQ(w.headerText(w.description().numberField).trimmed(), QString());
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    }

    // What a committed action's key tells when the read after it fails.
    static QString unreadAfter(const QString &key, bool wasPressed)
    {
        using C = DocumentWindow::Committed;
        C what = C::Audited;
        if (key == u"shqs")
            what = C::Unaudited;
        else if (key == u"gb" || (key == u"close" && !wasPressed))
            what = C::Closed;
        else if (key == u"dk" || key == u"close")
            what = C::Reopened;
        else if (key == u"jh")
            what = C::Activated;
        else if (key == u"jz")
            what = C::Posted;
        else if (key == u"re")
            what = C::Undone;
        return DocumentWindow::committedButUnread(what);
    }

    // After a failed read: another workstation sets `theirs` on document
    // `id` and saves; then this window's 修改, 9 and 保存, where its buttons
    // let them run. The other's save stays, and neither document takes
    // anything of the other.
    void expectOthersSaveStays(DocumentWindow &w, qint64 id, const QString &theirs)
    {
        saveOnAnotherWorkstation(w, id, theirs);
        const qsizetype told = ui_->texts().size();
        const auto press = [&w](const char *key) {
            if (QAction *a = w.button(QString::fromLatin1(key)); a && a->isEnabled())
                w.runToolbarAction(QString::fromLatin1(key));
        };
        press("xg");
        if (w.operStatus() == u"3") {
            if (k().column)
                typeCell(w, 1, QString::fromLatin1(k().column), QStringLiteral("9"));
            else
                type(w, k().field, QStringLiteral("9"), k().next);
            press("bc");
        }
        const std::string said = (w.operStatus() + u' ' + toldSince(told).join(u'|')).toStdString();
        for (const auto &[doc, number] : numbers_) {
            if (!stored(doc))
                continue;
            const std::pair<QString, QString> onFileNow = onFile(doc);
            EXPECT_EQ(onFileNow.first, number) << "document " << doc << ": " << said;
            if (doc == id) {
                EXPECT_EQ(onFileNow.second.toDouble(), theirs.toDouble()) << said;
            }
        }
    }

    // Documents A and B (A first in the list), as this workstation saved them.
    void makeDocuments()
    {
        a_ = savedDocument();
        b_ = savedDocument();
        ASSERT_GT(a_, 0);
        ASSERT_GT(b_, a_);
        for (const qint64 id : {a_, b_})
            numbers_.emplace_back(id, onFile(id).first);
    }

    qint64 a_ = 0, b_ = 0;
    std::vector<std::pair<qint64, QString>> numbers_;
    FailingStatement failing_{isPostgres(), [this] { return openSecond(); }};
};

} // namespace

// Every document window, on documents A and B, each read path meeting a
// read that fails (on PostgreSQL the workstation's session ended, on SQLite
// a table it cannot read), then another workstation's save of A, then 修改
// and 保存 here: the window shows the document it showed, with its id,
// version and values (a move through the list, a state action's read
// again), or no document (opened from its list, 放弃, the neighbour after
// 删除), never an id over another document's values or without its
// version; the other's save stays and nothing of one document is written
// onto the other; an action that went through is told done, its read told
// on its own. A state action the document's state refuses (another
// workstation acted first) shows the document as it is on file, and the
// next save goes through.
TEST_P(DbFailedReadsLeaveNothingToWriteOver, AWindowShowsADocumentWholeOrNoneAndTellsWhatWentThrough)
{
    makeDocuments();
    {
        SCOPED_TRACE("opened from its list");
        registry_.release(kind());
        failRead(1, a_);
        const qsizetype told = ui_->texts().size();
        DocumentWindow &w = open(kind(), fromList(a_));
        EXPECT_TRUE(readFailed());
        EXPECT_NE(toldSince(told), QStringList()) << "the failed read is told";
        expectBlank(w);
        expectOthersSaveStays(w, a_, QStringLiteral("7"));
    }
    if (QAction *next = openOn(a_).button(QStringLiteral("next")); next && next->isVisible()) {
        SCOPED_TRACE("下张");
        DocumentWindow &w = openOn(a_);
        const int read = statementsOf([&] { click(w, QStringLiteral("next")); });
        ASSERT_EQ(w.billId(), b_);
        click(w, QStringLiteral("prev"));
        ASSERT_EQ(w.billId(), a_);
        const Shown before = shown(w);
        // Its last statement: nothing of B was shown before it.
        failRead(read);
        const qsizetype told = ui_->texts().size();
        click(w, QStringLiteral("next"));
        EXPECT_TRUE(readFailed());
        EXPECT_NE(toldSince(told), QStringList());
        expectShowing(w, before);
        expectOthersSaveStays(w, a_, QStringLiteral("8"));
    }
    {
        SCOPED_TRACE("放弃");
        DocumentWindow &w = openOn(a_);
        click(w, QStringLiteral("xg"));
        ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
        if (k().column)
            typeCell(w, 1, QString::fromLatin1(k().column), QStringLiteral("6"));
        else
            type(w, k().field, QStringLiteral("6"), k().next);
        failRead(1);
        click(w, QStringLiteral("fq"));
        EXPECT_TRUE(readFailed());
        expectBlank(w);
        expectOthersSaveStays(w, a_, QStringLiteral("5"));
    }
    if (!k().keys.isEmpty()) {
        SCOPED_TRACE("the read after a state action");
        DocumentWindow &w = openOn(a_);
        runKeys(w, k().keys.size() - 1);
        const Shown before = shown(w);
        const QString key = k().keys.last();
        const QString unread = unreadAfter(key, w.buttonPressed(key));
        failRead(1, a_, true);
        const qsizetype told = ui_->texts().size();
        click(w, key);
        EXPECT_TRUE(readFailed());
        EXPECT_EQ(toldLast(told), unread) << toldSince(told).join(u'|').toStdString();
        EXPECT_FALSE(toldSince(told).join(u'|').contains(QStringLiteral("出错"))) << "the action went through";
        expectShowing(w, before);
        expectOthersSaveStays(w, a_, QStringLiteral("4"));
    }
    if (k().keys.size() >= 2) {
        SCOPED_TRACE("a state action another workstation ran first");
        DocumentWindow &w = openOn(a_);
        for (const QString &key : k().keys.mid(0, 2)) {
            onAnotherWorkstation(w, a_, [&](DocumentWindow &theirs) { click(theirs, key); });
            const bool wasPressed = w.buttonPressed(key);
            const qsizetype told = ui_->texts().size();
            click(w, key);
            EXPECT_NE(toldSince(told), QStringList()) << key.toStdString() << ": the refusal says why";
            EXPECT_TRUE(showsDoneBy(w, key, wasPressed)) << key.toStdString() << ": shows what is on file";
            EXPECT_GE(w.loadedRowVersion(), 0);
        }
        // The rest of the keys undo what the other workstation did: the
        // document saves from what the window shows.
        for (const QString &key : k().keys.mid(2)) {
            const bool wasPressed = w.buttonPressed(key);
            click(w, key);
            EXPECT_TRUE(showsDoneBy(w, key, wasPressed)) << key.toStdString();
        }
        const QString saved = edit(w, QStringLiteral("3"));
        EXPECT_TRUE(saved.startsWith(QStringLiteral("1 单据存盘完毕"))) << saved.toStdString();
    }
    {
        SCOPED_TRACE("the neighbour after 删除");
        DocumentWindow &w = openOn(b_);
        failRead(1, a_, true);
        const qsizetype told = ui_->texts().size();
        click(w, QStringLiteral("sc"));
        EXPECT_TRUE(readFailed());
        EXPECT_FALSE(stored(b_));
        EXPECT_EQ(toldLast(told), DocumentWindow::committedButUnread(DocumentWindow::Committed::Deleted))
            << toldSince(told).join(u'|').toStdString();
        expectBlank(w);
        expectOthersSaveStays(w, a_, QStringLiteral("2"));
    }
    if (kind() == u"Xs_C_ConsignBill") {
        SCOPED_TRACE("回执");
        click(openOn(a_), QStringLiteral("shsh"));
        DocumentWindow &r = openOn(a_, OpenMode::Process);
        const Shown before = shown(r);
        failRead(1);
        click(r, QStringLiteral("Disp"));
        EXPECT_TRUE(readFailed());
        expectShowing(r, before);
        // Another workstation's receipt lands meanwhile (the delivery is
        // then not unaudited again, so this comes last): this one starts
        // from it and saves over nothing it did not show.
        const auto receipt = [this](DocumentWindow &w, const QString &received) {
            click(w, QStringLiteral("Disp"));
            EXPECT_EQ(w.operStatus(), QStringLiteral("3")) << "the receipt starts once the delivery is read";
            typeCell(w, 1, QStringLiteral("007"), received);
            const qsizetype told = ui_->texts().size();
            click(w, QStringLiteral("bc"));
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << toldSince(told).join(u'|').toStdString();
        };
        onAnotherWorkstation(
            r, a_, [&](DocumentWindow &theirs) { receipt(theirs, QStringLiteral("1.5")); }, OpenMode::Process);
        click(r, QStringLiteral("Disp"));
        EXPECT_EQ(r.operStatus(), QStringLiteral("3"));
        EXPECT_EQ(cell(r, 1, QStringLiteral("007")).toDouble(), 1.5) << "the receipt shows the other's first";
        click(r, QStringLiteral("fq"));
        receipt(r, QStringLiteral("1"));
        EXPECT_EQ(owner()
                      .scalar(QStringLiteral("SELECT Recquantity FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                             "AND ConsignBillSubID = 1"),
                              {a_})
                      .toDouble(),
                  1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DbFailedReadsLeaveNothingToWriteOver, ::testing::ValuesIn(documentWindowCases()),
                         stateActionCaseName);

// Every installed document window is in the table above, but the
// settlement bill, which settlement alone writes and no operator edits.
TEST_F(DbEveryDocumentWindowRead, IsInTheTableOfFailedReads)
{
    QStringList tabled;
    for (const StateActionCase &k : documentWindowCases())
        tabled << QString::fromLatin1(k.kind);
    for (const QString &kind : registry_.registeredKinds()) {
        if (dynamic_cast<DocumentWindow *>(registry_.instance(kind))) {
            EXPECT_TRUE(tabled.contains(kind) || kind == u"Balance_KF_Bill") << kind.toStdString();
        }
        registry_.release(kind);
    }
}

