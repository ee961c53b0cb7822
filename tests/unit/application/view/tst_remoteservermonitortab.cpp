// The "Remote Server Monitor" tab of the real window, with the real server model and
// server monitor, against a fake service in a private network namespace: the
// table's set-up, the address and interval checks of "+" with their boxes, the
// limit of 15 servers, and "-".

#include "core/wdtmain.h"
#include "delegates/correspondingleddelegate.h"
#include "delegates/monitorserverdelegate.h"
#include "delegates/refreshvaluedelegate.h"
#include "delegates/servernamedelegate.h"
#include "modalboxes.h"
#include "patience.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitor/servermonitortablemodel.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using modalboxes::Answer;
using BoxSeen = modalboxes::Seen;

class TestRemoteServerMonitorTab : public QObject
{
    Q_OBJECT

private:
    // Starts and stops the window and the fake peer; the widget pointers below belong to that
    // window.
    WindowFixture fixture;
    view::MainWindow *window = nullptr;
    serverMonitorModel::ServerMonitorTableModel *model = nullptr;
    QTableView *table = nullptr;
    QLineEdit *address = nullptr;
    QLineEdit *interval = nullptr;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    // Types both fields as a user does and presses "+".
    QList<BoxSeen> addServer(const QString &typedAddress, const QString &typedInterval, Answer answer = Answer::Ok)
    {
        // Both fields are cleared first, since keyClicks appends to any text left by an earlier
        // call.
        address->clear();
        interval->clear();
        QTest::keyClicks(address, typedAddress);
        QTest::keyClicks(interval, typedInterval);
        // Returns the message boxes the click opened, each closed with the given answer.
        return modalboxes::answering(
            [this] { QTest::mouseClick(child<QPushButton>("addServerPushButton"), Qt::LeftButton); }, answer);
    }

    // Counts through the manager rather than the table, so the model's rows are checked
    // separately.
    int servers() const { return serverMonitor::ServerMonitorManager::Inst()->getNumServerAdded(); }

    // Column 0 holds a string list whose first entry is the address; value(0) gives an empty
    // string for an empty list.
    QString lastAddress() const { return model->data(model->index(model->rowCount() - 1, 0)).toStringList().value(0); }

    int lastInterval() const { return model->data(model->index(model->rowCount() - 1, 2)).toInt(); }

    // A refusal is exactly one parentless modal warning titled "Remote Server Monitor" that has
    // only an Ok button.
    static void verifyRefusal(const QList<BoxSeen> &boxes, const QString &text)
    {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Remote Server Monitor"));
        QCOMPARE(boxes.first().text, text);
        QCOMPARE(boxes.first().icon, QMessageBox::Warning);
        QVERIFY(boxes.first().modal);
        QVERIFY(boxes.first().parentless);
        QCOMPARE(boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Empty options are passed to start; it fails when the fixed ports cannot be bound.
        QVERIFY2(fixture.start({}), "binds the suite's fixed ports: run in a private network namespace");
        window = fixture.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        model = wdt::WDTMain::getInst()->getRemoteServerTableModel();
        table = child<QTableView>("remoteServerTable");
        address = child<QLineEdit>("destinationURLtomonitorLineEdit");
        interval = child<QLineEdit>("lineEditRefreshInterval");
        // The list starts empty, and the later tests build on the servers added by the earlier
        // ones.
        QCOMPARE(servers(), 0);
    }

    void cleanupTestCase() { fixture.stop(); }

    void tabIsSetUp()
    {
        // Index 3 is the Remote Server Monitor tab in this window.
        QVERIFY(child<QTabWidget>("tabWidget")->isTabVisible(3));
        QCOMPARE(table->model(), model);
        QVERIFY(qobject_cast<ServerNameDelegate *>(table->itemDelegateForColumn(0)));
        QVERIFY(qobject_cast<MonitorServerDelegate *>(table->itemDelegateForColumn(1)));
        QVERIFY(qobject_cast<RefreshValueDelegate *>(table->itemDelegateForColumn(2)));
        QVERIFY(qobject_cast<CorrespondingLedDelegate *>(table->itemDelegateForColumn(3)));
        QCOMPARE(interval->alignment(), Qt::AlignCenter);
        QMovie *legend = child<QLabel>("label_61")->movie();
        QVERIFY(legend);
        QCOMPARE(legend->fileName(), QStringLiteral(":/resources/vesk-images/LED/LED-Green_Amber.gif"));
        QCOMPARE(legend->state(), QMovie::Running);
    }

    void intervalField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The field keeps at most five digits and drops letters and signs: "6a0" shows "60" and
        // "-30" shows "30".
        QTest::newRow("five digits") << "99999"
                                     << "99999";
        QTest::newRow("a sixth digit is refused") << "123456"
                                                  << "12345";
        QTest::newRow("letters are refused") << "6a0"
                                             << "60";
        QTest::newRow("a sign is refused") << "-30"
                                           << "30";
    }

    void intervalField()
    {
        QFETCH(QString, typed);
        interval->clear();
        QTest::keyClicks(interval, typed);
        QTEST(interval->text(), "shown");
        interval->clear();
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("ipRule");
        // ipRule is what validateIPAddress returns and valid is whether "+" accepts; they differ
        // for the web address and the IPv6 address inside one, which are both accepted.
        QTest::newRow("IPv4") << "192.168.1.20" << true << true;
        QTest::newRow("IPv4 with port") << "192.168.1.20:8080" << true << true;
        QTest::newRow("part above 255") << "192.168.1.256" << false << false;
        QTest::newRow("leading zero") << "192.168.01.20" << false << false;
        QTest::newRow("IPv4 with a path") << "10.0.0.5/status" << true << true;
        QTest::newRow("only a path") << "/10.0.0.5" << false << false;
        // The monitor checks no server at a bare IPv6 address; a web address may name one.
        QTest::newRow("IPv6, eight groups") << "fe80:0:0:0:202:b3ff:fe1e:8329" << false << false;
        QTest::newRow("IPv6, shortened") << "fd00:88::2" << false << false;
        QTest::newRow("IPv6 in a web address") << "http://[fd00:88::2]/" << true << false;
        QTest::newRow("web address") << "www.example.com" << true << false;
        QTest::newRow("blanks around") << "  192.168.1.21 " << true << true;
        QTest::newRow("nothing") << "" << false << false;
    }

    void serverAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(bool, ipRule);
        QCOMPARE(window->validateIPAddress(typed.trimmed()), ipRule);
        const int before = servers();
        const QList<BoxSeen> boxes = addServer(typed, QString());
        if (valid) {
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(servers(), before + 1);
            QCOMPARE(lastAddress(), typed.trimmed());
            QCOMPARE(lastInterval(), 60);
        } else {
            verifyRefusal(boxes, QStringLiteral("Invalid server address.\n"));
            QCOMPARE(servers(), before);
        }
        // After an acceptance, and after a refusal closed with Ok, both fields are empty.
        QCOMPARE(address->text(), QString());
        QCOMPARE(interval->text(), QString());
    }

    void refreshInterval_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // Stored 0 marks a refusal: intervals from 30 to 86400 are kept, while 29, 86401 and 99999
        // are refused.
        QTest::newRow("29") << "29" << 0;
        QTest::newRow("30") << "30" << 30;
        QTest::newRow("86400") << "86400" << 86400;
        QTest::newRow("86401") << "86401" << 0;
        QTest::newRow("empty") << "" << 60;
        QTest::newRow("99999") << "99999" << 0;
    }

    void refreshInterval()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        const int before = servers();
        // The address takes the count plus one, so every row differs; with 5 servers it is
        // 10.0.1.6.
        const QString server = QStringLiteral("10.0.1.%1").arg(before + 1);
        const QList<BoxSeen> boxes = addServer(server, typed);
        if (stored != 0) {
            QCOMPARE(boxes.size(), 0);
            QCOMPARE(servers(), before + 1);
            QCOMPARE(lastAddress(), server);
            QCOMPARE(lastInterval(), stored);
        } else {
            verifyRefusal(boxes, QStringLiteral("Invalid refresh interval.\n"));
            QCOMPARE(servers(), before);
        }
    }

    // Closed without its Ok button, a refusal keeps what was typed.
    void refusalClosedOtherwiseKeepsTheFields()
    {
        // Unlike a refusal closed with Ok, nothing is cleared here and no server is added.
        const int before = servers();
        const QList<BoxSeen> boxes = addServer(QStringLiteral("192.168.1.256"), QStringLiteral("45"), Answer::Dismiss);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(address->text(), QStringLiteral("192.168.1.256"));
        QCOMPARE(interval->text(), QStringLiteral("45"));
        QCOMPARE(servers(), before);
    }

    void removeTakesTheSelectedRow()
    {
        const int before = servers();
        // Relies on the earlier tests having added at least two servers.
        QVERIFY(before >= 2);
        // The second row's address is kept, so its absence can be checked after removal.
        const QString second = model->data(model->index(1, 0)).toStringList().value(0);
        // Without a selection nothing happens.
        table->clearSelection();
        QTest::mouseClick(child<QPushButton>("removeServerPushButton"), Qt::LeftButton);
        QCOMPARE(servers(), before);
        // Clicking the centre of row 1's column 2 selects that row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(1, 2)).center());
        QTRY_VERIFY_WITH_TIMEOUT(table->selectionModel()->isRowSelected(1, QModelIndex()), patience::busyMachineMs);
        QTest::mouseClick(child<QPushButton>("removeServerPushButton"), Qt::LeftButton);
        QCOMPARE(servers(), before - 1);
        // Removal leaves no current index, and "-" stays enabled for the next removal.
        QVERIFY(!table->currentIndex().isValid());
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(model->data(model->index(row, 0)).toStringList().value(0) != second);
        QVERIFY(child<QPushButton>("removeServerPushButton")->isEnabled());
    }

    // At 15 the limit box comes before the address is looked at, however it is closed.
    void fifteenServersAreTheLimit()
    {
        // Fills up from the current count to 15 with 10.0.2.n addresses at 30 seconds, each
        // accepted without a box.
        for (int n = servers(); n < 15; ++n)
            QCOMPARE(addServer(QStringLiteral("10.0.2.%1").arg(n), QStringLiteral("30")).size(), 0);
        QCOMPARE(servers(), 15);
        // Address and interval would both be refused, yet only the untitled limit box appears, and
        // the fields are cleared whichever answer closes it.
        for (Answer answer : {Answer::Ok, Answer::Dismiss}) {
            const QList<BoxSeen> boxes = addServer(QStringLiteral("192.168.1.256"), QStringLiteral("29"), answer);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().title, QString());
            QCOMPARE(boxes.first().text,
                     QStringLiteral(" Maximum 15 servers are already added.\r\nDelete existing servers to continue."));
            QCOMPARE(boxes.first().icon, QMessageBox::Warning);
            QCOMPARE(address->text(), QString());
            QCOMPARE(interval->text(), QString());
            QCOMPARE(servers(), 15);
        }
        // At the limit, even a valid address with the default interval brings up a box and adds
        // nothing.
        QCOMPARE(addServer(QStringLiteral("10.0.3.1"), QString()).size(), 1);
        QCOMPARE(servers(), 15);
    }
};

QTEST_MAIN(TestRemoteServerMonitorTab)
#include "tst_remoteservermonitortab.moc"
