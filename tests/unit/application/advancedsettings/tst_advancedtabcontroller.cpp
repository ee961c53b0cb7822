// The advanced-settings controller on the application's settings store in a
// throw-away program directory: what it shows and sends at start, what a save
// writes and sends, and what the service's answers store and show.

#include "advancedsettings/advancedtabcontroller.h"
#include "applicationstorefiles.h"
#include "logcapture.h"
#include "messagecapture.h"
#include "programdirectory.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"

#include <QDomDocument>
#include <QTest>

#include <memory>

using WatchDogTimer::AdvancedTabController;

namespace {

data::XMLReadWriteController *store()
{
    return data::XMLReadWriteController::Inst();
}

} // namespace

class TestAdvancedTabController : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory directory;
    std::unique_ptr<AdvancedTabController> controller;
    QStringList lines; // the controller's signals, in order

    void writeAdvanced(int alwaysShow, int enableWdt, int timeout)
    {
        directory.write(QStringLiteral("Advanced.settings.xml"),
                        QStringLiteral("<AdvancedSetting AlwaysShow=\"%1\" EnableWDT=\"%2\" TimeOutValue=\"%3\" "
                                       "ApplicationPath=\"\" PlayerFailOverValue=\"0\"/>\n")
                            .arg(alwaysShow)
                            .arg(enableWdt)
                            .arg(timeout)
                            .toUtf8());
    }

    void setAlwaysWdt(bool on)
    {
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        capability.replace("AlwaysWDT=\"0\"", on ? "AlwaysWDT=\"1\"" : "AlwaysWDT=\"0\"");
        directory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
        QVERIFY(store()->readXML(XMLFileType::PLATFORM_CAPABILITY));
        QCOMPARE(store()->getAlwaysWDTEnable(), int(on));
    }

    QString stored(const QString &name) const
    {
        QDomDocument document;
        document.setContent(directory.read(QStringLiteral("Advanced.settings.xml")));
        return document.documentElement().attribute(name);
    }

    void answer(int enabled, int result)
    {
        controller->AdvancedSettingChangeStatus(AdvancedSettingsStatus{enabled, 1, result});
    }

private Q_SLOTS:
    void initTestCase()
    {
        installApplicationStoreFiles(directory);
        data::XMLReadWriteController::setProgramDirectory(directory.path());
        QVERIFY(store());
    }

    void init()
    {
        setAlwaysWdt(false);
        writeAdvanced(1, 1, 120);
        lines.clear();
        controller = std::make_unique<AdvancedTabController>();
        using C = AdvancedTabController;
        connect(controller.get(), &C::notifyShowWDTSettingsChanged, this,
                [this](bool value) { lines << QStringLiteral("show %1").arg(value); });
        connect(controller.get(), &C::notifyEnableHardwareWDTChanged, this,
                [this](bool value) { lines << QStringLiteral("enable %1").arg(value); });
        // The setting is only valid during the call.
        connect(controller.get(), &C::notifyAdvancedSettingChanged, this, [this](int *setting, int length) {
            lines << QStringLiteral("send %1: %2 %3 %4").arg(length).arg(setting[0]).arg(setting[1]).arg(setting[2]);
        });
        connect(controller.get(), &C::notifyShowMessageBox, this,
                [this](int state) { lines << QStringLiteral("box %1").arg(state); });
    }

    void cleanup() { controller.reset(); }

    void initShowsAndSendsTheStoredSetting_data()
    {
        QTest::addColumn<int>("alwaysShow");
        QTest::addColumn<int>("enableWdt");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("alwaysWdt");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("as stored") << 0 << 1 << 120 << false << QStringList{"show 0", "send 3: 0 1 120", "enable 1"};
        QTest::newRow("watchdog off") << 1 << 0 << 300 << false << QStringList{"show 1", "send 3: 1 0 300", "enable 0"};
        QTest::newRow("platform keeps the watchdog on")
            << 1 << 0 << 300 << true << QStringList{"show 1", "send 3: 1 1 300", "enable 1"};
    }

    void initShowsAndSendsTheStoredSetting()
    {
        QFETCH(int, alwaysShow);
        QFETCH(int, enableWdt);
        QFETCH(int, timeout);
        QFETCH(bool, alwaysWdt);
        // The file is read again at init: what was written since start counts.
        writeAdvanced(alwaysShow, enableWdt, timeout);
        setAlwaysWdt(alwaysWdt);
        LogCapture log;

        controller->init();
        QTEST(lines, "expected");
        QCOMPARE(LogCapture::messages().contains(QStringLiteral("SET AlwaysWDT Enable")), alwaysWdt);
        // Only the copy in memory is changed for the platform.
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QString::number(enableWdt));
    }

    void saveStoresShowOnRestartAtOnceAndSendsTheChoice()
    {
        controller->init();
        lines.clear();
        writeAdvanced(1, 1, 30); // changed since start
        LogCapture log;

        controller->SaveButtonPressed(false, false);
        QVERIFY(
            LogCapture::messages().contains(QStringLiteral("Save button is pressed, Show Wdt : 0, Enable WDT : 0")));
        // The time-out is the one read at start.
        QCOMPARE(lines, QStringList{"send 3: 0 0 120"});
        QCOMPARE(stored(QStringLiteral("AlwaysShow")), QStringLiteral("0"));
        // The watchdog flag waits for the service's answer.
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("1"));
    }

    // A file the store may not use (here one every account may write; on a player, one the
    // desktop user outside the suite's group may not write) stores nothing: the change is
    // reported as a refused one, nothing is sent, and the window shows what holds.
    void unstorableChangeIsReportedAndNotSent()
    {
        controller->init();
        lines.clear();
        const QByteArray before = directory.read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY(QFile::setPermissions(directory.filePath(QStringLiteral("Advanced.settings.xml")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                          | QFile::ReadOther | QFile::WriteOther));
        controller->SaveButtonPressed(false, false);
        QCOMPARE(lines, (QStringList{"box 0", "show 1", "enable 1"}));
        QCOMPARE(directory.read(QStringLiteral("Advanced.settings.xml")), before);
        QVERIFY(QFile::setPermissions(directory.filePath(QStringLiteral("Advanced.settings.xml")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    void answersStoreTheConfirmedChoice_data()
    {
        QTest::addColumn<bool>("alwaysWdt");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("answerEnabled");
        QTest::addColumn<int>("answerResult");
        QTest::addColumn<int>("storedEnabled");
        QTest::addColumn<int>("messageBox");

        QTest::newRow("on, confirmed") << false << true << 1 << 1 << 1 << 1;
        QTest::newRow("on, confirmed, reported off") << false << true << 0 << 1 << 1 << 1;
        QTest::newRow("off, confirmed, reported on") << false << false << 1 << 1 << 0 << 1;
        QTest::newRow("off, refused: the service's state holds") << false << false << 1 << 0 << 1 << 0;
        QTest::newRow("on, result 2 counts as refused") << false << true << 0 << 2 << 0 << 0;
        QTest::newRow("platform keeps the watchdog on, off confirmed") << true << false << 0 << 1 << 1 << 1;
        QTest::newRow("platform keeps the watchdog on, refused") << true << false << 0 << 0 << 1 << 0;
    }

    void answersStoreTheConfirmedChoice()
    {
        QFETCH(bool, alwaysWdt);
        QFETCH(bool, chosen);
        QFETCH(int, answerEnabled);
        QFETCH(int, answerResult);
        QFETCH(int, storedEnabled);
        QFETCH(int, messageBox);
        controller->init();
        answer(1, 1); // the silent answer to the request of init
        setAlwaysWdt(alwaysWdt);
        lines.clear();
        LogCapture log;

        controller->SaveButtonPressed(true, chosen);
        answer(answerEnabled, answerResult);
        // The choice is sent as made, also where the platform keeps the watchdog on.
        QCOMPARE(lines, (QStringList{QStringLiteral("send 3: 1 %1 120").arg(chosen),
                                     QStringLiteral("enable %1").arg(storedEnabled),
                                     QStringLiteral("box %1").arg(messageBox)}));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QString::number(storedEnabled));
        QCOMPARE(stored(QStringLiteral("TimeOutValue")), QStringLiteral("120"));
        QVERIFY(LogCapture::messages().contains(
            QStringLiteral("Status from Service : %1, WDT Enabled: %2, timeoutValue : 120")
                .arg(answerResult)
                .arg(storedEnabled)));
    }

    // The answer to the request of init, and one to another program's request (the service
    // answers the application it serves, whoever asked), show the watchdog as reported and
    // no message: only the person's own change has one.
    void onlyTheAnswerToThePersonsChangeShowsAMessage()
    {
        controller->init();
        lines.clear();
        answer(0, 2);
        QCOMPARE(lines, QStringList{"enable 0"});
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("0"));
        answer(1, 1);
        QCOMPARE(lines, (QStringList{"enable 0", "enable 1"}));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        controller->SaveButtonPressed(true, false);
        answer(0, 1);
        QCOMPARE(lines, (QStringList{"enable 0", "enable 1", "send 3: 1 0 120", "enable 0", "box 1"}));
        answer(1, 1);
        QCOMPARE(lines.mid(5), QStringList{"enable 1"});
    }

    // An instance the service does not serve (another desktop user's application holds its
    // port) sends nothing: a change of the watchdog is said not saved and the box goes back;
    // the show-at-start-up box, the application's own, is stored.
    void anInstanceTheServiceDoesNotServeSwitchesNothing()
    {
        controller->setServedCheck([] { return false; });
        controller->init();
        QCOMPARE(lines, (QStringList{"show 1", "enable 1"}));
        lines.clear();
        const QByteArray before = directory.read(QStringLiteral("Advanced.settings.xml"));
        MessageCapture log;
        controller->SaveButtonPressed(true, false);
        QCOMPARE(lines, (QStringList{"box 0", "show 1", "enable 1"}));
        QCOMPARE(directory.read(QStringLiteral("Advanced.settings.xml")), before);
        QVERIFY(log.contains(QStringLiteral("Hardware watchdog change to 0 not sent: the service serves the "
                                            "application of another instance (it holds 127.0.0.1:9081), which shows "
                                            "the watchdog as it is")));
        lines.clear();
        controller->SaveButtonPressed(false, true);
        QCOMPARE(lines, QStringList());
        QCOMPARE(stored(QStringLiteral("AlwaysShow")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("1"));
    }

    // Another program changed the file: the window shows it, and the next save sends the time-out
    // the file holds and writes back nothing the person did not change.
    void aChangeOfTheFileShowsAndStays()
    {
        controller->init();
        answer(1, 1);
        lines.clear();
        writeAdvanced(0, 0, 45);
        controller->showStoredSettings();
        QCOMPARE(lines, (QStringList{"show 0", "enable 0"}));
        lines.clear();
        writeAdvanced(1, 0, 45); // and again, not yet shown
        controller->SaveButtonPressed(false, true);
        QCOMPARE(lines, QStringList{"send 3: 0 1 45"});
        QCOMPARE(stored(QStringLiteral("AlwaysShow")), QStringLiteral("1"));
        answer(1, 1);
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("TimeOutValue")), QStringLiteral("45"));
        QCOMPARE(stored(QStringLiteral("AlwaysShow")), QStringLiteral("1"));
    }

    // A file that is not valid now is not shown: the next start deals with it.
    void anInvalidFileIsNotShown()
    {
        controller->init();
        lines.clear();
        directory.write(QStringLiteral("Advanced.settings.xml"), "<AdvancedSetting AlwaysShow=");
        controller->showStoredSettings();
        QCOMPARE(lines, QStringList());
    }

    void answerToNoRequestKeepsTheReportedState()
    {
        answer(0, 1);
        QCOMPARE(lines, QStringList{"enable 0"});
        QCOMPARE(stored(QStringLiteral("EnableWDT")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestAdvancedTabController)
#include "tst_advancedtabcontroller.moc"
