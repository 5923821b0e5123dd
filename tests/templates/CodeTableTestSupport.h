#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/Grid.h"
#include "core/Session.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

// A test account set with a session on it and the operator "T01", who holds
// the rights a test grants; every message goes to the scripted responder.
// Windows are opened as the dispatcher's first show opens them.
class DbCodeTableTest : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        session_.ctx.Str_OperatorCode = QStringLiteral("T01");
        session_.ctx.Str_OperatorName = QStringLiteral("测试员");
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID) VALUES (?, ?, '', '0')"),
                        {QStringLiteral("T01"), QStringLiteral("测试员")});
        ui_ = std::make_unique<ly::ScriptedResponder>();
    }
    void TearDown() override
    {
        ui_.reset();
        DbSessionTest::TearDown();
    }

    // Gives T01 exactly the rights of these function codes.
    void grant(const QStringList &codes) { grantRights(QStringLiteral("T01"), codes); }

    template <class W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        EXPECT_TRUE(w->isLoaded());
        return w;
    }

    ly::ScriptedResponder &ui() { return *ui_; }
    // 增加 (unless a new row is open already), the code and the name typed,
    // 保存; the messages shown are answered OK.
    void addThroughWindow(ly::CodeTableWindow &w, const QString &code, const QString &name, int messages = 1)
    {
        if (w.EditState != ly::CodeTableWindow::New)
            press(w, "zj");
        type(w.LrText[0], code);
        type(w.LrText[1], name);
        ui().answer(ly::ResultOk, messages);
        save(w);
    }
    // The texts of the messages shown since the last call.
    QStringList newMessages()
    {
        const QStringList all = ui_->texts();
        const QStringList out = all.mid(seen_);
        seen_ = int(all.size());
        return out;
    }

public:
    // Steps through a window, also for fixtures of their own.
    static void press(ly::CodeTableWindow &w, const char *key)
    {
        QAction *a = w.toolButton(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }
    static void save(ly::CodeTableWindow &w) { QTest::mouseClick(w.BcCommand, Qt::LeftButton); }
    // Replaces a field's text as the operator types it.
    static void type(ly::EntryField *f, const QString &text)
    {
        f->setFocus();
        f->selectAll();
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else
            keys(f, text);
    }
    // Key presses of the characters of a text (Chinese included), as typed.
    static void keys(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.isLetterOrNumber() && ch.unicode() < 0x80 ? ch.toUpper().unicode() : 0,
                            Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
    static int codeCol(const ly::CodeTableWindow &w) { return w.gridLayout().ColOf(u"001"); }
    static QStringList codes(const ly::CodeTableWindow &w)
    {
        QStringList out;
        const ly::Grid &g = *w.CzxsGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, codeCol(w));
        return out;
    }
    static bool select(ly::CodeTableWindow &w, const QString &code)
    {
        const int row = w.findCodeRow(code);
        if (row < 0)
            return false;
        w.CzxsGrid->setRow(row);
        return true;
    }
    static QString cell(const ly::CodeTableWindow &w, const QString &code, const char *key)
    {
        const int row = w.findCodeRow(code);
        const int col = w.gridLayout().ColOf(QString::fromLatin1(key));
        return row < 0 || col < 0 ? QStringLiteral("<none>") : w.CzxsGrid->TextMatrix(row, col);
    }
    // The index of the panel field that has the window's focus, -1 for none.
    static int focusedField(const ly::CodeTableWindow &w)
    {
        for (int i = 0; i < w.LrText.size(); ++i)
            if (w.LrText.at(i) && w.focusWidget() == w.LrText.at(i))
                return i;
        return -1;
    }
protected:
    // One value of a row, or "<none>" when the row is missing.
    QString valueOf(const QString &sql, const QVariantList &args)
    {
        const QVariant v = conn().scalar(sql, args);
        return v.isValid() ? v.toString() : QStringLiteral("<none>");
    }

    std::unique_ptr<ly::ScriptedResponder> ui_;
    int seen_ = 0;
};
