#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A fresh database made from an SQL fixture under tests/fixtures, dropped
// again when the guard goes. The database is created, and the fixture run,
// through the Firebird client library itself, so the same fixtures work in
// a Windows test process, which cannot run isql.
class TestDatabase {
public:
    // Server: the private server; LegacyServer: the one that takes only the
    // old login; Embedded: a file in a folder of the test's own.
    enum class Engine { Server, Embedded, LegacyServer };

    // folder, when given, is a folder below the server's own to put it in.
    TestDatabase(const QString& fixture, Engine engine = Engine::Server, int dialect = 3,
                 const QString& charset = QStringLiteral("WIN1252"), const QString& folder = QString());
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // What TIBDatabase::DatabaseName takes.
    const QString& location() const { return m_location; }
    // Connection parameters of the owner.
    QStringList params() const;
    // Runs an SQL script as the owner on a connection of its own, each
    // statement committed; fails the test on an error.
    void run(const QString& sql) const;
    // The first column of the first row of a select, as the server casts it
    // to text (a separate connection); "<null>" for NULL, as isql shows it.
    QString scalar(const QString& sql) const;

private:
    Engine m_engine;
    int m_dialect;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_location;
};
