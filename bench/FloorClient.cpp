#include "FloorClient.h"

#include "FirebirdApi.h"

#include <cstring>
#include <ctime>
#include <vector>

using namespace Firebird;

namespace {

constexpr unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version};

struct Session {
    IMaster* master;
    ThrowStatusWrapper status;
    IAttachment* attachment = nullptr;
    ITransaction* transaction = nullptr;

    Session(IMaster* m, const std::string& location, const std::string& dpb) : master(m), status(m->getStatus())
    {
        IProvider* provider = master->getDispatcher();
        attachment = provider->attachDatabase(&status, location.c_str(), unsigned(dpb.size()),
                                              reinterpret_cast<const unsigned char*>(dpb.data()));
        provider->release();
        transaction = attachment->startTransaction(&status, sizeof kTpb, kTpb);
    }
    ~Session() { status.dispose(); }

    void end()
    {
        transaction->commit(&status);
        attachment->detach(&status);
    }

    // Prepares, runs with a raw input message, fetches every row.
    int select(const char* sql, const std::vector<unsigned char>* input, IMessageMetadata* inputMeta)
    {
        IStatement* statement = attachment->prepare(&status, transaction, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* output = statement->getOutputMetadata(&status);
        std::vector<unsigned char> row(output->getMessageLength(&status));
        IResultSet* cursor = statement->openCursor(&status, transaction, inputMeta,
                                                   input ? const_cast<unsigned char*>(input->data()) : nullptr, output, 0);
        int rows = 0;
        while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
            ++rows;
        cursor->close(&status);
        output->release();
        statement->free(&status);
        return rows;
    }
};

std::vector<unsigned char> varcharMessage(IMaster* master, ThrowStatusWrapper& status, const std::string& text,
                                          IMessageMetadata** meta)
{
    IMetadataBuilder* builder = master->getMetadataBuilder(&status, 1);
    builder->setType(&status, 0, SQL_VARYING + 1);
    builder->setLength(&status, 0, unsigned(text.size() ? text.size() : 1));
    builder->setCharSet(&status, 0, 53);
    *meta = builder->getMetadata(&status);
    builder->release();
    std::vector<unsigned char> message((*meta)->getMessageLength(&status), 0);
    const unsigned offset = (*meta)->getOffset(&status, 0);
    const unsigned short length = static_cast<unsigned short>(text.size());
    std::memcpy(&message[offset], &length, 2);
    std::memcpy(&message[offset + 2], text.data(), text.size());
    return message;
}

void putText(unsigned char* p, unsigned type, unsigned length, const char* text)
{
    const size_t n = std::strlen(text);
    if (type == SQL_TEXT) {
        std::memset(p, ' ', length);
        std::memcpy(p, text, n);
    } else {
        const unsigned short used = static_cast<unsigned short>(n);
        std::memcpy(p, &used, 2);
        std::memcpy(p + 2, text, n);
    }
}

} // namespace

FloorClient::FloorClient(IMaster* master, std::string location, std::string user, std::string password)
    : m_master(master), m_location(std::move(location))
{
    ThrowStatusWrapper status(master->getStatus());
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, user.c_str());
    dpb->insertString(&status, isc_dpb_password, password.c_str());
    dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    m_dpb.assign(reinterpret_cast<const char*>(dpb->getBuffer(&status)), dpb->getBufferLength(&status));
    dpb->dispose();
    status.dispose();
}

int FloorClient::lookup(const std::string& barcode)
{
    Session s(m_master, m_location, m_dpb);
    IMessageMetadata* meta = nullptr;
    const std::vector<unsigned char> input = varcharMessage(m_master, s.status, barcode, &meta);
    const int rows = s.select("select a.prd_codigo, b.prd_descricao, b.prd_venda\n"
                              "from barras a left outer join produtos b on (a.prd_codigo = b.prd_codigo)\n"
                              "where a.brr_barra = ?",
                              &input, meta);
    meta->release();
    s.end();
    return rows;
}

void FloorClient::addition(int code, double price)
{
    Session s(m_master, m_location, m_dpb);
    IMessageMetadata* meta = nullptr;
    const std::vector<unsigned char> countInput = varcharMessage(m_master, s.status, std::to_string(code), &meta);
    s.select("SELECT COUNT(*) FROM GONDOLAS WHERE GON_PRDCODIGO = ?", &countInput, meta);
    meta->release();
    s.select("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0", nullptr, nullptr);

    IStatement* insert = s.attachment->prepare(
        &s.status, s.transaction, 0,
        "insert into GONDOLAS\n  (GON_PRDCODIGO, GON_PRECO, GON_TIPO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)\n"
        "values\n  (?, ?, ?, ?, ?, \n   ?)",
        3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = insert->getInputMetadata(&s.status);
    std::vector<unsigned char> message(in->getMessageLength(&s.status), 0);
    unsigned char* base = message.data();
    const ISC_LONG code32 = code;
    std::memcpy(base + in->getOffset(&s.status, 0), &code32, 4);
    std::memcpy(base + in->getOffset(&s.status, 1), &price, 8);
    putText(base + in->getOffset(&s.status, 2), in->getType(&s.status, 2), in->getLength(&s.status, 2), "N");
    putText(base + in->getOffset(&s.status, 3), in->getType(&s.status, 3), in->getLength(&s.status, 3), "DIGIADM");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    IUtil* util = m_master->getUtilInterface();
    const ISC_TIMESTAMP stamp{util->encodeDate(unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1), unsigned(local.tm_mday)),
                              util->encodeTime(unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec), 0)};
    std::memcpy(base + in->getOffset(&s.status, 4), &stamp, sizeof stamp);
    putText(base + in->getOffset(&s.status, 5), in->getType(&s.status, 5), in->getLength(&s.status, 5), "SERVIDOR");
    insert->execute(&s.status, s.transaction, in, base, nullptr, nullptr);
    in->release();
    insert->free(&s.status);
    s.transaction->commitRetaining(&s.status);
    s.end();
}
