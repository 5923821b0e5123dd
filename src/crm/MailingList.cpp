/*
 * Builds a text of contact addresses, writes a text to a GBK file, and opens mail links.
 * FaSongYouJian checks the address, then goes through mailtoUrl to openMailLink, which uses the
 * shared opener if one is installed and the desktop otherwise.
 */
#include "crm/MailingList.h"

#include "core/OperatorRange.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/SafeFile.h"

#include <QDesktopServices>
#include <QFile>
#include <QTextCodec>

namespace ly {

namespace {

MailLinkOpener &installedOpener()
{
    // Constructed on the first call and empty until something is installed, which openMailLink
    // reads as "use the desktop".
    static MailLinkOpener opener;
    return opener;
}

} // namespace

QString collectMailAddresses(Connection &conn, const QString &operatorCode)
{
    // The contacts of his customers, the stopped ones too.
    const QueryCondition own = operatorCustomers(operatorCode, ReadPurpose::See);
    // The condition's SQL replaces %1 as text, while its values stay bound through own.args.
    RecordSet rs = conn.query(QStringLiteral("SELECT l.E_mail FROM Gy_linkman l WHERE l.mokuai = 1 "
                                             "AND l.linkmanCode IN (%1) ORDER BY l.linkmanCode, l.ID")
                                  .arg(own.sql),
                              own.args);
    QString out;
    for (; !rs.eof(); rs.moveNext()) {
        const QString address = rs.trimmed(u"E_mail");
        // Values "a", blank and "b" give "a;b;", with the separator after the last one too.
        if (!address.isEmpty())
            out += address + QLatin1Char(';');
    }
    return out;
}

bool saveMailList(const QString &path, const QString &text, QString *error)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (!gbk) {
        if (error)
            *error = QStringLiteral("GBK");
        return false;
    }
    // With this flag the codec counts characters it cannot encode in invalidChars. The check comes
    // before the file is opened, so a refused text leaves an existing file as it was.
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString line = text + QStringLiteral("\r\n");
    const QByteArray bytes = gbk->fromUnicode(line.constData(), int(line.size()), &state);
    if (state.invalidChars > 0) {
        if (error)
            *error = QStringLiteral("文本中有GBK无法保存的字符");
        return false;
    }
    return writeOpenFileReplacing(
        path,
        [&](QFile &file, QString &why) {
            // A short write and the -1 of an error both differ from the size, so either one fails
            // the save.
            if (file.write(bytes) != bytes.size()) {
                why = file.errorString();
                return false;
            }
            return true;
        },
        error);
}

QUrl mailtoUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // setPath takes decoded text, so a "?" in the address is escaped and does not start a query.
    url.setPath(address.trimmed());
    return url;
}

void installMailLinkOpener(MailLinkOpener opener)
{
    installedOpener() = std::move(opener);
}

bool openMailLink(const QUrl &link)
{
    const MailLinkOpener &opener = installedOpener();
    // Calling an empty std::function would throw, hence the test first.
    return opener ? opener(link) : QDesktopServices::openUrl(link);
}

} // namespace ly

#include "core/MessageSeam.h"

namespace ly {

bool FaSongYouJian(const QString &address)
{
    if (address.trimmed().isEmpty()) {
        ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("没有E_Mail"), MsgOk, IconStop);
        return false;
    }
    if (openMailLink(mailtoUrl(address)))
        return true;
    ShowMsgTitled(QStringLiteral("系统提示"), QStringLiteral("请先安装MicroSoft   OutLook邮件系统！"), MsgOk,
                  IconInformation);
    return false;
}

} // namespace ly
