#include "config/TrialAddition.h"

#include "db/components/TField.h"
#include "db/components/TIBQuery.h"
#include "db/components/TIBTransaction.h"
#include "db/firebird/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ConnectFresh.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"

#include <QRegularExpression>

namespace {

// A product the clerks could scan that is not on the list: its row clashes
// with no other, and passes a foreign key to produtos.
struct Candidate {
    QString code;
    double price = 0;
};

std::optional<Candidate> productNotListed(ShelfComponents& c)
{
    TIBQuery& q = c.IBQuery1;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(QStringLiteral("select first 1 b.PRD_CODIGO, b.PRD_VENDA from barras a join produtos b on b.PRD_CODIGO "
                             "= a.PRD_CODIGO where b.PRD_VENDA > 0 and not exists (select 1 from GONDOLAS g where "
                             "g.GON_PRDCODIGO = b.PRD_CODIGO)"));
    q.Open();
    if (q.RecordCount() == 0)
        return std::nullopt;
    return Candidate{q.FieldByName(QStringLiteral("PRD_CODIGO")).AsString(),
                     q.FieldByName(QStringLiteral("PRD_VENDA")).AsFloat()};
}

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

// What a failed addition says to whoever deploys: the cause, then the fix.
TrialOutcome refusal(const DatabaseError& error, const QString& user)
{
    const QString server = QString(error.message()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString fix;
    switch (error.code()) {
    case isc_no_priv:
        fix = QStringLiteral("falta uma permissão (talvez a um gatilho de GONDOLAS): %1.").arg(grantFor(server, user));
        break;
    case isc_read_only_database:
        fix = QStringLiteral("o banco de dados está somente para leitura: torne-o gravável (gfix -mode read_write).");
        break;
    case isc_check_constraint:
        fix = QStringLiteral("uma restrição CHECK de GONDOLAS recusa a linha que o Gôndola grava (GON_TIPO \"N\", "
                             "DIG_USUARIO \"DIGIADM\", DIG_ESTACAO \"SERVIDOR\"): ajuste a restrição.");
        break;
    case isc_foreign_key:
        fix = QStringLiteral("uma chave estrangeira de GONDOLAS recusa a linha: ajuste a chave.");
        break;
    case isc_not_valid:
        fix = QStringLiteral("uma coluna de GONDOLAS recusa o valor gravado: ajuste a coluna ou o seu domínio.");
        break;
    case isc_except:
        fix = QStringLiteral("um gatilho de GONDOLAS levanta uma exceção para a linha do Gôndola.");
        break;
    default:
        fix = QStringLiteral("corrija a causa que o servidor aponta.");
        break;
    }
    return {TrialOutcome::Result::Refused,
            QStringLiteral("Uma inclusão de teste em GONDOLAS falhou, e toda inclusão da janela falharia assim: %1 "
                           "Causa: %2")
                .arg(fix, server)};
}

bool heldByAnotherStation(long code) { return code == isc_lock_conflict || code == isc_deadlock; }

} // namespace

TrialOutcome tryTheAddition()
{
    ShelfComponents c;
    // Never waits for a row another station holds, and never commits.
    c.IBTransaction1.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    c.IBTransaction1.DefaultAction = TTransactionAction::TARollback;
    QString user;
    try {
        user = ConnectionSettings::load().user;
        connectFresh(c);
        const std::optional<Candidate> candidate = productNotListed(c);
        if (!candidate) {
            c.IBDatabase1.Close();
            return {TrialOutcome::Result::NotTried,
                    QStringLiteral("não há produto com código de barras e preço fora da lista para a inclusão de teste.")};
        }
        writeShelfRow(c, candidate->code, candidate->price);
        c.IBTransaction1.Rollback();
        c.IBDatabase1.Close();
        return {TrialOutcome::Result::Added, candidate->code};
    } catch (const DatabaseError& error) {
        c.IBDatabase1.Close();
        if (heldByAnotherStation(error.code()))
            return {TrialOutcome::Result::NotTried,
                    QStringLiteral("outra estação está incluindo o mesmo produto agora; rode de novo.")};
        return refusal(error, user);
    }
}
