#include "config/TrialAddition.h"

#include "db/components/TField.h"
#include "db/components/TIBQuery.h"
#include "db/components/TIBTransaction.h"
#include "base/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ConnectFresh.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

// A product the clerks could scan that is not on the list: its row clashes
// with no other, and passes a foreign key to produtos.
struct Candidate {
    QString code;
    double price = 0;
};

// Two such products, the lowest codes first: a refusal of the first that
// may depend on its row is tried on the second. The query keeps only its
// current row: one query each.
std::vector<Candidate> productsNotListed(ShelfComponents& c)
{
    TIBQuery& q = c.IBQuery1;
    std::vector<Candidate> found;
    for (int skip = 0; skip < 2; ++skip) {
        q.Close();
        q.SQL.Clear();
        // Only a code the list can hold (check names the others); compared
        // with the list's codes only once it is known to be one, so that
        // a code such as A10 is no conversion error.
        q.SQL.Add(QStringLiteral("select first 1 skip %1 b.PRD_CODIGO, b.PRD_VENDA from produtos b where b.PRD_VENDA "
                                 "> 0 and b.PRD_CODIGO similar to '[-+]?[0-9]{1,9}' and exists (select 1 from barras a "
                                 "where a.PRD_CODIGO = b.PRD_CODIGO) and not exists (select 1 from GONDOLAS g where "
                                 "g.GON_PRDCODIGO = case when b.PRD_CODIGO similar to '[-+]?[0-9]{1,9}' then "
                                 "b.PRD_CODIGO end) order by b.PRD_CODIGO")
                      .arg(skip));
        q.Open();
        if (q.RecordCount() == 0)
            break;
        found.push_back({q.FieldByName(QStringLiteral("PRD_CODIGO")).AsString(),
                         q.FieldByName(QStringLiteral("PRD_VENDA")).AsFloat()});
    }
    return found;
}

TrialOutcome refused(const QString& text) { return {TrialOutcome::Result::Refused, text, QString()}; }
TrialOutcome notTried(const QString& text) { return {TrialOutcome::Result::NotTried, text, QString()}; }

QString oneLine(const DatabaseError& error) { return QString(error.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The right the server named, as the GRANT that gives it.
QString grantFor(const QString& message, const QString& user)
{
    static const QRegularExpression named(QStringLiteral("no permission for (\\w+) access to (\\w+) (\\S+)"));
    const QRegularExpressionMatch m = named.match(message);
    if (!m.hasMatch())
        return QStringLiteral("conceda ao usuário %1 a permissão que a mensagem nomeia").arg(user);
    const QString object = m.captured(2) == QLatin1String("TABLE") ? m.captured(3)
                                                                     : m.captured(2) + QLatin1Char(' ') + m.captured(3);
    return QStringLiteral("conceda-a com GRANT %1 ON %2 TO %3").arg(m.captured(1), object, user);
}

// What a failed addition says to whoever deploys: the fix, then the cause.
QString fixFor(const DatabaseError& error, const QString& user)
{
    switch (error.code()) {
    case isc_no_priv:
        return QStringLiteral("falta uma permissão (talvez a um gatilho de GONDOLAS): %1.")
            .arg(grantFor(oneLine(error), user));
    case isc_read_only_database:
        return QStringLiteral("o banco de dados está somente para leitura: torne-o gravável (gfix -mode read_write).");
    case isc_check_constraint:
        return QStringLiteral("uma restrição CHECK de GONDOLAS recusa a linha que o Gôndola grava (GON_TIPO \"%1\", "
                              "DIG_USUARIO \"%2\", DIG_ESTACAO \"%3\"): ajuste a restrição.")
            .arg(QLatin1String(kShelfRowType), QLatin1String(kShelfRowUser), QLatin1String(kShelfRowStation));
    case isc_foreign_key:
        return QStringLiteral("uma chave estrangeira de GONDOLAS recusa a linha: ajuste a chave.");
    case isc_not_valid:
        return QStringLiteral("uma coluna de GONDOLAS recusa o valor gravado: ajuste a coluna ou o seu domínio.");
    case isc_except:
        return QStringLiteral("um gatilho de GONDOLAS levanta uma exceção para a linha do Gôndola.");
    default:
        return QStringLiteral("corrija a causa que o servidor aponta.");
    }
}

// A trigger's exception, a CHECK, a foreign key or a domain may refuse one
// product's row and take another's; a right, a read-only database or a
// generator's USAGE refuse every row alike.
bool mayDependOnTheRow(long code)
{
    return code == isc_except || code == isc_check_constraint || code == isc_foreign_key || code == isc_not_valid;
}

bool heldByAnotherStation(long code) { return code == isc_lock_conflict || code == isc_deadlock; }

void endQuietly(ShelfComponents& c)
{
    c.IBTransaction1.endQuietly();
    c.IBDatabase1.Close();
}

const QString kHeldElsewhere = QStringLiteral("outra estação está incluindo o mesmo produto agora; rode de novo.");

TrialOutcome added(const Candidate& candidate) { return {TrialOutcome::Result::Added, candidate.code, QString()}; }

// The window's addition of candidate on the open connection, rolled back;
// the refusal, if any, and the connection ended.
std::optional<DatabaseError> addAndRollBack(ShelfComponents& c, const Candidate& candidate)
{
    try {
        writeShelfRow(c, candidate.code, candidate.price);
        c.IBTransaction1.Rollback();
        c.IBDatabase1.Close();
        return std::nullopt;
    } catch (const DatabaseError& error) {
        endQuietly(c);
        return error;
    }
}

} // namespace

TrialOutcome tryTheAddition()
{
    ShelfComponents c;
    // Never waits for a row another station holds, and never commits.
    c.IBTransaction1.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    c.IBTransaction1.DefaultAction = TTransactionAction::TARollback;
    QString user;
    std::vector<Candidate> candidates;
    try {
        user = ConnectionSettings::load().user;
        connectFresh(c);
        candidates = productsNotListed(c);
    } catch (const DatabaseError& error) {
        endQuietly(c);
        return refused(QStringLiteral("A inclusão de teste não pôde começar: ") + oneLine(error));
    }
    if (candidates.empty()) {
        endQuietly(c);
        return notTried(
            QStringLiteral("não há produto com código de barras e preço fora da lista para a inclusão de teste."));
    }
    const Candidate& first = candidates.front();
    const std::optional<DatabaseError> firstRefusal = addAndRollBack(c, first);
    if (!firstRefusal)
        return added(first);
    if (heldByAnotherStation(firstRefusal->code()))
        return notTried(kHeldElsewhere);
    const QString firstCause = fixFor(*firstRefusal, user) + QStringLiteral(" Causa: ") + oneLine(*firstRefusal);
    if (!mayDependOnTheRow(firstRefusal->code()))
        return refused(QStringLiteral("Uma inclusão de teste em GONDOLAS falhou, e toda inclusão da janela falharia "
                                      "assim: ") + firstCause);
    if (candidates.size() < 2)
        return refused(QStringLiteral("A inclusão de teste do produto %1 em GONDOLAS falhou (não há outro produto para "
                                      "tentar): ").arg(first.code) + firstCause);

    // The refusal may be this product's own: a second one says.
    const Candidate& second = candidates.at(1);
    try {
        connectFresh(c);
    } catch (const DatabaseError& error) {
        endQuietly(c);
        return refused(QStringLiteral("A inclusão de teste não pôde continuar: ") + oneLine(error));
    }
    const std::optional<DatabaseError> secondRefusal = addAndRollBack(c, second);
    if (!secondRefusal) {
        TrialOutcome outcome = added(second);
        outcome.warning = QStringLiteral("Aviso: na inclusão de teste, GONDOLAS recusou o produto %1 e aceitou o "
                                         "produto %2: a recusa depende do produto, e produtos como o %1 não irão para "
                                         "a lista. ").arg(first.code, second.code) + firstCause;
        return outcome;
    }
    if (heldByAnotherStation(secondRefusal->code()))
        return notTried(kHeldElsewhere);
    return refused(QStringLiteral("As inclusões de teste dos produtos %1 e %2 em GONDOLAS falharam, e outras podem "
                                  "falhar assim: ").arg(first.code, second.code) + firstCause);
}
