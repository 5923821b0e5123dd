/*
 * Seeds salespersons, customers and contacts, then follows the addresses from collectMailAddresses
 * into the text box of Form1 and from there through the save dialog into a GBK file, and hands
 * single addresses to the mail link opener. Dialogs and message boxes are answered by a
 * ScriptedResponder, so an answer has to be set up before the action that needs it. Form1's
 * instance and the link opener live outside the fixture, so TearDown clears both between tests.
 */
#include "support/DbSessionTest.h"

#include "basedata/Contacts.h"
#include "crm/Form1.h"
#include "crm/MailingList.h"
#include "db/Connection.h"
#include "support/ScriptedResponder.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace ly;

// The salesperson S1 with two customers, S2 with one: contacts with and
// without addresses, an address two contacts share, and a supplier contact
// under S1's customer's code, which is no customer contact.
class DbMailingList : public DbSessionTest {
protected:
    // Contacts go in after the persons and customers whose codes they belong to.
    void SetUp() override
    {
        DbSessionTest::SetUp();
        for (const char *p : {"S1", "S2"})
            conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", p}, {"PersonName", QStringLiteral("业务") + p}});
        for (const auto &[code, person] : {std::pair{"K1", "S1"}, std::pair{"K2", "S1"}, std::pair{"K3", "S2"}})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", QStringLiteral("客户") + code},
                                                             {"PersonCode", person}});
        // S1 should yield three addresses: the padded one trimmed, the one with a Chinese
        // character, and the shared one again. The contact whose address is only blanks adds
        // nothing, not even a semicolon.
        const struct {
            OwnerKind kind;
            const char *owner, *name, *mail;
        } contacts[] = {{OwnerKind::Customer, "K1", "张三", " zs@a.cn "}, {OwnerKind::Customer, "K1", "李四", "   "},
                        {OwnerKind::Customer, "K2", "王五", "张@b.cn"},  {OwnerKind::Customer, "K2", "赵六", "zs@a.cn"},
                        {OwnerKind::Supplier, "K1", "孙七", "sq@s.cn"}, {OwnerKind::Customer, "K3", "周八", "zb@c.cn"}};
        for (const auto &c : contacts) {
            ContactFields f;
            f.linkmanName1 = QString::fromUtf8(c.name);
            f.xingbie = QStringLiteral("男");
            f.E_mail = QString::fromUtf8(c.mail);
            ASSERT_EQ(ContactBook::add(conn(), c.kind, QString::fromLatin1(c.owner), f), ContactBook::Outcome::Saved);
        }
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        // The form outlives the test body. Where a test opened none, instance() is null and the
        // delete does nothing.
        delete Form1::instance();
        // The opener one test installs refers to that test's local variables, so it must not stay
        // installed once the test has returned.
        installMailLinkOpener({});
        ui_.reset();
        DbSessionTest::TearDown();
    }
    static QString fromGbk(const QByteArray &bytes) { return QTextCodec::codecForName("GBK")->toUnicode(bytes); }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from one that is there but empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The save dialog answered with this file name.
    void choose(const QString &file)
    {
        ui_->onDialog([file](QDialog &d) {
            // The cast is unchecked: choose() fits only where the next dialog really is a
            // QFileDialog.
            static_cast<QFileDialog &>(d).selectFile(file);
            return int(QDialog::Accepted);
        });
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScriptedResponder> ui_;
};

TEST_F(DbMailingList, TheOwnCustomersContactsAreCollectedOnceAndSavedAsGbk)
{
    const QString s1 = QStringLiteral("zs@a.cn;张@b.cn;zs@a.cn;");
    EXPECT_EQ(collectMailAddresses(conn(), QStringLiteral(" S1")), s1);
    // A salesperson without customers gives an empty text, which is what later keeps the window
    // from opening.
    EXPECT_EQ(collectMailAddresses(conn(), QStringLiteral("S9")), QString());

    // Collected twice while the window stays open: the list is made anew.
    Form1 *form = Form1::DaoChu_Mail(conn(), QStringLiteral("S1"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("E_Mail"));
    form->Text1->appendPlainText(QStringLiteral("edited"));
    // The second call returns the same window, and "edited" is gone from it because the text is
    // replaced, not appended to.
    EXPECT_EQ(Form1::DaoChu_Mail(conn(), QStringLiteral("S1")), form);
    EXPECT_EQ(form->Text1->toPlainText(), s1);

    // Saved as typed (no extension added), GBK, with one line end.
    const QString file = dir_.filePath(QStringLiteral("地址"));
    choose(file);
    form->BaoCun_Mail->trigger();
    EXPECT_TRUE(ui_->texts().isEmpty()) << ui_->texts().join(u'|').toStdString();
    const QByteArray bytes = fileBytes(file);
    EXPECT_EQ(bytes, QTextCodec::codecForName("GBK")->fromUnicode(s1 + QStringLiteral("\r\n")));
    // Decoding back shows that the Chinese character survived. The comparison above encodes both
    // sides alike and would not notice a character lost in the encoding.
    EXPECT_EQ(fromGbk(bytes), s1 + QStringLiteral("\r\n"));

    // An emptied box writes one empty line over the file; Cancel writes nothing.
    form->Text1->clear();
    choose(file);
    form->BaoCun_Mail->trigger();
    EXPECT_EQ(fileBytes(file), QByteArray("\r\n"));
    // The file still holds the bare line end from the save before, so the new text would show if
    // Cancel wrote it.
    ui_->onDialog([](QDialog &) { return int(QDialog::Rejected); });
    form->Text1->setPlainText(QStringLiteral("x@y.cn;"));
    form->BaoCun_Mail->trigger();
    EXPECT_EQ(fileBytes(file), QByteArray("\r\n"));
    EXPECT_TRUE(ui_->texts().isEmpty());
}

TEST_F(DbMailingList, NothingFoundOpensNothingAndAFailedSaveIsTold)
{
    EXPECT_EQ(Form1::DaoChu_Mail(conn(), QStringLiteral("S9")), nullptr);
    EXPECT_EQ(Form1::instance(), nullptr);

    Form1 *form = Form1::DaoChu_Mail(conn(), QStringLiteral("S2"));
    ASSERT_NE(form, nullptr);
    ui_->answer(ResultOk);
    // The parent folder does not exist, so the file cannot be created and the error box takes the
    // answer queued above.
    choose(dir_.filePath(QStringLiteral("no-such-folder/list.txt")));
    form->BaoCun_Mail->trigger();
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("E_Mail导出错误!")});
    // After a failed save the addresses are still in the box for another try.
    EXPECT_EQ(form->Text1->toPlainText(), QStringLiteral("zb@c.cn;"));
    // A character GBK has no code for is refused rather than written as "?".
    QString why;
    // U+1F600 lies outside the Basic Multilingual Plane, beyond what GBK covers. The check below
    // shows that no partial file is left either.
    EXPECT_FALSE(saveMailList(dir_.filePath(QStringLiteral("e.txt")), QString::fromUcs4(U"a\U0001F600@b.cn;"), &why));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("e.txt"))));
}

TEST_F(DbMailingList, AMessageIsHandedToTheDesktopAsAMailtoLink)
{
    QList<QUrl> opened;
    bool takes = true;
    // Both variables are captured by reference, so changing takes later changes the opener's
    // answer without installing it again.
    installMailLinkOpener([&](const QUrl &u) {
        opened << u;
        return takes;
    });
    ui_->answer(ResultOk, 3);
    EXPECT_TRUE(FaSongYouJian(QStringLiteral("zs@a.cn")));
    EXPECT_FALSE(FaSongYouJian(QStringLiteral("  ")));
    takes = false;
    EXPECT_FALSE(FaSongYouJian(QStringLiteral("ww@a.cn")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("mailto:zs@a.cn"));
    EXPECT_EQ(ui_->texts(), (QStringList{QStringLiteral("没有E_Mail"), QStringLiteral("请先安装MicroSoft   OutLook邮件系统！")}));
    EXPECT_EQ(ui_->messages().first().title, QStringLiteral("系统提示"));
}
