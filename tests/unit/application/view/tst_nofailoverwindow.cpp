// The monitoring window on a platform with advanced settings and server monitoring
// but without player failover, against a fake service in a private network namespace:
// no failover tab, row or separator, and the diagnostic column still laid out.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "fakeservicepeer.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "screenshots.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"
#include "settingssamples.h"
#include "view/mainwindow.h"
#include "wirebytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

// Checks one window built in initTestCase, where the capability sample is written with only
// PlayerFailoverCapability switched to 0. The settings controller is pointed at that directory,
// the fake peer is started and the window is shown at 1400 x 760. The three tests share that
// window and its tab state. The first checks the tab list and the widgets that must not exist, the
// second the layout of the Advanced page, with a screenshot. The last sends the peer's notices
// while Advanced is current.
class TestNoFailoverWindow : public QObject
{
    Q_OBJECT

private:
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer;
    std::unique_ptr<view::MainWindow> window;

    template <typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        QByteArray capability = settingssamples::of(XMLFileType::PLATFORM_CAPABILITY).valid;
        // Only the failover capability changes; advanced settings and server monitoring keep the
        // sample's values.
        capability.replace("PlayerFailoverCapability=\"1\"", "PlayerFailoverCapability=\"0\"");
        programDirectory.write(settingsfiles::fileName(XMLFileType::PLATFORM_CAPABILITY), capability);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        peer = std::make_unique<FakeServicePeer>();
        QVERIFY2(peer->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        window = std::make_unique<view::MainWindow>();
        window->resize(1400, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase()
    {
        window.reset();
        peer.reset();
    }

    void theFailoverTabAndRowAreGone()
    {
        auto *tabs = child<QTabWidget>("tabWidget");
        QStringList texts;
        // Every tab must be visible, so a failover tab that is present but hidden fails here
        // instead of being skipped.
        for (int i = 0; i < tabs->count(); ++i) {
            QVERIFY(tabs->isTabVisible(i));
            texts << tabs->tabText(i);
        }
        // Exactly three titles in this order, with no failover tab among them.
        QCOMPARE(texts, (QStringList{"Application Monitor", "Advanced", "Remote Server Monitor"}));
        // These widgets must be missing from the tree altogether, not merely hidden.
        QVERIFY(!child<QCheckBox>("enablePlayerFailover"));
        QVERIFY(!child<QLabel>("EnablePlayerFailover"));
        QVERIFY(!child<QWidget>("line_5"));
        QVERIFY(child<QCheckBox>("showWDT"));
        QVERIFY(child<QCheckBox>("enableWDT"));
    }

    void theDiagnosticColumnIsLaidOut()
    {
        auto *tabs = child<QTabWidget>("tabWidget");
        // Index 1 is Advanced because no failover tab comes before it.
        tabs->setCurrentIndex(1);
        // Lets the newly current page lay out before any geometry is read.
        QCoreApplication::processEvents();
        QWidget *advanced = tabs->currentWidget();
        QCOMPARE(advanced->objectName(), QStringLiteral("tab"));
        QSet<QPoint> places;
        for (const char *name : {"HDMIproperty", "numberOfHdmiPort", "groupBox_2", "errorOutput"}) {
            QWidget *widget = child<QWidget>(name);
            QVERIFY2(widget, name);
            QVERIFY2(widget->isVisible(), name);
            const QPoint place = widget->mapTo(advanced, QPoint(0, 0));
            // Each widget must lie wholly inside the page's rectangle.
            QVERIFY2(advanced->rect().contains(QRect(place, widget->size())), name);
            places << place;
        }
        QCOMPARE(places.size(), 4);
        const int top = child<QWidget>("HDMIproperty")->mapTo(advanced, QPoint(0, 0)).y();
        // errorOutput sits below HDMIproperty, and showWDT sits to the right of it, forming a
        // second column.
        QVERIFY(child<QWidget>("errorOutput")->mapTo(advanced, QPoint(0, 0)).y() > top);
        QVERIFY(child<QWidget>("showWDT")->mapTo(advanced, QPoint(0, 0)).x()
                > child<QWidget>("HDMIproperty")->mapTo(advanced, QPoint(0, 0)).x());
        QVERIFY(screenshots::save(window.get(), QStringLiteral("advanced-without-failover.png")));
    }

    void noticesForTheMissingTabShowNothing()
    {
        // Advanced now has index 1, where the failover tab would be.
        child<QTabWidget>("tabWidget")->setCurrentIndex(1);
        // Three notices go out while Advanced is current; the last two carry little-endian
        // payloads of 0 and 8.
        peer->sendDatagram(FakeServicePeer::notice(INCORRECT_CONNECTION));
        peer->sendDatagram(FakeServicePeer::notice(MANAGE_HDMI_PORT, wirebytes::le(0)));
        peer->sendDatagram(FakeServicePeer::notice(CONFIGURATION_STATE, wirebytes::le(8)));
        // True while any top-level QMessageBox is visible.
        const auto boxShown = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
                    return true;
            }
            return false;
        };
        // qWaitFor gives false only if no box appeared during the whole 1500 ms.
        QVERIFY(!QTest::qWaitFor(boxShown, 1500));
        // The notices also left the current tab unchanged.
        QCOMPARE(child<QTabWidget>("tabWidget")->currentWidget()->objectName(), QStringLiteral("tab"));
    }
};

QTEST_MAIN(TestNoFailoverWindow)
#include "tst_nofailoverwindow.moc"
