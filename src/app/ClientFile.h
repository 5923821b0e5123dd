#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ly {

// What the client file "澜岳erp.txt" tells the login window: the server to
// connect to and the account set chosen last.
struct ClientFileContents {
    std::optional<QString> server;       // the value after "Sqlserver=", as written
    std::optional<QString> accountEntry; // the value after "Account=" (number "-" name)
};

// The client file. It lives beside the program; where the program's folder
// cannot be written (an installation owned by another user) it lives in the
// user's configuration folder instead, and a copy beside the program is still
// read until the operator's first login has written his own.
//
// Reading takes the first five lines only; a line naming the server or the
// account set may carry its key in any letter case and anywhere in the line,
// and the value after the key keeps its case. Files written by this program
// are UTF-8; files written by the old program are in the Chinese code page
// (GBK), which is taken when the bytes are not valid UTF-8.
class ClientFile {
public:
    static QString fileName(); // "澜岳erp.txt"

    // Folders default to the program's folder and ~/.config/lanyue.
    ClientFile();
    ClientFile(const QString &programFolder, const QString &configFolder);

    // The file the next write goes to.
    QString writePath() const;
    // The file read now: the one written last, else the one beside the program.
    QString readPath() const;

    // Missing or unreadable file: nothing known.
    ClientFileContents read() const;
    // Replaces the file with the two lines "Sqlserver=<server>" and
    // "Account=<entry>" (both trimmed). Returns false when it could not be written.
    bool write(const QString &server, const QString &accountEntry) const;

    static QString decode(const QByteArray &bytes);
    static ClientFileContents parse(const QString &text);

private:
    QString programFile() const;
    QString configFile() const;

    QString programFolder_;
    QString configFolder_;
};

// The part of a list entry ("002-Trading Co") before its first "-", blanks
// removed; nothing when the entry has no "-".
std::optional<QString> entryNumber(const QString &entry);

// The list entry an account entry of the client file selects: the last entry
// whose number (before the first "-") equals the account entry's number
// without regard to case; -1 when none does or the account entry has no "-".
int accountIndexFor(const QStringList &entries, const QString &accountEntry);

} // namespace ly
