// A Secret Service that takes every call and never answers, on the session
// bus of its environment: the credential store that hangs. With
// --hold-prompter-name it also holds the unlock dialog's bus name, as a
// GNOME desktop's shell does for its whole session. With --unlocked it
// answers only that the default collection is not locked, and writes each
// call it takes to its output, one line each ("call PATH INTERFACE.MEMBER").
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>

class NeverAnswers : public QDBusVirtualObject {
public:
    explicit NeverAnswers(bool unlocked) : m_unlocked(unlocked) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (!m_unlocked)
            return true;
        std::printf("call %s %s.%s\n", qPrintable(message.path()), qPrintable(message.interface()),
                    qPrintable(message.member()));
        std::fflush(stdout);
        if (message.member() == QLatin1String("Get") && message.arguments().value(1).toString() == QLatin1String("Locked"))
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(false))));
        return true;
    }

private:
    bool m_unlocked;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    NeverAnswers object(app.arguments().contains(QStringLiteral("--unlocked")));
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets"))
        || !bus.registerVirtualObject(QStringLiteral("/"), &object, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "fake_secret_service: cannot take the name\n");
        return 1;
    }
    if (app.arguments().contains(QStringLiteral("--hold-prompter-name"))
        && !bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter"))) {
        std::fprintf(stderr, "fake_secret_service: cannot take the prompter's name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
