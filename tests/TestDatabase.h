#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A fresh database made from an SQL fixture under tests/fixtures, dropped
// again when the guard goes. The fixture's text is run by isql after a
// CREATE DATABASE of the chosen dialect and character set.
class TestDatabase {
public:
    enum class Engine { Server, Embedded };

    TestDatabase(const QString& fixture, Engine engine = Engine::Server, int dialect = 3,
                 const QString& charset = QStringLiteral("WIN1252"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // What TIBDatabase::DatabaseName takes.
    const QString& location() const { return m_location; }
    // Connection parameters of the owner.
    QStringList params() const;
    // Runs SQL through isql as the owner; fails the test on an error.
    void run(const QString& sql) const;
    // One value of a one-column query, through isql (a separate connection).
    QString scalar(const QString& sql) const;

private:
    QString isql(const QString& script, bool connect) const;

    Engine m_engine;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_location;
};
