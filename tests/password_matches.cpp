// password_matches KEY EXPECTED_UTF8_HEX: whether the credential store holds
// exactly that password under KEY (exit 0), another one or none (exit 1).
// For the end-to-end tests, which type a password at a console and must
// know what arrived; it never prints the password.
#include "base/DatabaseError.h"
#include "db/settings/PasswordStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: password_matches KEY EXPECTED_UTF8_HEX\n", stderr);
        return 2;
    }
    try {
        const std::optional<QString> stored = PasswordStore::read(args.at(1));
        const QString expected = QString::fromUtf8(QByteArray::fromHex(args.at(2).toLatin1()));
        if (!stored) {
            std::fputs("no password stored\n", stderr);
            return 1;
        }
        if (*stored != expected) {
            std::fprintf(stderr, "another password is stored (%d characters, %d expected)\n", int(stored->size()),
                         int(expected.size()));
            return 1;
        }
        return 0;
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
