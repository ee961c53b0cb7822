// The single-instance lock of the desktop programs: one holder per account and name, a
// second start of the account heard by the holder, the name gone with the holder (also
// when a program it started lives on), and other accounts: their hold on the name stops
// nothing, their connections to it are not second starts. Each test function uses a name
// of its own, so runs side by side and real instances meet none of them.

#include "abstractnameholder.h"
#include "desktop/secondstartlistener.h"
#include "desktop/singleinstancelock.h"
#include "messagecapture.h"
#include "patience.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// A name no other run uses.
QString uniqueName(const char *function)
{
    return QStringLiteral("tst_singleinstancelock-%1-%2.lock").arg(QCoreApplication::applicationPid()).arg(function);
}

// Connects to the lock's name as the uid would (root only for another uid).
int connectAs(const SingleInstanceLock &lock, uid_t uid)
{
    return abstractsocket::connectAs(lock.name().mid(1).toUtf8(), uid);
}

} // namespace

class TestSingleInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneHolderPerAccountAndName()
    {
        const QString name = uniqueName("oneHolder");
        SingleInstanceLock first(name);
        QCOMPARE(first.name(), QStringLiteral("@vesk-mavo/%1/%2").arg(::geteuid()).arg(name));
        QCOMPARE(first.tryLock(), SingleInstanceLock::Outcome::taken);
        QVERIFY(first.socketDescriptor() >= 0);
        SecondStartListener listener(first);
        QSignalSpy secondStarts(&listener, &SecondStartListener::secondStart);

        // Another start of the account, whatever its environment: refused, and heard.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", "/nonexistent");
        SingleInstanceLock second(name);
        QCOMPARE(second.tryLock(), SingleInstanceLock::Outcome::heldByAnotherInstance);
        QCOMPARE(second.socketDescriptor(), -1);
        QVERIFY(secondStarts.wait(patience::busyMachineMs));
        QCOMPARE(secondStarts.size(), 1);

        // Another name is another lock.
        SingleInstanceLock other(name + QStringLiteral(".other"));
        QCOMPARE(other.tryLock(), SingleInstanceLock::Outcome::taken);
    }

    // The name goes with its holder, also while a program it started runs on.
    void theNameGoesWithItsHolder()
    {
        const QString name = uniqueName("goes");
        QProcess child;
        {
            SingleInstanceLock first(name);
            QCOMPARE(first.tryLock(), SingleInstanceLock::Outcome::taken);
            child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(child.waitForStarted(patience::busyMachineMs));
        }
        SingleInstanceLock next(name);
        QCOMPARE(next.tryLock(), SingleInstanceLock::Outcome::taken);
        child.kill();
        child.waitForFinished(patience::busyMachineMs);
    }

    // Another account that holds the name first stops nothing: the lock is not taken, and
    // why is told.
    void anotherAccountsHoldStopsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        const QString name = uniqueName("squatted");
        SingleInstanceLock lock(name);
        AbstractNameHolder squatter(lock.name().mid(1).toUtf8(), nobody);
        QVERIFY(squatter.isValid());
        QCOMPARE(lock.tryLock(), SingleInstanceLock::Outcome::unavailable);
        QCOMPARE(lock.failure(), QStringLiteral("%1 is held by another account, uid 65534 (nobody)").arg(lock.name()));
        QCOMPARE(lock.socketDescriptor(), -1);
    }

    // A connection of another account is no second start: closed, and logged once within
    // the interval however many come.
    void anotherAccountsConnectionsAreNoSecondStart()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        SingleInstanceLock lock(uniqueName("foreign"));
        QCOMPARE(lock.tryLock(), SingleInstanceLock::Outcome::taken);
        SecondStartListener listener(lock);
        QSignalSpy secondStarts(&listener, &SecondStartListener::secondStart);
        MessageCapture log;
        QList<int> foreign;
        for (int i = 0; i < 3; ++i) {
            const int fd = connectAs(lock, nobody);
            QVERIFY(fd >= 0);
            foreign << fd;
        }
        const QString refusal = QStringLiteral("Closed a connection to the single-instance socket: it belongs to "
                                               "uid 65534 (nobody), not to this account");
        QTRY_VERIFY_WITH_TIMEOUT(log.messages(QtWarningMsg).contains(refusal), patience::busyMachineMs);
        // One of the account's own, after them: heard, and only it.
        const int own = connectAs(lock, ::geteuid());
        QVERIFY(own >= 0);
        QVERIFY(secondStarts.wait(patience::busyMachineMs));
        QCOMPARE(secondStarts.size(), 1);
        QCOMPARE(log.messages(QtWarningMsg), QStringList{refusal});
        for (const int fd : std::as_const(foreign))
            ::close(fd);
        ::close(own);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"
