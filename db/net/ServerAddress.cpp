/*
 * Splits a database location into host, port and path, and words what the operator reads when the
 * location cannot work. serverAddressOf is the parser that the form check, the host replacement
 * and the plain-path test start from, so a change in what it accepts changes them too. Whatever it
 * does not take for a TCP server comes back with remote false, be it a file, a named pipe or
 * another scheme; isPlainLocalPath and isNamedPipeLocation tell those apart. The work is on text
 * alone: no connection is made and no file is looked for.
 */
#include "db/net/ServerAddress.h"

#include "base/DatabaseError.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>

namespace {

constexpr quint16 kFirebirdPort = 3050;
const QString kDefaultPort = QString::number(kFirebirdPort);

ServerAddress remote(QString host, QString port, QString path)
{
    ServerAddress address;
    address.remote = !host.isEmpty();
    address.host = std::move(host);
    address.port = port.isEmpty() ? kDefaultPort : std::move(port);
    address.path = std::move(path);
    return address;
}

// "inet://host:port/path" and its inet4/inet6 forms.
ServerAddress fromUrl(const QString& rest)
{
    const QString authority = rest.section(QLatin1Char('/'), 0, 0);
    // The slash that ends the authority is dropped: "srv/loja" gives the path "loja", and an
    // absolute path takes a second slash, as in "srv//dados/LOJA.FDB".
    const QString path = rest.section(QLatin1Char('/'), 1);
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        // For "[::1]:3051" close is 4, so the port starts at 6 and the host is the 3 characters
        // between the brackets.
        const QString port = authority.mid(close + 1).startsWith(QLatin1Char(':')) ? authority.mid(close + 2) : QString();
        return remote(authority.mid(1, close - 1), port, path);
    }
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return remote(authority, {}, path);
    return remote(authority.left(colon), authority.mid(colon + 1), path);
}

bool driveLettersExist()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace

quint16 ServerAddress::portNumber() const
{
    // Text that does not convert to 16 bits, such as "gds_db" or "70000", gives 3050;
    // locationFormProblem is where the second is refused.
    bool numeric = false;
    const quint16 number = port.toUShort(&numeric);
    return numeric ? number : kFirebirdPort;
}

ServerAddress serverAddressOf(const QString& location)
{
    const QString trimmed = location.trimmed();
    for (const char* scheme : {"inet://", "inet4://", "inet6://"}) {
        if (trimmed.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return fromUrl(trimmed.mid(qsizetype(strlen(scheme))));
    }
    if (trimmed.contains(QLatin1String("://")) || trimmed.startsWith(QLatin1String("\\\\")))
        return {};

    QString host;
    QString afterHost;
    // Brackets are looked at before any colon, since an IPv6 address has colons of its own and
    // would be cut at the first.
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        host = trimmed.mid(1, close - 1);
        afterHost = trimmed.mid(close + 1);
    } else {
        // The first colon ends the server part, as the path may hold more: "srv:C:\dados\LOJA.FDB"
        // has the host "srv" and keeps its drive letter in the path.
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        // No colon, or a leading one: a local file. A single letter before
        // the colon is a drive on Windows; the Linux client takes it for a
        // host, as it takes any other name ("s:/dados/LOJA.FDB").
        if (colon <= 0 || (colon == 1 && driveLettersExist()))
            return {};
        // A colon further along a file's path names no host: "/dados/a:b.fdb" stays local.
        const QString prefix = trimmed.left(colon);
        if (prefix.startsWith(QLatin1Char('/')) || prefix.contains(QLatin1Char('\\')))
            return {};
        const qsizetype slash = prefix.indexOf(QLatin1Char('/'));
        host = slash < 0 ? prefix : prefix.left(slash);
        afterHost = trimmed.mid(host.size());
    }
    // afterHost is "/port:path" or ":path".
    if (afterHost.startsWith(QLatin1Char('/'))) {
        // For "srv/3051:/dados/LOJA.FDB" afterHost is "/3051:/dados/LOJA.FDB" and colon is 5, so
        // the port is the 4 characters from 1. Only a bracketed host can get here without a colon
        // ("[::1]/3051"), because the other branch has already found one.
        const qsizetype colon = afterHost.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return {};
        return remote(host, afterHost.mid(1, colon - 1), afterHost.mid(colon + 1));
    }
    if (!afterHost.startsWith(QLatin1Char(':')))
        return {};
    return remote(host, {}, afterHost.mid(1));
}

QString locationFormProblem(const QString& location)
{
    const ServerAddress address = serverAddressOf(location);
    const QString shown = location.trimmed();
    if (!address.remote) {
        // "127.0.0.1/3062": a server and its port, the database forgotten.
        static const QRegularExpression serverAndPort(QStringLiteral("^[^/\\\\:]+/[0-9]+/?$"));
        if (serverAndPort.match(shown).hasMatch())
            return QStringLiteral("O local \"%1\" não nomeia o banco de dados: depois do servidor e da porta vem \":\" "
                                  "e o caminho ou o apelido do banco no servidor, por exemplo %2:/dados/LOJA.FDB.")
                .arg(shown, shown.endsWith(QLatin1Char('/')) ? shown.chopped(1) : shown);
        // A file for the embedded engine, found from whatever folder the
        // program starts in: it must be named from the root.
        if (isPlainLocalPath(shown) && !QDir::isAbsolutePath(shown))
            return QStringLiteral("O local \"%1\" não é um caminho completo: um banco num servidor leva o nome do "
                                  "servidor antes, por exemplo servidor:/dados/LOJA.FDB, e um arquivo local, o caminho "
                                  "desde a raiz, por exemplo /dados/LOJA.FDB.")
                .arg(shown);
        return {};
    }
    bool numeric = false;
    // The conversion accepts a leading plus sign, so "+3051" is turned down separately below. An
    // omitted port arrives here as "3050" and passes.
    const uint port = address.port.toUInt(&numeric);
    // Firebird's own service name stands for 3050; any other name the
    // client would look up in a services file the store does not keep.
    if (address.port.compare(QLatin1String("gds_db"), Qt::CaseInsensitive) != 0
        && (!numeric || port == 0 || port > 65535 || address.port.startsWith(QLatin1Char('+'))))
        return QStringLiteral("O local \"%1\" tem a porta \"%2\", que não é um número de porta (de 1 a 65535), por "
                              "exemplo servidor/3051:/dados/LOJA.FDB.")
            .arg(shown, address.port);
    if (address.path.trimmed().isEmpty())
        return QStringLiteral("O local \"%1\" não nomeia o banco de dados: depois do servidor vem o caminho ou o apelido "
                              "do banco no servidor, por exemplo %2:/dados/LOJA.FDB.")
            .arg(shown, address.host);
    return {};
}

QString locationWithHost(const QString& location, const QString& host)
{
    const ServerAddress address = serverAddressOf(location);
    // reachServer passes an empty host when an address could not be written as text; the location
    // then keeps its name, for the client to look up.
    if (!address.remote || host.isEmpty())
        return location;
    QString trimmed = location.trimmed();
    qsizetype start = 0;
    const qsizetype scheme = trimmed.indexOf(QLatin1String("://"));
    if (scheme >= 0 && trimmed.startsWith(QLatin1String("inet"), Qt::CaseInsensitive))
        start = scheme + 3;
    // With brackets already there, start moves inside them and they are kept, so an IPv6
    // replacement must not bring a second pair.
    const bool bracketed = trimmed.mid(start).startsWith(QLatin1Char('['));
    if (bracketed)
        ++start;
    // The host must stand exactly where the replacement goes, or other text would be overwritten.
    // For "srv/3051:/dados/LOJA.FDB" and "::1", start is 0, 3 characters go and the result is
    // "[::1]/3051:/dados/LOJA.FDB".
    if (trimmed.mid(start, address.host.size()) != address.host)
        return location;
    const bool v6 = host.contains(QLatin1Char(':'));
    const QString replacement = v6 && !bracketed ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return trimmed.replace(start, address.host.size(), replacement);
}

bool isPlainLocalPath(const QString& location)
{
    const QString trimmed = location.trimmed();
    // Not being remote is not enough: serverAddressOf says the same of pipes and of schemes other
    // than inet, hence the two further checks.
    return !serverAddressOf(trimmed).remote && !trimmed.contains(QLatin1String("://"))
           && !trimmed.startsWith(QLatin1String("\\\\"));
}

bool isNamedPipeLocation(const QString& location)
{
    const QString trimmed = location.trimmed();
    return trimmed.startsWith(QLatin1String("\\\\")) || trimmed.startsWith(QLatin1String("wnet://"), Qt::CaseInsensitive);
}

bool clientOpensPlainPaths()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

DatabaseError plainPathNeedsTheEngine(const QString& location, const DatabaseError& clientError)
{
    const QString shown = location.trimmed();
    // Both texts go in with one arg call, so a percent sign in the path is not taken for a place
    // marker when the client's message is inserted.
    return DatabaseError(QStringLiteral("O local do banco de dados \"%1\" é um arquivo deste computador, que o "
                                        "cliente Firebird só abre com o motor embutido, e o motor não foi encontrado: "
                                        "instale o pacote firebird3.0-server-core (sudo apt-get install "
                                        "firebird3.0-server-core) ou informe o local por um servidor, por exemplo "
                                        "localhost:%1. %2")
                             .arg(shown, clientError.message()),
                         clientError.code(), clientError.sqlState());
}

DatabaseError plainPathNeedsAServer(const QString& location)
{
    return DatabaseError(QStringLiteral("O local do banco de dados \"%1\" é um arquivo, sem servidor. O cliente "
                                        "Firebird do Windows não abre arquivos diretamente: informe o local pelo "
                                        "servidor, por exemplo localhost:C:\\dados\\LOJA.FDB.")
                             .arg(location.trimmed()));
}
