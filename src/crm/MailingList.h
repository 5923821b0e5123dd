#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace ly {

class Connection;

// The e-mail addresses of the contacts (owner kind 1) of the customers whose
// salesperson is this operator, whatever the customer list shows: each
// non-blank address trimmed and followed by ";", no blanks between, one per
// contact (an address two contacts share comes twice), customer by customer.
QString collectMailAddresses(Connection &conn, const QString &operatorCode);

// Writes the list as a text file in the workstation's Chinese code page
// (GBK), the text followed by one line end (CR LF), replacing a file of that
// name only once the new one is complete. A name without an extension is
// used as it stands. False, with the reason, when the file cannot be written
// or the text holds a character GBK has no code for.
bool saveMailList(const QString &path, const QString &text, QString *error = nullptr);

// A new message to the address in the desktop's mail program, through a
// "mailto:" link: the program hands the link over and drives nothing.
QUrl mailtoUrl(const QString &address);
using MailLinkOpener = std::function<bool(const QUrl &link)>;
// Tests install their own; an empty function restores the desktop's.
void installMailLinkOpener(MailLinkOpener opener);
// Whether a program took the link.
bool openMailLink(const QUrl &link);

} // namespace ly

namespace ly {

// "发送邮件" of the contacts grid with the current contact's address: a blank
// one is told ("没有E_Mail"); otherwise a new message to it is handed to the
// desktop's mail program, and a desktop without one is told. Returns whether
// a program took the message.
bool FaSongYouJian(const QString &address);

} // namespace ly
