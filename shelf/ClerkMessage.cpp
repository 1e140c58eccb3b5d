/*
 * Picks by error code what the clerk reads of a database failure. A code it knows sets a
 * Portuguese sentence and leaves the switch, and the shared return at the end adds the server's
 * own text; other errors return their message unchanged from inside the switch. runGuarded puts
 * the result both in the log line and in the failure box.
 */
#include "shelf/ClerkMessage.h"

#include "base/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"

#include <QString>

QString clerkMessage(const DatabaseError& error)
{
    // Each path that breaks out of the switch has filled this, so the last return never begins
    // with a bare space.
    QString said;
    switch (error.code()) {
    case isc_network_error:
        // The client's own refusal; the waits' own messages, with the same
        // code, say what happened in Portuguese already.
        if (!error.message().startsWith(QLatin1String("Unable to complete network request")))
            return error.message();
        said = QStringLiteral("O servidor do banco de dados não atendeu: o serviço do Firebird pode estar parado. "
                              "Avise o responsável pelo servidor e tente de novo depois.");
        break;
    case isc_shutdown:
    case isc_shutinprog:
        said = QStringLiteral("O banco de dados da loja está fechado para manutenção. Tente de novo quando ele "
                              "for reaberto.");
        break;
    // The transaction's lock_timeout ends a wait for another station's row with an error, instead
    // of leaving the window frozen.
    case isc_lock_conflict:
    case isc_deadlock:
    case isc_update_conflict:
        said = QStringLiteral("Outra estação está gravando o mesmo dado agora. Tente de novo em alguns segundos.");
        break;
    case isc_no_priv:
        said = QStringLiteral("O usuário do Gôndola não tem permissão para isto no banco de dados da loja. Avise o "
                              "responsável pelo banco: gondola-config check diz qual permissão falta.");
        break;
    case isc_read_only_database:
        said = QStringLiteral("O banco de dados da loja está somente para leitura: nada pode ser incluído na lista. "
                              "Avise o responsável pelo banco.");
        break;
    // Two stations can both count zero rows in alreadyListed before either commits; a unique key
    // then refuses the second insert.
    case isc_unique_key_violation:
    case isc_no_dup:
        said = QStringLiteral("O banco recusou a linha porque ela repete uma chave única: outra estação pode estar "
                              "incluindo o mesmo produto. Tente de novo em alguns segundos.");
        break;
    // isc_arith_except also covers numeric overflow and string truncation, so the message text has
    // to be tested as well as the code.
    default:
        // Only a product's text comes back to the window: its description.
        if (error.code() == isc_arith_except && error.message().contains(QLatin1String("Cannot transliterate")))
            said = QStringLiteral("A descrição deste produto tem um caractere que a conexão com o banco (WIN1252) não "
                                  "pode levar: o produto não pode ser mostrado nem ir para a lista até que a descrição "
                                  "seja corrigida no cadastro.");
        else
            return error.message();
    }
    return said + QLatin1Char(' ') + error.message();
}
