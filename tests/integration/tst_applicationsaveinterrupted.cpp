// The monitoring application as a desktop user of the suite's group, in an installed
// player's layout (the program folder root's; the files the application writes the
// group's), is killed at the last step of its save of the monitored-applications file,
// which it saves as it starts (a power cut or kill -9 at that moment does the same).
// Started again, it finds the list it had, valid, and asks for no reboot. Root: it runs
// the application as another account and hands files to the group. What that account runs
// and preloads is copied into the program folder: the build tree may lie in a folder only
// root enters.

#include "applicationstorefiles.h"
#include "commandrecord.h"
#include "otheraccountsreach.h"
#include "patience.h"
#include "programdirectory.h"
#include "settings/schemavalidator.h"
#include "settings/xmlfiletype.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t desktopUser = 47211;
constexpr gid_t suiteGroup = 47210;

QByteArray entry(const QByteArray &name, const QByteArray &path)
{
    return " <WdtApplication>\n  <Name>" + name + "</Name>\n  <Path>" + path
           + "</Path>\n  <State>NOT_RUNNING</State>\n  <_previousState>NOT_RUNNING</_previousState>\n"
             "  <FailureCount>0</FailureCount>\n  <TimeOutValue>60</TimeOutValue>\n  <FailureMax>0</FailureMax>\n"
             "  <MonitoringEnabled>false</MonitoringEnabled>\n  <LedMonitoringEnabled>false</LedMonitoringEnabled>\n"
             "  <FirstFailureFlag>true</FirstFailureFlag>\n </WdtApplication>\n";
}

// Two programs, monitoring off (nothing is started), after a note that the application does
// not write back: whatever states it saves them with, its save differs from the file it
// replaces from the first line on, and is shorter.
const QByteArray storedList = "<!-- written by an older release, with a note the application does not keep"
                              + QByteArray(256, '.') + " -->\n<ArrayOfWdtApplication>\n"
                              + entry("first-program", "/opt/first") + entry("second-program", "/opt/second")
                              + "</ArrayOfWdtApplication>\n";

bool giveTo(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), owner, group) == 0 && ::chmod(native.constData(), mode) == 0;
}

} // namespace

class TestApplicationSaveInterrupted : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory folder;
    QTemporaryDir home; // the desktop user's home and temporary folder

    // The application as the desktop user, a member of the suite's group.
    void prepare(QProcess &application, bool killAtSave)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), home.path());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (killAtSave) {
            environment.insert(QStringLiteral("LD_PRELOAD"), preloadedLibrary());
            environment.insert(QStringLiteral("VESK_KILL_AT_SAVE_OF"), QStringLiteral("WatchDogTimer.data.xml"));
        }
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.setWorkingDirectory(home.path());
        application.setProgram(folder.filePath(QStringLiteral("VeskMavoApplication")));
        application.setChildProcessModifier([] {
            if (::setgroups(1, &suiteGroup) != 0 || ::setresgid(desktopUser, desktopUser, desktopUser) != 0
                || ::setresuid(desktopUser, desktopUser, desktopUser) != 0)
                ::_exit(125);
        });
    }

    QString preloadedLibrary() const { return folder.filePath(QStringLiteral("killatsave.so")); }

    QByteArray list() const { return folder.read(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS)); }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("running the application as another account needs root");
        QVERIFY(folder.isValid() && home.isValid());
        installApplicationStoreFiles(folder);
        folder.write(settingsfiles::fileName(XMLFileType::MONITORED_APPLICATIONS), storedList);
        QVERIFY(QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                            folder.filePath(QStringLiteral("VeskMavoApplication"))));

        // As the package leaves a player: the program folder root's, the files the application
        // writes (and the folder they are in, where that is not the program folder) the group's.
        QVERIFY(giveTo(folder.path(), 0, 0, 0755));
        QVERIFY(QFile::copy(QStringLiteral(VESK_KILL_AT_SAVE), preloadedLibrary()));
        for (const QString &program : {folder.filePath(QStringLiteral("VeskMavoApplication")), preloadedLibrary()}) {
            QVERIFY(giveTo(program, 0, 0, 0755));
            const QString barrier = otheraccountsreach::barrierTo(program);
            QVERIFY2(barrier.isEmpty(), qPrintable(barrier));
        }
        for (XML_FILE_TYPE type :
             {XMLFileType::ADVANCED_SETTINGS, XMLFileType::MONITORED_APPLICATIONS, XMLFileType::MONITORED_SERVERS}) {
            QStringList paths{folder.filePath(settingsfiles::fileName(type))};
            if (!settingsfiles::templateName(type).isEmpty())
                paths << folder.filePath(settingsfiles::templateName(type));
            for (const QString &path : std::as_const(paths)) {
                QVERIFY(giveTo(path, 0, suiteGroup, 0664));
                const QString fileFolder = QFileInfo(path).absolutePath();
                if (fileFolder != QFileInfo(folder.path()).absoluteFilePath())
                    QVERIFY(giveTo(fileFolder, 0, suiteGroup, 02775));
            }
        }
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("logs"))));
        QVERIFY(giveTo(folder.filePath(QStringLiteral("logs")), 0, suiteGroup, 03775));
        QVERIFY(giveTo(home.path(), desktopUser, desktopUser, 0700));
        CommandRecord::clear();
    }

    void aSaveCutShortLeavesTheListAsItWas()
    {
        QProcess killed;
        prepare(killed, true);
        killed.start();
        QVERIFY(killed.waitForFinished(patience::busyMachineMs));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit); // stopped dead at the save

        const QString schema = settingsfiles::schemaPath(folder.path(), XMLFileType::MONITORED_APPLICATIONS);
        QVERIFY2(schemavalidator::isValid(list(), schema), list().constData());

        // Started again, it reads the list it had and saves it anew (without the note).
        QProcess again;
        prepare(again, false);
        again.start();
        QVERIFY(again.waitForStarted(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(!list().contains("<!--"), patience::busyMachineMs);
        again.terminate();
        QVERIFY(again.waitForFinished(patience::busyMachineMs));

        QVERIFY2(schemavalidator::isValid(list(), schema), list().constData());
        QVERIFY2(list().contains("<Name>first-program</Name>") && list().contains("<Name>second-program</Name>"),
                 list().constData());
        QVERIFY(CommandRecord::settle());
        QVERIFY2(!CommandRecord::lines().contains(QStringLiteral("shutdown -r +1")),
                 qPrintable(CommandRecord::lines().join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestApplicationSaveInterrupted)
#include "tst_applicationsaveinterrupted.moc"
