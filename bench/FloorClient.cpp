// Before any Qt header: glib's headers use a name that Qt's keywords take.
#ifdef GONDOLA_FLOOR_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "bench/FloorClient.h"

#include "db/firebird/FirebirdApi.h"

#include "db/net/ServerReachability.h"

#include <QDateTime>

#include <cstring>
#include <vector>


using namespace Firebird;

namespace {

// The program's own: read committed, and a row another station holds
// waited for 15 seconds at most.
constexpr unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
                                  isc_tpb_lock_timeout, 4, 15, 0, 0, 0};

// One attachment with one transaction, both opened by the constructor. Work counts only once end()
// has committed it; a session destroyed without end(), as when a call throws, is rolled back.
struct Session {
    IMaster* master;
    ThrowStatusWrapper status;
    IAttachment* attachment = nullptr;
    ITransaction* transaction = nullptr;

    Session(IMaster* m, const std::string& location, const std::string& dpb) : master(m), status(m->getStatus())
    {
        // The probe runs before the attach, and the attach goes to the route it returns, not to
        // the location that was passed in.
        const std::string route = reachServer(QString::fromStdString(location), 15).toStdString();
        IProvider* provider = master->getDispatcher();
        attachment = provider->attachDatabase(&status, route.c_str(), unsigned(dpb.size()),
                                              reinterpret_cast<const unsigned char*>(dpb.data()));
        provider->release();
        // A constructor that throws never gets its destructor run, so an attachment already opened
        // has to be closed here before the error goes on to the caller.
        try {
            const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
            unsigned char reply[16];
            // The reply is not read; the query is made for the round trip it costs.
            attachment->getInfo(&status, sizeof items, items, sizeof reply, reply);
            transaction = attachment->startTransaction(&status, sizeof kTpb, kTpb);
        } catch (...) {
            endQuietly();
            throw;
        }
    }
    // A call that failed ends the session as the program's own does: the
    // transaction rolled back, the attachment detached, errors ignored.
    ~Session()
    {
        endQuietly();
        status.dispose();
    }

    // Uses a status of its own that records errors instead of throwing them, because this also
    // runs from the destructor and from a catch block. Both pointers are null afterwards, so a
    // second call does nothing.
    void endQuietly()
    {
        CheckStatusWrapper quiet(master->getStatus());
        if (transaction)
            transaction->rollback(&quiet);
        if (attachment)
            attachment->detach(&quiet);
        transaction = nullptr;
        attachment = nullptr;
        quiet.dispose();
    }

    // Unlike endQuietly(), this throws when a step fails. Each pointer is cleared only after its
    // call has succeeded, so if the commit throws, the destructor still finds the transaction and
    // the attachment and closes both.
    void end()
    {
        transaction->commit(&status);
        transaction = nullptr;
        attachment->detach(&status);
        attachment = nullptr;
    }

    // One row without a cursor; false when there is none.
    bool singleton(const char* sql, const std::vector<unsigned char>& input, IMessageMetadata* inputMeta,
                   IMessageMetadata* outputMeta, std::vector<unsigned char>& row)
    {
        row.assign(outputMeta->getMessageLength(&status), 0);
        try {
            attachment->execute(&status, transaction, 0, sql, 3, inputMeta, const_cast<unsigned char*>(input.data()),
                                outputMeta, row.data());
        } catch (const FbException& e) {
            // The error vector starts with a tag followed by its code, so element 1 is the first
            // error code. End of stream there means that no row matched; any other failure goes on
            // to the caller.
            if (e.getStatus()->getErrors()[1] == isc_stream_eof)
                return false;
            throw;
        }
        return true;
    }
};

// Describes a row whose columns are all nullable VARCHARs (the + 1 marks nullable) of up to 200
// bytes. The server converts to that type, so a COUNT(*) of zero arrives as the text "0". The
// caller releases the result.
IMessageMetadata* textRow(IMaster* master, ThrowStatusWrapper& status, unsigned columns)
{
    IMetadataBuilder* builder = master->getMetadataBuilder(&status, columns);
    for (unsigned i = 0; i < columns; ++i) {
        builder->setType(&status, i, SQL_VARYING + 1);
        builder->setLength(&status, i, 200);
        builder->setCharSet(&status, i, 53);
    }
    IMessageMetadata* meta = builder->getMetadata(&status);
    builder->release();
    return meta;
}

// A VARCHAR of the message: its 2-byte length, then its bytes.
void putVarchar(unsigned char* p, const char* text)
{
    const size_t n = std::strlen(text);
    const unsigned short used = static_cast<unsigned short>(n);
    std::memcpy(p, &used, 2);
    std::memcpy(p + 2, text, n);
}

// Builds the input for a statement with a single text parameter. The message is laid out by the
// metadata handed back through meta, so the two must be passed to the call together, and the
// caller releases meta.
std::vector<unsigned char> varcharMessage(IMaster* master, ThrowStatusWrapper& status, const std::string& text,
                                          IMessageMetadata** meta)
{
    IMetadataBuilder* builder = master->getMetadataBuilder(&status, 1);
    builder->setType(&status, 0, SQL_VARYING + 1);
    // Declared exactly as long as the text, 13 for a 13-digit barcode, but at least 1, so that an
    // empty text still gets a column with a length.
    builder->setLength(&status, 0, unsigned(text.size() ? text.size() : 1));
    builder->setCharSet(&status, 0, 53);
    *meta = builder->getMetadata(&status);
    builder->release();
    std::vector<unsigned char> message((*meta)->getMessageLength(&status), 0);
    putVarchar(&message[(*meta)->getOffset(&status, 0)], text.c_str());
    return message;
}

} // namespace

FloorClient::FloorClient(IMaster* master, std::string location, std::string user, std::string password,
                         std::string passwordKey)
    : m_master(master), m_location(std::move(location)), m_user(std::move(user)), m_password(std::move(password)),
      m_passwordKey(std::move(passwordKey))
{
}

std::string FloorClient::dpb() const
{
    std::string password = m_password;
#ifdef GONDOLA_FLOOR_LIBSECRET
    if (!m_passwordKey.empty()) {
        // The schema name and the attribute names are part of the search: they must equal those
        // the entry was stored under, or nothing is found.
        static const SecretSchema schema = {"org.qt.keychain",
                                            SECRET_SCHEMA_NONE,
                                            {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        // No error is asked for, so a failed lookup and a missing entry both give null, and the
        // password from the constructor stays in use. The last nullptr ends the attribute list.
        gchar* found = secret_password_lookup_sync(&schema, nullptr, nullptr, "user", m_passwordKey.c_str(), "server",
                                                   "gondola", "type", "plaintext", nullptr);
        if (found) {
            password = found;
            secret_password_free(found);
        }
    }
#endif
    ThrowStatusWrapper status(m_master->getStatus());
    IXpbBuilder* dpb = m_master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, m_user.c_str());
    dpb->insertString(&status, isc_dpb_password, password.c_str());
    dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    // Copied with its length, as the block is binary and may hold zero bytes, and before
    // dispose(), which ends the builder that owns the buffer.
    std::string bytes(reinterpret_cast<const char*>(dpb->getBuffer(&status)), dpb->getBufferLength(&status));
    dpb->dispose();
    status.dispose();
    return bytes;
}

int FloorClient::lookup(const std::string& barcode)
{
    Session s(m_master, m_location, dpb());
    IMessageMetadata* meta = nullptr;
    const std::vector<unsigned char> input = varcharMessage(m_master, s.status, barcode, &meta);
    IMessageMetadata* row = textRow(m_master, s.status, 3);
    std::vector<unsigned char> buffer;
    // The outer join keeps a barcode whose product is missing, so such a barcode still counts as
    // found, with null description and price.
    const bool found = s.singleton("select a.prd_codigo, b.prd_descricao, b.prd_venda\n"
                                   "from barras a left outer join produtos b on (a.prd_codigo = b.prd_codigo)\n"
                                   "where a.brr_barra = ?",
                                   input, meta, row, buffer);
    row->release();
    meta->release();
    s.end();
    return found ? 1 : 0;
}

bool FloorClient::addition(int code, double price)
{
    Session s(m_master, m_location, dpb());
    IMessageMetadata* meta = nullptr;
    // The code travels as text, for example "42", and the server converts it for the comparison
    // with the column.
    const std::vector<unsigned char> countInput = varcharMessage(m_master, s.status, std::to_string(code), &meta);
    IMessageMetadata* countRow = textRow(m_master, s.status, 1);
    std::vector<unsigned char> count;
    // COUNT(*) gives one row even for an empty table, so the result of singleton() need not be
    // looked at.
    s.singleton("SELECT COUNT(*) FROM GONDOLAS WHERE GON_PRDCODIGO = ?", countInput, meta, countRow, count);
    const unsigned at = countRow->getOffset(&s.status, 0);
    // Reads the VARCHAR back: the low length byte, the high one, then the text. A count of 12 is
    // stored as 2, 0, '1', '2', which gives length 2 and "12".
    const std::string listed(reinterpret_cast<const char*>(&count[at + 2]), count[at] | (count[at + 1] << 8));
    countRow->release();
    meta->release();
    if (listed != "0") {
        s.end();
        return false;
    }

    // The six fields follow the order of the question marks in the insert below: code, price,
    // type, user, time, station. Changing one side means changing the other.
    IMetadataBuilder* builder = m_master->getMetadataBuilder(&s.status, 6);
    builder->setType(&s.status, 0, SQL_LONG + 1);
    builder->setLength(&s.status, 0, 4);
    builder->setType(&s.status, 1, SQL_DOUBLE + 1);
    builder->setLength(&s.status, 1, 8);
    // The three text fields hold 20 bytes each, which bounds the literals that putVarchar() writes
    // into them below.
    for (unsigned i : {2u, 3u, 5u}) {
        builder->setType(&s.status, i, SQL_VARYING + 1);
        builder->setLength(&s.status, i, 20);
        builder->setCharSet(&s.status, i, 53);
    }
    builder->setType(&s.status, 4, SQL_TIMESTAMP + 1);
    builder->setLength(&s.status, 4, sizeof(ISC_TIMESTAMP));
    IMessageMetadata* in = builder->getMetadata(&s.status);
    builder->release();
    // The zero fill also sets each field's null indicator to "not null", so only the values have
    // to be written.
    std::vector<unsigned char> message(in->getMessageLength(&s.status), 0);
    unsigned char* base = message.data();
    // Copied into a type of exactly the 4 bytes that the message field has.
    const ISC_LONG code32 = code;
    std::memcpy(base + in->getOffset(&s.status, 0), &code32, 4);
    std::memcpy(base + in->getOffset(&s.status, 1), &price, 8);
    putVarchar(base + in->getOffset(&s.status, 2), "N");
    putVarchar(base + in->getOffset(&s.status, 3), "DIGIADM");
    const QDateTime now = QDateTime::currentDateTime();
    IUtil* util = m_master->getUtilInterface();
    const ISC_TIMESTAMP stamp{
        util->encodeDate(unsigned(now.date().year()), unsigned(now.date().month()), unsigned(now.date().day())),
        util->encodeTime(unsigned(now.time().hour()), unsigned(now.time().minute()), unsigned(now.time().second()), 0)};
    std::memcpy(base + in->getOffset(&s.status, 4), &stamp, sizeof stamp);
    putVarchar(base + in->getOffset(&s.status, 5), "SERVIDOR");
    s.attachment->execute(&s.status, s.transaction, 0,
                          "insert into GONDOLAS\n  (GON_PRDCODIGO, GON_PRECO, GON_TIPO, DIG_USUARIO, DIG_DATAHORA, "
                          "DIG_ESTACAO)\nvalues\n  (?, ?, ?, ?, ?, \n   ?)",
                          3, in, base, nullptr, nullptr);
    in->release();
    // Commits the insert; without it the session's destructor would roll the row back.
    s.end();
    return true;
}
