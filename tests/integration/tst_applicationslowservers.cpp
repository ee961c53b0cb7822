// The monitoring application program watching remote servers that answer slowly,
// hugely, in circles, elsewhere or not at all: web servers and a silent resolver of the test's
// own, in its private network namespace, with a wired port of its own up. A server
// beside them keeps its interval, the program's memory stays bounded, and SIGTERM
// ends it within moments although checks are under way.

#include "applicationstorefiles.h"
#include "patience.h"
#include "privatenetwork.h"
#include "processstatus.h"
#include "programdirectory.h"
#include "silentresolver.h"
#include "slowwebservers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray serversFile(const QStringList &addresses, int refreshInterval)
{
    QByteArray file = "<ArrayOfServerMonitor>\n";
    qint64 key = 1000;
    for (const QString &address : addresses) {
        file += " <ServerMonitorElement>\n  <ServerName>" + address.toUtf8() + "</ServerName>\n  <ServerKey>"
                + QByteArray::number(++key) + "</ServerKey>\n  <ServerMonitoringEnabled>1</ServerMonitoringEnabled>\n"
                + "  <RefreshIntervalValue>" + QByteArray::number(refreshInterval)
                + "</RefreshIntervalValue>\n  <IsValidationEnabled>true</IsValidationEnabled>\n"
                + " </ServerMonitorElement>\n";
    }
    return file + "</ArrayOfServerMonitor>\n";
}

QString url(const LoopbackHttpServer &server, const char *path)
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(QLatin1String(path));
}

} // namespace

class TestApplicationSlowServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slowServersHoldNeitherTheOthersNorMemoryNorTheExit()
    {
        QString error;
        QVERIFY2(privatenetwork::addWiredPort("enp1s0", "peer1", "10.1.0.1/24", &error), qPrintable(error));
        SilentResolver resolver;
        QVERIFY2(resolver.error().isEmpty(), qPrintable(resolver.error()));
        LoopbackHttpServer control(200);
        const SlowWebServers slow;
        // A redirect to a name the resolver never answers: followed as the first name is.
        LoopbackHttpServer moving;
        moving.setRedirect("http://moved.vesk.test/", 0);

        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        // The slow ones first: a pass that waited for them would hold back the control row.
        folder.write(QStringLiteral("ServerMontoringDataFile.xml"),
                     serversFile(slow.urls() << QStringLiteral("http://silent.vesk.test/") << url(moving, "here")
                                             << url(control, "x"),
                                 2));
        QVERIFY(QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                            folder.filePath(QStringLiteral("VeskMavoApplication"))));
        QTemporaryDir lockFolder;
        QProcess application;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder.path());
        application.setProcessEnvironment(environment);
        application.setWorkingDirectory(folder.path());
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(folder.filePath(QStringLiteral("VeskMavoApplication")), {});
        QVERIFY2(application.waitForStarted(patience::busyMachineMs), qPrintable(application.errorString()));

        // Every pass starts the control row's check every third second (interval 2), the
        // slow rows' checks under way or not.
        QTRY_VERIFY_WITH_TIMEOUT(control.requestCount() >= 4, patience::busyMachineMs);
        QVERIFY(slow.trickling.requestCount() >= 1 && slow.huge.requestCount() >= 1
                && slow.circling.requestCount() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(moving.requestCount() >= 1, patience::busyMachineMs);
        QVERIFY(resolver.queries() > 0);
        // A check that read the body would hold 2 GiB.
        const qint64 peakKiB = processstatus::peakResidentKiB(application.processId());
        QVERIFY2(peakKiB > 0 && peakKiB < 512 * 1024, qPrintable(QString::number(peakKiB)));

        QVERIFY(processstatus::catchesSignal(application.processId(), SIGTERM));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        QCOMPARE(::kill(pid_t(application.processId()), SIGTERM), 0);
        QVERIFY2(application.waitForFinished(patience::freezeMs), "the program is still running after SIGTERM");
        qInfo("ended %lld ms after SIGTERM, peak resident memory %lld KiB", sinceSignal.elapsed(), peakKiB);
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestApplicationSlowServers)
#include "tst_applicationslowservers.moc"
