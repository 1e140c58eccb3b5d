#include "db/firebird/Connection.h"

#include "db/net/AttachSockets.h"
#include "db/firebird/ClientLibrary.h"
#include "base/Secret.h"
#include "db/firebird/FbDisposable.h"
#include "db/firebird/FbStatus.h"
#include "db/net/ServerReachability.h"
#include "db/net/ServerWatchdog.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

// The wait policy's codes are the client's.
static_assert(kNetworkErrorCode == isc_network_error && kConnectRejectCode == isc_connect_reject
              && kNetReadErrorCode == isc_net_read_err);

namespace {

// The parameter block with the client's connect time-out added, as a copy
// the caller wipes; the builder's own copy of the password is wiped here.
QByteArray withConnectTimeout(Firebird::IMaster* fb, const QByteArray& block, int seconds)
{
    FbStatus status(fb);
    FbDisposable<Firebird::IXpbBuilder> builder(fb->getUtilInterface()->getXpbBuilder(
        status.get(), Firebird::IXpbBuilder::DPB, reinterpret_cast<const unsigned char*>(block.constData()),
        unsigned(block.size())));
    status.check();
    auto wipe = qScopeGuard([&] {
        FbStatus quiet(fb);
        const unsigned length = builder->getBufferLength(quiet.get());
        wipeSecret(builder->getBuffer(quiet.get()), length);
    });
    builder->insertInt(status.get(), isc_dpb_connect_timeout, seconds);
    const unsigned length = builder->getBufferLength(status.get());
    const unsigned char* buffer = builder->getBuffer(status.get());
    status.check();
    return QByteArray(reinterpret_cast<const char*>(buffer), int(length));
}

} // namespace

Connection::Connection(ClientLibrary* library) : m_library(library) {}

Connection::~Connection() { detach(); }

Firebird::IMaster* Connection::master() const
{
    return (m_library ? *m_library : ClientLibrary::system()).master();
}

void Connection::attach(const QString& location, const QByteArray& parameterBlock, const QString& user)
{
    detach();
    // The program is ending, and would wait for no answer.
    if (m_policy.watchdogInUse().givingUp())
        throw programEnding();
    Firebird::IMaster* fb = master();
    const ServerAddress address = serverAddressOf(location);
    m_origin = {location, user, QString()};
    m_server = address;
    m_watched = !isPlainLocalPath(location);
    m_abandoned = false;

    // The client waits for the operating system's TCP time-out (minutes)
    // on a host that drops the connection, and looks its name up outside
    // any bound; the window would hang that long. It is handed the address
    // found here instead of the name.
    const QByteArray route = reachServer(location, m_policy.answerSeconds).toUtf8();
    Firebird::IAttachment* attachment = boundedAttach(fb, route, parameterBlock);
    m_attachment.reset(attachment);
    try {
        readServerInfo(fb);
    } catch (const DatabaseError&) {
        detach();
        throw;
    }
}

Firebird::IAttachment* Connection::boundedAttach(Firebird::IMaster* fb, const QByteArray& name,
                                                 const QByteArray& parameterBlock)
{
    // Where the client ends the first wait itself, its connect time-out
    // goes into a copy of the block, wiped once sent.
    QByteArray timedBlock;
    auto wipe = qScopeGuard([&] { wipeSecret(timedBlock); });
    const int connectTimeout = m_watched ? m_policy.clientConnectTimeoutSeconds() : 0;
    if (connectTimeout > 0)
        timedBlock = withConnectTimeout(fb, parameterBlock, connectTimeout);
    const QByteArray& block = connectTimeout > 0 ? timedBlock : parameterBlock;

    FbStatus status(fb);
    FbRef<Firebird::IProvider> provider(fb->getDispatcher());
    Firebird::IAttachment* attachment = nullptr;
    {
        // Only a watched attach can be aborted: the embedded engine waits on
        // no network, and its scan of the process's sockets would be wasted.
        const std::optional<AttachSockets> sockets =
            m_watched ? std::optional<AttachSockets>(std::in_place, m_server.portNumber()) : std::nullopt;
        WaitTerms terms = callTerms();
        if (m_watched && m_policy.attachSeconds() > 0) {
            terms.seconds = m_policy.attachSeconds();
            terms.abort = [&sockets] {
                if (sockets)
                    sockets->shutDown();
            };
        }
        ServerWait wait(std::move(terms));
        QElapsedTimer clock;
        clock.start();
        attachment = provider->attachDatabase(status.get(), name.constData(), unsigned(block.size()),
                                              reinterpret_cast<const unsigned char*>(block.constData()));
        // The client's connect time-out reports a server that took the
        // connection and never answered as a refused or broken connection.
        const bool clientGaveUp = m_watched && status.failed()
                                  && m_policy.clientEndedSilentAttach(status.errorCode(), clock.elapsed());
        // An attach that succeeded as the bound ran out is an attachment,
        // whose next call finds the connection shut and says so.
        if (status.failed() && (wait.aborted() || clientGaveUp)) {
            status.clear();
            throw serverStoppedAnswering(m_server, m_policy.answerSeconds);
        }
    }
    status.check();
    return attachment;
}

WaitTerms Connection::callTerms(int lockSeconds)
{
    WaitTerms terms;
    terms.abandoned = &m_abandoned;
    terms.watchdog = &m_policy.watchdogInUse();
    terms.server = m_server;
    terms.answerSeconds = m_policy.answerSeconds;
    Firebird::IAttachment* attachment = m_attachment.get();
    if (!attachment || !m_watched)
        return terms;
    Firebird::IMaster* fb = master();
    // The abort may run after the call returned, when a detach that
    // succeeded has let go of the attachment: it keeps a reference of its
    // own, dropped with the wait.
    attachment->addRef();
    std::shared_ptr<Firebird::IAttachment> held(attachment, [](Firebird::IAttachment* a) { a->release(); });
    terms.seconds = m_policy.callSeconds(lockSeconds);
    // The client's own means of ending a call from another thread: it
    // closes the connection under the waiting call.
    terms.abort = [held, fb] {
        FbStatus status(fb);
        held->cancelOperation(status.get(), fb_cancel_abort);
    };
    return terms;
}

void Connection::readServerInfo(Firebird::IMaster* master)
{
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_firebird_version, isc_info_end};
    unsigned char reply[512] = {};
    FbStatus status(master);
    ServerWait wait(callTerms());
    m_attachment->getInfo(status.get(), sizeof items, items, sizeof reply, reply);
    wait.check(status);
    // Each item: tag, 2-byte little-endian length, value of that length.
    m_dialect = 3;
    for (unsigned at = 0; at + 3 <= sizeof reply && reply[at] != isc_info_end;) {
        const unsigned char tag = reply[at];
        const unsigned length = unsigned(reply[at + 1]) | (unsigned(reply[at + 2]) << 8);
        const unsigned char* value = reply + at + 3;
        if (tag == isc_info_truncated || at + 3 + length > sizeof reply)
            break;
        if (tag == isc_info_db_sql_dialect) {
            unsigned dialect = 0;
            for (unsigned i = 0; i < length && i < 4; ++i)
                dialect |= unsigned(value[i]) << (8 * i);
            m_dialect = dialect == 1 ? 1 : 3;
        } else if (tag == isc_info_firebird_version) {
            // Kept whole (a count, then each line as a length and its
            // text): it tells one server from another at the same place.
            m_origin.server = QString::fromLatin1(reinterpret_cast<const char*>(value), qsizetype(length));
        }
        at += 3 + length;
    }
}

void Connection::detach() noexcept
{
    m_attachment.endOrRelease([this](Firebird::IAttachment* attachment) {
        FbStatus status(master());
        ServerWait wait(callTerms());
        attachment->detach(status.get());
        return !status.failed();
    });
}
