#pragma once

#include <QString>
#include <exception>
#include <string>

// Every failure of the database layer: client library missing, network,
// login, SQL, constraint, trigger, conversion (a failed Firebird call's
// comes from FbStatus::check). The message is what the
// operator reads; the code and SQLSTATE are for the program to decide on.
class DatabaseError : public std::exception {
public:
    explicit DatabaseError(QString message, long code = 0, QString sqlState = {});

    const QString& message() const noexcept { return m_message; }
    long code() const noexcept { return m_code; }
    const QString& sqlState() const noexcept { return m_sqlState; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    long m_code;
    QString m_sqlState;
    std::string m_utf8;
};

// A failure this program found itself, before anything went to the server:
// a value that does not convert, a character the connection's character
// set lacks, a statement or a connection not ready for the call. It has no
// code (a failure the server or the client library reports always has).
class RefusedBeforeSending : public DatabaseError {
public:
    explicit RefusedBeforeSending(QString message, QString sqlState = {})
        : DatabaseError(std::move(message), 0, std::move(sqlState))
    {
    }
};

// SQLSTATE of a value that cannot be converted to what the column needs.
inline constexpr const char* kConversionSqlState = "22018";
