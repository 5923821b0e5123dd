#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QString>

// A stored password hash for rows a test puts in place, made with few rounds
// by Qt's own PBKDF2: the count is part of the value, so the program verifies
// it like any hash it wrote itself (and a test that logs in with it also
// checks that both derivations agree).
inline QString fixtureHash(const QString &text, int iterations = 1000,
                           const QByteArray &salt = QByteArrayLiteral("fixture-salt-16b"))
{
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, text.toUtf8(), salt, iterations, 32);
    return QStringLiteral("pbkdf2$sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}
