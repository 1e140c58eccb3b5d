// A Secret Service that takes every call and never answers, on the session
// bus of its environment: the credential store that hangs. With
// --hold-prompter-name it also holds the unlock dialog's bus name, as a
// GNOME desktop's shell does for its whole session.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <cstdio>

class NeverAnswers : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    NeverAnswers object;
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
