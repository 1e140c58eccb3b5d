/*
 * Runs the check command: it connects with the stored settings, gathers problems from the schema,
 * deployment and catalogue checks, then tries a rolled-back addition if there are none. Findings
 * are collected first and printed after the connection is closed, problems before warnings and
 * trial lines. The catalogue reading comes last on the connection because it may leave it
 * unusable, so the timings that need it are taken earlier. The exit code is 1 when nothing is
 * configured, the connection fails or a problem was found, and 0 otherwise, even if the trial
 * could not be made.
 */
#include "config/Commands.h"

#include "config/CatalogueCheck.h"
#include "config/ConsoleText.h"
#include "config/DeploymentCheck.h"
#include "config/SchemaCheck.h"
#include "config/TrialAddition.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBTransaction.h"
#include "base/DatabaseError.h"
#include "db/net/ServerAddress.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ClerkMessage.h"

#include <QLocale>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// At a terminal, how far the long reading is (on the error stream, one line
// rewritten in place); never into a pipe or a file, where only the
// findings go.
bool progressShown()
{
#ifdef Q_OS_WIN
    // The error stream is tested, not the output, since that is where the progress goes:
    // redirecting the findings to a file still leaves the progress visible.
    return _isatty(_fileno(stderr));
#else
    return isatty(STDERR_FILENO);
#endif
}

CatalogueProgress catalogueProgress()
{
    // An empty function tells checkCatalogue to skip the progress call.
    if (!progressShown())
        return {};
    return [](int read, double seconds) {
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        // The carriage return goes first, so each text overwrites the one before. Both numbers can
        // only grow, so a new text is not shorter and leaves no remains of the old one.
        err() << "\rLendo os produtos com código de barras: " << portuguese.toString(read) << " lidos, "
              << portuguese.toString(seconds, 'f', 0) << " s ";
    };
}

QString configurationLine(const ConnectionSettings& settings)
{
    // An empty value prints its "none" wording without a source, such as "função nenhuma"; a set
    // one is followed by its origin in parentheses. The literals hold accents and are decoded as
    // UTF-8.
    const auto part = [](const char* name, const QString& value, const QString& from, const char* none) {
        return value.isEmpty() ? QStringLiteral("%1 %2").arg(QString::fromUtf8(name), QString::fromUtf8(none))
                               : QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8(name), value, sourceOf(from));
    };
    return QStringLiteral("Configuração: ") + part("local", settings.location, settings.locationFrom, "não configurado")
           + QStringLiteral("; ") + part("usuário", settings.user, settings.userFrom, "não configurado")
           + QStringLiteral("; ") + part("função", settings.role, settings.roleFrom, "nenhuma");
}

// Goes back to the start of the line and erases to its end, so the findings do not begin after
// leftover progress text. It makes the same terminal test as catalogueProgress, which keeps the
// escape sequence out of a redirected stream.
void endProgress()
{
    if (progressShown())
        err() << "\r\x1b[K";
}

} // namespace

// Connects as the window does and checks what Gôndola reads and writes.
int checkCommand()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    TIBDatabase database;
    TIBTransaction transaction;
    database.setDefaultTransaction(&transaction);
    // Read committed with rec_version reads the latest committed version of a row instead of
    // stopping at another transaction's uncommitted change, so the checks can run while the shop
    // is working.
    transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
    // Stops here only when both are empty. With just one of them set, the configuration line below
    // is still printed and requireComplete deals with the gap.
    if (settings.location.isEmpty() && settings.user.isEmpty()) {
        err() << "Nada configurado ainda: não há local do banco de dados nem usuário. Configure-os com: "
                 "gondola-config set --location SERVIDOR:CAMINHO --user USUÁRIO --password-stdin\n";
        return 1;
    }
    // Where each value came from, first: what a support desk reading this
    // must change, even when the connect below fails.
    out() << configurationLine(settings) << '\n';
    QStringList problems;
    // Starts as true so that a failure before connectionParams has looked for the password is not
    // explained as a missing password.
    bool passwordStored = true;
    try {
        // Inside the try, so incomplete settings are reported through the same path as a refused
        // connection.
        settings.requireComplete();
        database.setDatabaseName(settings.location);
        if (isNamedPipeLocation(settings.location))
            out() << "Aviso: o local é um pipe nomeado do Windows, sem conexão TCP que o Gôndola possa limitar: um "
                     "servidor que não responde deixa a janela esperando sem limite de tempo. Prefira o local por "
                     "TCP (servidor:caminho).\n";
        database.Params = settings.connectionParams(&passwordStored);
        if (!passwordStored)
            out() << "Aviso: " << settings.noPasswordStored() << '\n';
        database.Open();
        // Called on success and on failure alike, as soon as Open no longer needs the password.
        database.wipePassword();
    } catch (const DatabaseError& refused) {
        database.wipePassword();
        const DatabaseError error = settings.explainConnectFailure(refused, passwordStored);
        err() << "Não foi possível conectar a " << settings.location << ": "
              << clerkMessage(error).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        return 1;
    }
    out() << "Servidor: Firebird " << serverVersion(database, transaction) << '\n';
    // A role the user was not granted is dropped by the server without a
    // word: then it is the role's GRANT that the rights lack.
    const bool roleRefused = !settings.role.isEmpty()
                             && currentRole(database, transaction).compare(settings.role, Qt::CaseInsensitive) != 0;
    // The role's name is passed on only when the server dropped it; otherwise the schema check
    // gets an empty string.
    problems = checkRetailSchema(database, transaction, roleRefused ? settings.role : QString());
    // Put at the front because the missing rights listed after it may all follow from this one
    // GRANT.
    if (roleRefused)
        problems.prepend(QStringLiteral("O usuário %1 não recebeu a função %2, e as permissões dela não valem: "
                                        "conceda-a com GRANT %2 TO %1.")
                             .arg(settings.user, settings.role));
    const DeploymentReport deployment = checkDeployment(database, transaction);
    problems += deployment.errors;
    // Measured now, while the connection is known to work, and printed near the end.
    const double roundTrip = roundTripMs(database, transaction);
    const std::optional<int> linger = lingerSeconds(database, transaction);
    // Last on this connection: a reading the server's bound cut ends it.
    problems += checkCatalogue(database, transaction, deployment.textCodes, catalogueProgress()).errors;
    // Must come before the first finding is printed, or that finding would share the line with the
    // progress text.
    endProgress();
    database.Close();
    // With the tables and columns there, the window's own addition, rolled back.
    QStringList trialLines;
    bool trialAdded = false;
    // Any problem so far skips the trial: an addition to a schema already found lacking would add
    // nothing new.
    if (problems.isEmpty()) {
        const TrialOutcome trial = tryTheAddition();
        // A refusal is a problem and leads to exit code 1. A trial that could not be made is just
        // a warning: trialAdded stays false, and the command ends with 0 but without "Tudo certo".
        if (trial.result == TrialOutcome::Result::Refused)
            problems << trial.text;
        else if (trial.result == TrialOutcome::Result::NotTried)
            trialLines << QStringLiteral("Aviso: a inclusão de teste não foi feita: ") + trial.text;
        else {
            trialAdded = true;
            if (!trial.warning.isEmpty())
                trialLines << trial.warning;
            trialLines << QStringLiteral("Inclusão de teste: o produto %1 foi incluído em GONDOLAS e a inclusão foi "
                                         "desfeita; nada ficou gravado, exceto o valor de um gerador que um gatilho "
                                         "tenha usado.")
                              .arg(trial.text);
        }
    }
    for (const QString& problem : problems)
        out() << problem << '\n';
    for (const QString& warning : deployment.warnings)
        out() << warning << '\n';
    for (const QString& line : trialLines)
        out() << line << '\n';
    // So that a slow link shows before the clerks meet it.
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    QString lookup;
    // lookupMs makes its own connection, this one being closed. A failure replaces the time in the
    // line and does not change the exit code.
    try {
        lookup = portuguese.toString(lookupMs(), 'f', 0) + QStringLiteral(" ms.");
    } catch (const DatabaseError&) {
        lookup = QStringLiteral("não medida: a consulta falha (veja acima).");
    }
    out() << "Tempo: uma ida e volta ao servidor, " << portuguese.toString(roundTrip, 'f', 1)
          << " ms; uma consulta como a janela a faz (conectar, consultar, desconectar), " << lookup << '\n';
    // Three cases: a positive LINGER is shown with its seconds, 0 brings the advice to set it, and
    // no value at all prints nothing.
    if (linger && *linger > 0)
        out() << "Tempo: o servidor mantém o banco aberto " << QString::number(*linger)
              << " s depois da última conexão (LINGER): uma consulta ou inclusão feita nesse intervalo não espera "
                 "que ele o abra de novo.\n";
    else if (linger)
        out() << "Tempo: o banco não tem LINGER: quando nenhum outro programa da loja o mantém aberto, o servidor o "
                 "fecha depois de cada consulta e de cada inclusão e o abre de novo na seguinte, o que pode somar "
                 "cerca de 1 s a ela. ALTER DATABASE SET LINGER TO 60; (pelo dono do banco) o mantém aberto 60 s.\n";
    // Tested after the timings, so a run that found problems still shows them.
    if (!problems.isEmpty())
        return 1;
    if (!trialAdded) {
        out() << settings.location << " tem as tabelas, as colunas e as permissões de que o Gôndola precisa, mas a "
                                      "inclusão não pôde ser testada (veja o aviso acima).\n";
        return 0;
    }
    out() << "Tudo certo: " << settings.location << " tem as tabelas, as colunas e as permissões de que o Gôndola precisa.\n";
    return 0;
}
