#include "tests/support/QuietProxy.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

QuietProxy::QuietProxy(const QString& target)
    : m_targetHost(target.section(QLatin1Char('/'), 0, 0)), m_targetPort(target.section(QLatin1Char('/'), 1).toUShort())
{
    start();
    while (m_port == 0)
        QThread::msleep(5);
}

QuietProxy::~QuietProxy()
{
    quit();
    wait();
}

QString QuietProxy::address() const { return QStringLiteral("127.0.0.1/%1").arg(m_port.load()); }

void QuietProxy::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* client = server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            upstream->connectToHost(m_targetHost, m_targetPort);
            upstream->waitForConnected(5000);
            const int quietAfter = m_quietAfter;
            auto bursts = std::make_shared<int>(0);
            m_lastBursts = 0;
            // Bursts up to quietAfter and their answers pass; from the next
            // burst on, nothing does.
            auto quiet = [=] { return quietAfter >= 0 && *bursts > quietAfter; };
            QObject::connect(client, &QTcpSocket::readyRead, client, [=, this] {
                const QByteArray data = client->readAll();
                m_lastBursts = ++*bursts;
                if (!quiet())
                    upstream->write(data);
            });
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] {
                const QByteArray answer = upstream->readAll();
                if (!quiet())
                    client->write(answer);
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    m_port = server.serverPort();
    exec();
}
