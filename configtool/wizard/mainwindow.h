#pragma once

#include "data/vyxdata.h"

#include "storedringcheck.h"
#include "wizardwalk.h"

#include "configuration/wizardcontroller.h"
#include "desktop/framelessdrag.h"
#include "discovery/vyxdiscoverymodel.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <memory>

class Dialog;
class DialogNotice;
class PersistentEnableStep;
class PrimaryPortWalk;
class QGraphicsView;
class QLabel;
class QItemDelegate;
class RunAbandonment;
class SavedTopologyList;
class SecondaryPortWalk;
class SilentPlayerWatch;
class SummaryPage;
class ToolPresenceWatch;
class TopologyDrawing;
class WizardMachine;

namespace Ui {
class MainWindow;
}

namespace view {
class SystemTrayWidget;
}

// The configuration tool's one window: a frameless wizard that the title bar's
// buttons put into the tray or end, and that the tray brings back or ends.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The window of the process, built on the first call and destroyed at exit.
    static MainWindow *getInst();

    // The clock is the monotonic one that bounds the wait for the players' last announcements.
    explicit MainWindow(QWidget *parent = nullptr, StoredRingCheck::Clock clock = &std::chrono::steady_clock::now);
    ~MainWindow() override;

    // Shows the window as the tool starts it: at least 70 % x 80 % of the primary screen's
    // free area and at most all of it, at its top left corner.
    void showOnPrimaryScreen();

    // The end of a run, in this order once the summary view is drawn: the pair table
    // of the run's summary rows, then the picture of the topology and its saved entry.
    void showTopologyData();
    void saveToplogyImage();

Q_SIGNALS:
    // The machine's triggers.
    void signalDisoveryNext();
    void startOver();
    void checkforHDMI1Connected();
    void checkforHDMI2Disconnected();
    void checkPersistentDisplay();
    void changeToPrimaryPortState();
    void signalEDID1Configured();
    void signalEDID2Configured();
    void configurationCompleted();

    void notifyUpdateUI(QList<VYXData> players, int currentIndex);
    void signalHideNoVYXLAbel();
    void signalHeartBeatStatus(PairedInfoStruct status);
    void signalSetVYXListUnderConfig(QList<VYXData> vyxlist);
    void signalRefreshSystrayList();

public Q_SLOTS:
    void onSystrayExit();
    void showApplicationEvent();
    // Shows the window in front of the person (a second start of the tool).
    void bringToFront();
    void slotHideNoVYXLAbel();

    // Entries of the machine's states and the timer's slot of the primary walk.
    void initIdealState();
    void initdiscoveryState();
    void initPersistentDisplayCheckState();
    void initConfigureHDMI1CheckState();
    void initConfigureHDMI2CheckState();
    void timeout();
    // The ring walk, the display-emulation step and the end of the run.
    void initEDID1ConfigStateState();
    void initEDID2ConfigStateState();
    void Edid2Statetimeout();
    void initPersistentDisplayEnableCheck();

    // One announcement of a player, in every state.
    void updateVyxInfo(VYXData vyxInfo);
    // The ticked players of the discovery table.
    void drawTopology(QList<VYXData> ticked);
    void updateVYXDiscovery(QList<VYXData> ticked);
    void updateUI(const QList<VYXData> &players, int currentIndex);
    void onUpdateTopoLogyDiagramVYXDiscovery(QWidget *widget, QList<VYXData> players);
    void drawLineAnimationWithVyxAndDisplay(QGraphicsView *view, QList<VYXData> players);
    void animatePri();
    void animateSec();
    void screenChanged(const QRect &geometry);

private Q_SLOTS:
    void on_closebutton_clicked();
    void on_minimizeButton_clicked();
    void on_pushButton_Next_clicked();
    void on_resetVYXButton_clicked();
    void on_checkBoxConfirmPrimaryConnections_stateChanged(int state);
    void on_pushButtonNextOnPrimaryConfig_clicked();
    void on_primaryStartover_clicked();
    void on_pushButtonStartFromOverFailover_clicked();
    void on_pushButtonSummaryStartOver_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Small screens: the network picture shrinks with the window, and a page that still does
    // not fit scrolls.
    void fitToSmallScreens();
    void setStateMachine();
    void makeconnection();
    void registerStateAndEvents();
    void refreshVyxDiscoveryList();
    // A page just shown: its control takes the focus while the person is on the New tab,
    // so the keys go on where the run goes on.
    void focusOnPage(QWidget *control);
    void initVYXDiscoverPage();
    void setLabelWithoutLink();
    void setToolTipOnNextPushButton();
    void increaseCurrentTextSize(QWidget *caption);
    void setNormalfontsize(QWidget *caption);
    // Every second port is cabled: the timer moves on to the display-emulation step.
    void secondPortsConnected();
    // Every player is configured: the summary page with the final topology. The players the
    // outcome names did not show that they stored the run: it is not called complete.
    void showSummary(const StoredRingCheck::Outcome &outcome);

    Ui::MainWindow *ui;
    // The run's lists, current player, state and timer; the lists under its mutex. Its
    // discovery list is the discovery table's rows: they share one roster.
    WizardWalk walk{WizardController::getInst()->getVyxdiscoverymodel()->roster()};
    std::unique_ptr<WizardMachine> machine;
    Dialog *dialog;
    std::unique_ptr<DialogNotice> notice;
    PrimaryPortWalk *primaryWalk;
    SecondaryPortWalk *ringWalk;
    PersistentEnableStep *enableStep;
    RunAbandonment *abandonment;
    ToolPresenceWatch *otherTools;
    SilentPlayerWatch *silentPlayers;
    StoredRingCheck *storedCheck;
    // The players the last summary named: its drawing shows them with a red LED.
    QSet<quint32> notStoredPlayers;
    TopologyDrawing *drawing;
    QItemDelegate *selectDelegate = nullptr;
    QItemDelegate *nameDelegate = nullptr;
    view::SystemTrayWidget *trayWidget;
    SavedTopologyList *savedTopologies;
    std::unique_ptr<SummaryPage> summaryPage;
    FramelessDrag drag;
};
