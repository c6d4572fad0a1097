#pragma once
// Where a book on a PostgreSQL server lives and who connects to it. The
// password is held for the run only: the settings file never carries it, and
// an empty one leaves it to libpq's own means (the password file, a service
// file, the environment).

#include <QString>

struct ServerAddress {
    QString host; // a host name, an address, or a socket folder (starting with /)
    int port = 5432;
    QString database;
    QString user;
    QString password;

    // The server as a message names it: "host:port/database".
    QString describe() const {
        return QStringLiteral("%1:%2/%3")
            .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
            .arg(port)
            .arg(database);
    }
};
