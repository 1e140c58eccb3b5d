#include "db/settings/SecretService.h"

#ifdef GONDOLA_SECRET_SERVICE

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <dlfcn.h>

namespace SecretService {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
constexpr int kTimeoutMs = 3000;

QVariant firstReply(const QString& path, const QString& interface, const QString& method, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
}

} // namespace

bool defaultCollectionLocked()
{
    const QString collection = firstReply(QStringLiteral("/org/freedesktop/secrets"),
                                          QStringLiteral("org.freedesktop.Secret.Service"),
                                          QStringLiteral("ReadAlias"), {QStringLiteral("default")})
                                   .value<QDBusObjectPath>()
                                   .path();
    if (collection.isEmpty() || collection == QLatin1String("/"))
        return false;
    const QVariant locked = firstReply(collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"),
                                       {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return locked.value<QDBusVariant>().variant().toBool();
}

bool unlockPromptShowing()
{
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    for (const char* name : {"org.gnome.keyring.SystemPrompter", "org.gnome.keyring.PrivatePrompter"})
        if (bus->isServiceRegistered(QString::fromLatin1(name)))
            return true;
    return false;
}

void reconnect()
{
    // libsecret is the credential store library's own, loaded by it at run
    // time; only an already loaded one is of interest.
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    if (auto disconnect = reinterpret_cast<void (*)()>(dlsym(library, "secret_service_disconnect")))
        disconnect();
    dlclose(library);
}

} // namespace SecretService

#else

namespace SecretService {
bool defaultCollectionLocked() { return false; }
bool unlockPromptShowing() { return false; }
void reconnect() {}
} // namespace SecretService

#endif
