// read_password_twice: reads the password under a key twice, each read
// bounded by 2 s, the second once a line comes on standard input; prints
// how each ended. For the test of a credential store whose first answer
// never came, which must not hold the next read back.
#include "base/DatabaseError.h"
#include "db/settings/PasswordStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int read = 1; read <= 2; ++read) {
        char line[16];
        if (read == 2 && !std::fgets(line, sizeof line, stdin))
            return 2;
        try {
            PasswordStore::read(QStringLiteral("ETIQUETAS@servidor:/dados/LOJA.FDB"), 2000);
            std::printf("read %d: answered\n", read);
        } catch (const DatabaseError& error) {
            std::printf("read %d: %s\n", read, error.what());
        }
        std::fflush(stdout);
    }
    return 0;
}
