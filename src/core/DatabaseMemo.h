#pragma once
#include "db/Connection.h"

#include <QChar>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <optional>

namespace ly {

// Values a service read from an account set, kept between its actions, per
// database and name, for every connection of the program (any thread). Never
// trusted as they stand: the service asks with the value it remembers in the
// very statement that relies on it, and reads it again when the database
// holds another (another workstation may have changed it).
template <class T>
class DatabaseMemo {
public:
    std::optional<T> find(const Connection &conn, const QString &name) const
    {
        QMutexLocker lock(&mutex_);
        const auto it = values_.constFind(keyOf(conn, name));
        if (it == values_.constEnd())
            return std::nullopt;
        return *it;
    }
    // Keeps a value, or forgets it (nullopt).
    void keep(const Connection &conn, const QString &name, const std::optional<T> &value)
    {
        QMutexLocker lock(&mutex_);
        if (value)
            values_.insert(keyOf(conn, name), *value);
        else
            values_.remove(keyOf(conn, name));
    }

private:
    static QString keyOf(const Connection &conn, const QString &name)
    {
        const ConnectionParams &p = conn.params();
        return QStringList{QString::number(int(p.engine)), p.server, p.database, name}.join(QChar(0x1f));
    }

    mutable QMutex mutex_;
    QHash<QString, T> values_;
};

} // namespace ly
