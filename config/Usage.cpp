/*
 * Holds the texts and exit codes that the commands share. A command ends with "return usage(...)"
 * for a malformed command line or "return refuse(...)" for a request it turns down, so message and
 * code stay paired.
 */
#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

#include <QDir>

QString iniPath() { return QDir::toNativeSeparators(ConnectionSettings::iniPath()); }

// The caller picks the stream, so the same text can go to the output or to the errors.
void printUsage(ConsoleText& stream)
{
    // Adjacent literals are joined into one string, so the platform branches inside it may hold
    // nothing but literals, and the last semicolon must stay outside them.
    stream << "uso: gondola-config show\n"
              "     gondola-config set [--location LOCAL] [--user USUÁRIO] [--role FUNÇÃO] [--password-stdin]\n"
              "     gondola-config set --all-users [--location LOCAL] [--user USUÁRIO] [--role FUNÇÃO]\n"
              "     gondola-config check\n"
              "     gondola-config forget\n"
              "     gondola-config --help\n"
              "LOCAL: servidor:caminho, servidor/porta:caminho, inet://servidor:porta/caminho\n"
#ifdef Q_OS_WIN
              "       ou um pipe nomeado, \\\\servidor\\caminho ou wnet://servidor/caminho; sem porta, o servidor\n"
              "       atende na porta 3050\n"
#else
              "       ou o caminho de um arquivo local; sem porta, o servidor atende na porta 3050\n"
#endif
              "--role: a função (role) SQL com que a conexão entra, cujas permissões então valem; --role \"\" tira a função\n"
              "--all-users: grava no arquivo para todos os usuários da máquina (de um administrador); o arquivo\n"
              "       de cada usuário, quando define o mesmo valor, vale no lugar dele\n"
              "--password-stdin: lê a senha da entrada padrão (num terminal, pede-a sem mostrá-la)\n"
              "forget: apaga do cofre de credenciais a senha do local e do usuário configurados\n"
              "A senha fica guardada só para o local e o usuário configurados: um set que muda um deles\n"
              "apaga a senha anterior.\n"
              "Código de saída: 0 feito; 1 recusado ou falhou, e nada foi alterado (o motivo vai na saída de\n"
              "erros); 2 a linha de comando não é uma das formas acima.\n";
}

// The text is a fragment without a full stop, as the line ends right after it.
int usage(const QString& wrong)
{
    err() << "gondola-config: " << wrong << "\n"
          << "As formas de uso estão em: gondola-config --help\n";
    return 2;
}

// Call it only while nothing has been written, because it adds "Nada foi alterado." to the reason.
// The reason must be a whole sentence with its own full stop, since the addition follows on the
// same line.
int refuse(const QString& why)
{
    err() << "gondola-config: " << why << " Nada foi alterado.\n";
    return 1;
}
