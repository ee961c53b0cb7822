// Plays the parts around player failover as a node of a simulated LAN (scripts/simlan exec):
//   vesk-failover-probe notices SECONDS            the local application's side: prints every
//                                                  notice and reply the service sends to 127.0.0.1:9081
//   vesk-failover-probe heartbeat SECONDS IP KEY   sends KEY as a heartbeat to IP every 500 ms
//   vesk-failover-probe leds SECONDS PERIOD_MS     asks the local service for power LED A every
//                                                  PERIOD_MS, 2 and 1 by turns (an application
//                                                  whose program hangs and recovers), and prints
//                                                  "led value=<v>" for each request
// Output lines are "key=value" pairs separated by spaces.

#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"
#include "protocol/ledrecords.h"
#include "protocol/socketmessageformat.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    QTimer::singleShot(args.value(1).toInt() * 1000, &app, &QCoreApplication::quit);
    QUdpSocket socket;

    if (mode == QLatin1String("notices") && args.size() == 2) {
        if (!socket.bind(QHostAddress::LocalHost, vesk::ports::applicationIpc)) {
            std::fprintf(stderr, "cannot bind 127.0.0.1:%d: %s\n", vesk::ports::applicationIpc,
                         qPrintable(socket.errorString()));
            return 1;
        }
        QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&socket] {
            while (socket.hasPendingDatagrams()) {
                const auto message = SocketMessageFormatResponse::fromDatagram(socket.receiveDatagram().data());
                if (!message)
                    continue;
                std::printf("id=0x%08x status=%d data=%s\n", quint32(message->command), message->status,
                            message->data.toHex().constData());
                std::fflush(stdout);
            }
        });
        return app.exec();
    }
    if (mode == QLatin1String("heartbeat") && args.size() == 4) {
        const QHostAddress target(args.at(2));
        const QByteArray key = args.at(3).toLatin1();
        QTimer repeat;
        QObject::connect(&repeat, &QTimer::timeout, &socket,
                         [&] { socket.writeDatagram(key, target, vesk::ports::heartbeat); });
        repeat.start(500);
        return app.exec();
    }
    if (mode == QLatin1String("leds") && args.size() == 3) {
        QTimer repeat;
        int value = PowerLed::APPLICATION_HANGS;
        const auto request = [&] {
            SocketMessageFormatCommand message;
            message.command = INVOKE_LED_WMI_CALL;
            message.data = wire::toBytes(LedCallPayload{SET_UPDATE_LED_GROUP_ATTRIBUTE, LedByte::POWER_LED_A, value});
            socket.writeDatagram(message.toDatagram(), QHostAddress::LocalHost, vesk::ports::serviceIpc);
            std::printf("led value=%d\n", value);
            std::fflush(stdout);
            value = value == PowerLed::APPLICATION_HANGS ? PowerLed::ALL_APPLICATIONS_WELL
                                                         : PowerLed::APPLICATION_HANGS;
        };
        // Exactly on time: a coarse timer may fire a little late each period.
        repeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repeat, &QTimer::timeout, &socket, request);
        request();
        repeat.start(args.at(2).toInt());
        return app.exec();
    }
    std::fprintf(stderr, "usage: vesk-failover-probe notices SECONDS | heartbeat SECONDS IP KEY | leds SECONDS "
                         "PERIOD_MS\n");
    return 2;
}
