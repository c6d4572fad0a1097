#pragma once
// The throwaway PostgreSQL cluster the suites share (tools/pg-cluster.sh,
// started by CTest before them): a fresh database for each test, dropped
// again when it goes.

#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <optional>

// The cluster's address, its database "postgres"; none when no cluster runs
// (the server's programs are not installed), and the server suites skip.
inline std::optional<ServerAddress> testCluster() {
    const QString folder = qEnvironmentVariable("ORDOVAN_PG_CLUSTER");
    if (folder.isEmpty() || !QFile::exists(folder + QStringLiteral("/ready")))
        return std::nullopt;
    ServerAddress a;
    a.host = folder;
    a.port = 5432;
    a.database = QStringLiteral("postgres");
    a.user = QStringLiteral("ordovan");
    return a;
}

// An empty database of its own on the test cluster.
class ServerDatabase {
public:
    explicit ServerDatabase(const ServerAddress& cluster) : address_(cluster) {
        static int serial = 0;
        address_.database =
            QStringLiteral("kniha_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        Database admin;
        admin.openServer(cluster);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address_.database));
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(address_.database));
    }
    ~ServerDatabase() {
        try {
            Database admin;
            admin.openServer(cluster());
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(address_.database));
        } catch (const DbError&) {
            // A cluster already stopped takes its databases with it.
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const ServerAddress& address() const { return address_; }

private:
    ServerAddress cluster() const {
        ServerAddress a = address_;
        a.database = QStringLiteral("postgres");
        return a;
    }
    ServerAddress address_;
};

// Opens the database with both book tables made, as the program makes them.
inline void makeServerBook(Database& db, const ServerAddress& address) {
    db.openServer(address);
    for (const QString& t : {QStringLiteral("FDosle"), QStringLiteral("FOdeslane")})
        if (!db.bookTableExists(t))
            db.createBookTable(t);
}

// The password that passwordRole() asks for.
inline const QString kRolePassword = QStringLiteral("Tajne-42");

// The database as a login role "heslo" that must give kRolePassword. The
// role belongs to the cluster: made once, its password set each time.
inline ServerAddress passwordRole(const ServerAddress& database) {
    Database admin;
    admin.openServer(database);
    admin.exec(QStringLiteral(
        "DO $$ BEGIN CREATE ROLE heslo LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    admin.exec(QStringLiteral("ALTER ROLE heslo PASSWORD '%1'").arg(kRolePassword));
    admin.exec(QStringLiteral("GRANT ALL ON SCHEMA public TO heslo"));
    ServerAddress a = database;
    a.user = QStringLiteral("heslo");
    return a;
}
