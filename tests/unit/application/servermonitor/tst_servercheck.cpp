// The check of one server against servers this test starts on loopback, inside
// the test's own network namespace: HTTP(S), ping, TCP, route queries, and servers
// and a resolver that answer slowly, hugely, in circles or not at all.

#include "commandrecord.h"
#include "interfacefeed.h"
#include "logger/ratelimitedlog.h"
#include "loopbackhttpserver.h"
#include "patience.h"
#include "privatenetwork.h"
#include "servermonitor/servercheck.h"
#include "silentresolver.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>

using namespace serverMonitor;

namespace {

const QString lan1 = QStringLiteral("LAN#1");

// LAN#1 up on 127.0.0.1 and, where given, the other ports on further loopback addresses.
PortLinks loopbackLinks(const QString &lan2 = QString(), const QString &wireless = QString())
{
    PortLinks links;
    links.lan1 = {true, QStringLiteral("127.0.0.1")};
    links.lan2 = {!lan2.isEmpty(), lan2};
    links.wireless = {!wireless.isEmpty(), wireless};
    return links;
}

ServerMonitorStruct server(const QString &address, qint64 key = 42)
{
    ServerMonitorStruct record;
    record.serverName = address;
    record.key = key;
    return record;
}

// The check on a thread of its own, so that the test can wait for it as for any answer.
// Declare the future before the servers it talks to: a check still waiting when the test
// fails ends once they are gone, and the future's end waits for it.
std::future<ServerCheckResult> checkAside(const ServerCheck &check, const ServerMonitorStruct &record)
{
    return std::async(std::launch::async, [check, record] { return check.CheckStatusOfServer(record); });
}

bool ended(const std::future<ServerCheckResult> &check)
{
    return check.wait_for(std::chrono::milliseconds(patience::busyMachineMs)) == std::future_status::ready;
}

QString describe(const ServerCheckResult &result)
{
    const auto &[port, state, key] = result;
    return QStringLiteral("%1 [%2] %3").arg(int(state)).arg(port).arg(key);
}

QString expected(SERVER_STATE state, const QString &port, qint64 key = 42)
{
    return describe({port, state, key});
}

// A ping stand-in first on PATH that records its arguments and answers with a
// failed reply line (it holds "seq=" but no "time=").
class FailingPing
{
public:
    FailingPing() : oldPath(qgetenv("PATH"))
    {
        QFile script(dir.filePath(QStringLiteral("ping")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n\"" VESK_FAKEBIN_DIR "/vesk-fakebin-record\" ping \"$@\"\n"
                     "echo \"From $6 icmp_seq=1 Destination Host Unreachable\"\nexit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
        CommandRecord::clear();
    }
    ~FailingPing() { qputenv("PATH", oldPath); }

private:
    QTemporaryDir dir;
    const QByteArray oldPath;
};

} // namespace

class TestServerCheck : public QObject
{
    Q_OBJECT

private:
    // The checks of each test function count their "No route found" lines against one log.
    std::unique_ptr<RateLimitedLog> missingRoutes;

    ServerCheck loopbackCheck(const PortLinks &links = loopbackLinks(), const CheckTimeouts &timeouts = CheckTimeouts())
    {
        return ServerCheck(links, timeouts, interfacefeed::source({interfacefeed::loopbackAsWiredPort()}), nullptr,
                           *missingRoutes);
    }

private Q_SLOTS:
    void init() { missingRoutes = std::make_unique<RateLimitedLog>(); }

    void webServerAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host");
        QTest::addColumn<SERVER_STATE>("state");

        QTest::newRow("200") << 200 << "127.0.0.1" << CONFIRMED;
        QTest::newRow("401 asks for credentials: it answered") << 401 << "127.0.0.1" << CONFIRMED;
        QTest::newRow("404") << 404 << "127.0.0.1" << NOT_CONFIRMED;
        QTest::newRow("500") << 500 << "127.0.0.1" << NOT_CONFIRMED;
        QTest::newRow("a name resolving to loopback") << 200 << "localhost" << CONFIRMED;
    }

    // One GET to the address as typed; the route leaves by the loopback port either way.
    void webServerAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, host);
        QFETCH(SERVER_STATE, state);

        LoopbackHttpServer http(status);
        QVERIFY(http.isListening());
        const QString address = QStringLiteral("http://%1:%2/health").arg(host).arg(http.port());
        if (state == NOT_CONFIRMED)
            QTest::ignoreMessage(QtInfoMsg,
                                 QRegularExpression(QStringLiteral("^HTTP request Failure .+ %1$").arg(host)));
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server(address))), expected(state, lan1));
        QCOMPARE(http.requests(), QStringList{"GET /health HTTP/1.1"});
    }

    // A server is judged by its status and headers: a body that trickles in a byte at
    // a time is not waited for, and one of 256 MiB is not read.
    void judgedByTheAnswerNotTheBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("byteIntervalMs");
        QTest::addColumn<SERVER_STATE>("state");
        QTest::addColumn<QString>("error");

        const qint64 large = 256 * 1024 * 1024;
        QTest::newRow("a trickled body") << 200 << qint64(1000000) << 100 << CONFIRMED << QString();
        QTest::newRow("a body of 256 MiB") << 200 << large << 0 << CONFIRMED << QString();
        QTest::newRow("a trickled error page")
            << 500 << qint64(1000000) << 100 << NOT_CONFIRMED << "InternalServerError";
        QTest::newRow("an error page of 256 MiB") << 404 << large << 0 << NOT_CONFIRMED << "ContentNotFoundError";
    }

    void judgedByTheAnswerNotTheBody()
    {
        QFETCH(int, status);
        QFETCH(qint64, length);
        QFETCH(int, byteIntervalMs);
        QFETCH(SERVER_STATE, state);
        QFETCH(QString, error);

        std::future<ServerCheckResult> check;
        LoopbackHttpServer http(status);
        http.setBody(length, byteIntervalMs);
        if (!error.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("HTTP request Failure %1 127.0.0.1").arg(error)));
        check = checkAside(loopbackCheck(), server(QStringLiteral("http://127.0.0.1:%1/big").arg(http.port())));
        QVERIFY2(ended(check), "the check waits for the body");
        QCOMPARE(describe(check.get()), expected(state, lan1));
        QCOMPARE(http.requests(), QStringList{"GET /big HTTP/1.1"});
        // What the connection's buffers hold, at most: the check stopped reading at the headers.
        QVERIFY2(http.bodyBytesSent() < 32 * 1024 * 1024, qPrintable(QString::number(http.bodyBytesSent())));
    }

    // Redirects are followed, each as a request of its own, fifty at most as the network
    // access manager's default does; a slow loop ends with the check's bound.
    void redirects_data()
    {
        QTest::addColumn<QString>("to"); // %1: the answering server's port
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<SERVER_STATE>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("mostRequests");

        QTest::newRow("to a server that answers") << "http://127.0.0.1:%1/there" << 0 << CONFIRMED << QString() << 1;
        QTest::newRow("in a loop") << "/again" << 0 << NOT_CONFIRMED << "TooManyRedirectsError" << 51;
        // Each answer held back 100 ms, the whole check bounded to 1 s.
        QTest::newRow("in a slow loop") << "/again" << 100 << NOT_CONFIRMED << "OperationCanceledError" << 11;
    }

    void redirects()
    {
        QFETCH(QString, to);
        QFETCH(int, holdMs);
        QFETCH(SERVER_STATE, state);
        QFETCH(QString, error);
        QFETCH(int, mostRequests);

        std::future<ServerCheckResult> check;
        LoopbackHttpServer answering(200);
        LoopbackHttpServer moving;
        moving.setRedirect((to.contains("%1") ? to.arg(answering.port()) : to).toLatin1(), holdMs);
        CheckTimeouts timeouts;
        if (holdMs > 0)
            timeouts.checkWaitMs = 1000;
        if (!error.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("HTTP request Failure %1 127.0.0.1").arg(error)));
        check = checkAside(loopbackCheck(loopbackLinks(), timeouts),
                           server(QStringLiteral("http://127.0.0.1:%1/here").arg(moving.port())));
        QVERIFY2(ended(check), "the check follows the redirects without end");
        QCOMPARE(describe(check.get()), expected(state, lan1));
        if (state == CONFIRMED) {
            QCOMPARE(moving.requests(), QStringList{"GET /here HTTP/1.1"});
            QCOMPARE(answering.requests(), QStringList{"GET /there HTTP/1.1"});
        } else if (holdMs == 0) {
            QCOMPARE(moving.requestCount(), mostRequests);
        } else {
            // However busy the machine, the server's hold alone fills the bound.
            QVERIFY2(moving.requestCount() <= mostRequests, qPrintable(QString::number(moving.requestCount())));
        }
    }

    // A name the resolver never answers costs a check no more than its bounds: the
    // request waits the transfer time-out for the name, the route its own wait.
    void nameTheResolverNeverAnswers()
    {
        SilentResolver resolver;
        QVERIFY2(resolver.error().isEmpty(), qPrintable(resolver.error()));
        const QRegularExpression noAnswer(
            QStringLiteral("^getaddrinfo\\(\\) failed: no answer for silent\\.vesk\\.test in \\d+ ms$"));
        QTest::ignoreMessage(QtWarningMsg, noAnswer);
        QTest::ignoreMessage(QtInfoMsg, "HTTP request Failure OperationCanceledError silent.vesk.test");
        QTest::ignoreMessage(QtInfoMsg, "No route found ");
        const ServerCheck check = loopbackCheck();
        std::future<ServerCheckResult> request = checkAside(check, server("http://silent.vesk.test/"));
        QVERIFY2(ended(request), "the check waits for the resolver");
        QCOMPARE(describe(request.get()), expected(NOT_CONFIRMED, QString()));

        // The route's own lookup: the line above counted its host already.
        QTest::ignoreMessage(QtWarningMsg, noAnswer);
        std::future<QString> route = std::async(std::launch::async,
                                                [&check] { return check.getRoutePort("silent.vesk.test"); });
        QVERIFY2(route.wait_for(std::chrono::milliseconds(patience::busyMachineMs)) == std::future_status::ready,
                 "the route waits for the resolver");
        QCOMPARE(route.get(), QString());
        QVERIFY(resolver.queries() > 0);
    }

    // A redirect's new name is looked up within the same bounds as the first name: the network
    // access manager's own lookup, which nothing stops, is never asked for it.
    void redirectToANameTheResolverNeverAnswers()
    {
        SilentResolver resolver;
        QVERIFY2(resolver.error().isEmpty(), qPrintable(resolver.error()));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^getaddrinfo\\(\\) failed: no answer for moved\\.vesk\\.test in \\d+ ms$")));
        QTest::ignoreMessage(QtInfoMsg, "HTTP request Failure OperationCanceledError 127.0.0.1");
        std::future<ServerCheckResult> check;
        LoopbackHttpServer moving;
        moving.setRedirect("http://moved.vesk.test/", 0);
        check = checkAside(loopbackCheck(), server(QStringLiteral("http://127.0.0.1:%1/here").arg(moving.port())));
        QVERIFY2(ended(check), "the check waits for the resolver");
        QCOMPARE(describe(check.get()), expected(NOT_CONFIRMED, lan1));
        QCOMPARE(moving.requests(), QStringList{"GET /here HTTP/1.1"});
        QVERIFY(resolver.queries() > 0);
    }

    void webServerNotThere()
    {
        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpServer::unusedPort());
        QTest::ignoreMessage(QtInfoMsg, "HTTP request Failure ConnectionRefusedError 127.0.0.1");
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server(address))), expected(NOT_CONFIRMED, lan1));
    }

    // Without a scheme the request cannot be made; there is no host to route.
    void httpNameWithoutScheme()
    {
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^HTTP request Failure ProtocolUnknownError $"));
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server("httpserver.lan"))),
                 expected(NOT_CONFIRMED, QString()));
    }

    // A plain address is asked over HTTPS (nothing on 443 here), then over HTTP on port 80.
    void plainAddressOverHttp()
    {
        LoopbackHttpServer http(200, QHostAddress::LocalHost, 80);
        QVERIFY2(http.isListening(), "port 80 in the test's own namespace");
        QTest::ignoreMessage(QtInfoMsg, "HTTP request Failure ConnectionRefusedError 127.0.0.1");
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server("127.0.0.1"))), expected(CONFIRMED, lan1));
        QCOMPARE(http.requests(), QStringList{"GET / HTTP/1.1"});
    }

    // No web server at all: the real ping from the port's address answers.
    void plainAddressByPing()
    {
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server("127.0.0.1"))), expected(CONFIRMED, lan1));
    }

    // Every source is tried, wireless first, each as one argument list; the
    // failed reply lines count as no answer.
    void plainAddressPingOrder()
    {
        FailingPing ping;
        QCOMPARE(
            describe(loopbackCheck(loopbackLinks("127.0.0.2", "127.0.0.3")).CheckStatusOfServer(server("127.0.0.1"))),
            expected(NOT_CONFIRMED, lan1));
        QCOMPARE(CommandRecord::lines(),
                 (QStringList{"ping -w 3 -c 1 -I 127.0.0.3 127.0.0.1", "ping -w 3 -c 1 -I 127.0.0.1 127.0.0.1",
                              "ping -w 3 -c 1 -I 127.0.0.2 127.0.0.1"}));
    }

    void pingRefusesOptions_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");

        QTest::newRow("target reads as an option") << "127.0.0.1"
                                                   << "-f";
        QTest::newRow("source reads as an option") << "-c"
                                                   << "127.0.0.1";
        QTest::newRow("no source address") << ""
                                           << "127.0.0.1";
    }

    void pingRefusesOptions()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);

        FailingPing ping;
        if (!source.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Ping refused: "));
        QVERIFY(!loopbackCheck().isPingAvailableFromSourceIp(source, target));
        QVERIFY(CommandRecord::lines().isEmpty());
    }

    void tcpPort()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const QString open = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server(open))), expected(CONFIRMED, lan1));

        const QString closed = QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::unusedPort());
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server(closed))), expected(NOT_CONFIRMED, lan1));
    }

    // 70000 would wrap to 4464, where something listens: the number is refused instead.
    void tcpPortOutOfRange()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 70000 % 65536));
        QTest::ignoreMessage(QtWarningMsg, "No port 127.0.0.1:70000: the number lies outside 0-65535");
        QCOMPARE(describe(loopbackCheck().CheckStatusOfServer(server("127.0.0.1:70000"))),
                 expected(NOT_CONFIRMED, lan1));
        QVERIFY(!listener.waitForNewConnection(200));
    }

    void nothingIsAsked_data()
    {
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("portUp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<SERVER_STATE>("state");

        QTest::newRow("monitoring off") << false << true << "http://127.0.0.1:%1/" << SERVER_NOT_MONITORING;
        QTest::newRow("no port up") << true << false << "http://127.0.0.1:%1/" << NOT_CONFIRMED;
        QTest::newRow("fits no kind") << true << true << "localhost" << NOT_CONFIRMED;
    }

    void nothingIsAsked()
    {
        QFETCH(bool, monitoring);
        QFETCH(bool, portUp);
        QFETCH(QString, address);
        QFETCH(SERVER_STATE, state);

        LoopbackHttpServer http(200);
        ServerMonitorStruct record = server(address.contains("%1") ? address.arg(http.port()) : address);
        record.monitoringEnabled = monitoring;
        PortLinks links = loopbackLinks();
        links.lan1.up = portUp;
        QCOMPARE(describe(loopbackCheck(links).CheckStatusOfServer(record)), expected(state, QString()));
        QCOMPARE(http.requestCount(), 0);
    }

    // Real route answers on real interfaces (veth pairs in this namespace):
    // the port is the one the named interface carries, compared by whole name.
    void routeOnRealInterfaces()
    {
        QString error;
        QVERIFY2(privatenetwork::addWiredPort("enp1s0", "peer1", "10.1.0.1/24", &error), qPrintable(error));
        QVERIFY2(privatenetwork::addWiredPort("enp2s0", "peer2", "10.2.0.1/24", &error), qPrintable(error));
        // Its text holds LAN#1's address, its route leaves by the second port.
        QVERIFY2(privatenetwork::ip({"route", "add", "10.1.0.100/32", "dev", "enp2s0"}, &error), qPrintable(error));

        PortLinks links;
        links.lan1 = {true, QStringLiteral("10.1.0.1")};
        links.lan2 = {true, QStringLiteral("10.2.0.1")};
        const ServerCheck check(links, CheckTimeouts(), &NetworkInterfaceRecord::allInterfaces, nullptr,
                                *missingRoutes);
        QCOMPARE(check.getRoutePort("10.1.0.7"), lan1);
        QCOMPARE(check.getRoutePort("10.2.0.7"), QStringLiteral("LAN#2"));
        QCOMPARE(check.getRoutePort("10.1.0.100"), QStringLiteral("LAN#2"));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^No route found local 127.0.0.1 dev lo "));
        QCOMPARE(check.getRoutePort("127.0.0.1"), QString());
        QCOMPARE(check.getRoutePort(QString()), QString());
    }

    void nameThatDoesNotResolve()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^getaddrinfo\\(\\) failed: "));
        QTest::ignoreMessage(QtInfoMsg, "No route found ");
        QCOMPARE(loopbackCheck().getRoutePort("nohost.invalid"), QString());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestServerCheck)
#include "tst_servercheck.moc"
