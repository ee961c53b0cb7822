// The settings lock both programs take around rewriting a shared settings file, with another
// program (a child copy of this test) holding it: a save waits for the holder's own save and
// keeps what it stored; a holder that does not let go is passed over once, not at every save;
// the lock file is open to the folder's group only.

#include "messagecapture.h"
#include "patience.h"
#include "settings/atomicfilewriter.h"
#include "settings/settingsfilelock.h"
#include "settings/settingslayout.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char holderFlag[] = "--hold-settings-lock";

QString advancedSettings(int alwaysShow, int enableWdt, int timeout)
{
    return QStringLiteral(
               "<AdvancedSetting AlwaysShow=\"%1\" EnableWDT=\"%2\" TimeOutValue=\"%3\" ApplicationPath=\"\" "
               "PlayerFailOverValue=\"0\"/>\n")
        .arg(alwaysShow)
        .arg(enableWdt)
        .arg(timeout);
}

// The holder: takes the folder's lock, says "held", and on a line of its input writes the
// line as the advanced settings' show-at-start-up flag and ends (letting the lock go); at
// the end of its input it ends without writing.
int holdLock(const QString &folder)
{
    const SettingsFileLock lock(folder);
    std::puts(lock.isHeld() ? "held" : "not held");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    return atomicfilewriter::write(folder + QStringLiteral("/Advanced.settings.xml"),
                                   advancedSettings(QByteArray(line).trimmed().toInt(), 1, 300).toUtf8(), 0664)
               ? 0
               : 1;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestSettingsFileLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

    QString advancedPath() const { return folder.filePath(QStringLiteral("Advanced.settings.xml")); }
    QString lockPath() const { return folder.filePath(QLatin1String(SettingsFileLock::fileName)); }

    QString stored(const QString &name) const
    {
        QFile file(advancedPath());
        QDomDocument document;
        if (file.open(QIODevice::ReadOnly))
            document.setContent(file.readAll());
        return document.documentElement().attribute(name);
    }

    // Another program holding the lock, once it said so.
    bool startHolder(QProcess &holder) const
    {
        holder.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(holderFlag), folder.path()});
        return holder.waitForStarted() && holder.waitForReadyRead(patience::busyMachineMs)
               && holder.readLine().trimmed() == "held";
    }

    // The service's save of the watchdog flag: every other field as the file holds it.
    static std::optional<settingslayout::AdvancedSettings> saveWatchdogFlag(const QString &path, int enableWdt,
                                                                            std::chrono::milliseconds patience)
    {
        settingslayout::AdvancedSettings mine = settingslayout::factoryAdvancedSettings();
        mine.enableWdt = enableWdt;
        return settingslayout::updateAdvancedSettings(path, mine, settingslayout::EnableWdtField, 0664, patience);
    }

private Q_SLOTS:
    void init()
    {
        QFile file(advancedPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(advancedSettings(1, 1, 300).toUtf8());
    }

    // The holder read the file before this save started and saves after it: this save
    // waits, reads what the holder stored and changes only its own field.
    void aSaveWaitsForTheHoldersSaveAndKeepsIt()
    {
        QProcess holder;
        QVERIFY(startHolder(holder));
        std::optional<settingslayout::AdvancedSettings> written;
        std::thread save([&] { written = saveWatchdogFlag(advancedPath(), 0, SettingsFileLock::defaultPatience); });
        holder.write("0\n");
        QVERIFY(holder.waitForBytesWritten(patience::busyMachineMs));
        save.join();
        QVERIFY(holder.waitForFinished(patience::busyMachineMs));
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(written);
        QCOMPARE(written->alwaysShow, 0);
        QCOMPARE(stored(QStringLiteral("AlwaysShow")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("0"));
    }

    // A holder that does not let go: the save goes on after the patience, and one line says so;
    // until the lock is taken again, later saves do not wait for it.
    void aHolderThatDoesNotLetGoIsPassedOverOnce()
    {
        MessageCapture log;
        QProcess holder;
        QVERIFY(startHolder(holder));
        QVERIFY(saveWatchdogFlag(advancedPath(), 0, std::chrono::milliseconds(100)));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("0"));
        const QString passedOver = QStringLiteral("Settings lock [%1] not taken within 100 ms (another program holds "
                                                  "it): saving without it")
                                       .arg(lockPath());
        QCOMPARE(log.messages(QtWarningMsg), QStringList{passedOver});
        // With the programs' own patience: no wait, and no second line.
        QVERIFY(saveWatchdogFlag(advancedPath(), 1, SettingsFileLock::defaultPatience));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        QCOMPARE(log.messages(QtWarningMsg), QStringList{passedOver});

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(patience::busyMachineMs));
        QVERIFY(saveWatchdogFlag(advancedPath(), 0, SettingsFileLock::defaultPatience));
        QVERIFY(log.contains(QStringLiteral("Settings lock [%1] taken again").arg(lockPath())));
    }

    // Made with the folder's group and no access for others, whatever the umask; a lock file
    // of this account with another mode gets that mode at the next lock.
    void theLockFileIsTheGroupsOnly_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("existingMode"); // 0: no lock file yet
        QTest::newRow("umask 077") << 077 << 0;
        QTest::newRow("umask 002") << 002 << 0;
        QTest::newRow("one left open to all") << 022 << 0666;
    }

    void theLockFileIsTheGroupsOnly()
    {
        QFETCH(int, umask);
        QFETCH(int, existingMode);
        QFile::remove(lockPath());
        if (existingMode != 0) {
            QFile existing(lockPath());
            QVERIFY(existing.open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(QFile::encodeName(lockPath()).constData(), mode_t(existingMode)), 0);
        }
        const mode_t previous = ::umask(mode_t(umask));
        {
            const SettingsFileLock lock(folder.path());
            QVERIFY(lock.isHeld());
        }
        ::umask(previous);
        QCOMPARE(int(modeOf(lockPath())), 0660);
    }

    // A symbolic link in the lock file's place is not followed: no lock, the save goes on.
    void aLinkInPlaceOfTheLockFileIsNotFollowed()
    {
        QFile::remove(lockPath());
        const QString target = folder.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QFile::link(target, lockPath()));
        {
            const SettingsFileLock lock(folder.path());
            QVERIFY(!lock.isHeld());
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(saveWatchdogFlag(advancedPath(), 0, SettingsFileLock::defaultPatience));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("0"));
        QFile::remove(lockPath());
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], holderFlag) == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    TestSettingsFileLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfilelock.moc"
