/*
 * Drives the configuration wizard's window through its stepper stages (discovery, primary ports,
 * failover ports, summary) and keeps the tray, the discovery table and the topology drawings in
 * step with them. The constructor builds the helpers that share `walk` and the dialog notice,
 * registers one entry method per WizardState on the machine, wires the helpers' signals to the
 * window, and starts the machine last. One timer, walk.timer(), paces every stage. Each stage
 * disconnects the slots of the stage before and connects its own tick and animation with
 * Qt::UniqueConnection, so a restart never doubles a tick. The discovery model is fed
 * announcements from initIdealState until Next or the persistent check cuts that link. Closing
 * hides the window to the tray, and leaving the program goes through onSystrayExit.
 */
#include "mainwindow.h"

#include "persistentenablestep.h"
#include "primaryportwalk.h"
#include "runabandonment.h"
#include "secondaryportwalk.h"
#include "silentplayerwatch.h"
#include "wizardmachine.h"
#include "wizardtimerplan.h"

#include "configuration/vyxconfigurationhandler.h"
#include "configuration/wizardcontroller.h"
#include "data/datametatypes.h"
#include "desktop/returnpressesbutton.h"
#include "desktop/trayhiding.h"
#include "desktop/windowsizing.h"
#include "discovery/multicastmessagecontroller.h"
#include "discovery/selectvyxdelegate.h"
#include "discovery/toolpresencewatch.h"
#include "discovery/vyxdiscoverymodel.h"
#include "discovery/vyxnamedelegate.h"
#include "ipc/ipchandler.h"
#include "savedtopologylist.h"
#include "storedringcheck.h"
#include "summarypage.h"
#include "tray/systemtraywidget.h"
#include "ui_mainwindow.h"
#include "veskversion.h"
#include "view/dialog.h"
#include "view/dialognotice.h"
#include "view/topologydrawing.h"
#include "widgets/fittedpicture.h"
#include "widgets/focusmark.h"
#include "widgets/scrollareafitter.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QHostAddress>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace {

// How long the close button keeps the event loop running so the players hear that
// the tool stops.
constexpr int stopNoticeMs = 1000;

// Qt resource folder of the stepper pictures; setStep appends one of the four file names below to
// it.
const QString stepperFolder = QStringLiteral(":/Application_Phase3/resources/vesk-images/stepper/");
const QString beginStep = QStringLiteral("BeginCircle.png");
const QString stepInProgress = QStringLiteral("InProgressCircle.png");
const QString stepCompleted = QStringLiteral("CompletedCircle.png");
const QString stepFailed = QStringLiteral("FailedCircle.png");

// A stepper picture, scaled to its label keeping the aspect ratio.
void setStep(QLabel *icon, const QString &picture)
{
    // Scaled to the label's size at the time of the call, so a label resized later keeps the old
    // scale; a picture of another ratio leaves margins rather than being stretched.
    icon->setPixmap(
        QPixmap(stepperFolder + picture).scaled(icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The look of the tool's tool tips. The application's style sheet gives it too, but a widget's
// own style sheet and those of its parents outweigh the application's for its tool tip: a
// page's dark background or a disabled button's grey would be drawn there instead.
const QString toolTipStyle = QStringLiteral(
    "QToolTip{background-color:rgb(36, 55, 72);color: rgb(255,255,255); border : none;}");

// A caption of the window in white at the given size, its tool tip in the tool's look.
void styleCaption(QWidget *caption, int points)
{
    // The style sheet replaces the caption's whole sheet, so the tool tip look is appended each
    // time; points 12 gives "font: 12pt".
    caption->setStyleSheet(QStringLiteral("QLabel{color: rgb(255, 255, 255);font: %1pt \"Segoe UI Reg\";}").arg(points)
                           + toolTipStyle);
}

// What the discovery page says of the players the table has no row for.
QString unlistedNotice(int count)
{
    // No unlisted players gives an empty text; the caller also hides the label at zero.
    if (count == 0)
        return {};
    // Example: count 3 reads "3 more VYXs were heard and are not listed: the table lists at most
    // …" followed by "To list them"; count 1 uses "VYX was" and "it".
    const QString heard = count == 1 ? QStringLiteral("1 more VYX was heard and is not listed")
                                     : QStringLiteral("%1 more VYXs were heard and are not listed").arg(count);
    return heard
           + QStringLiteral(": the table lists at most %1. To list %2, run the tool where it hears fewer VYXs (on "
                            "their own subnet), or switch off a listed VYX that is not to be configured: a minute "
                            "later its row goes to the next VYX heard.")
                 .arg(VYXDiscoveryModel::maxRows)
                 .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

// Blue marks a connector line between stepper circles that has been reached, white one not yet
// reached; the width is set again with each colour.
void setStepLine(QFrame *line, bool blue)
{
    line->setStyleSheet(blue ? QStringLiteral("color:#248DFF;") : QStringLiteral("color:rgb(255,255,255);"));
    line->setLineWidth(2);
}

// Shorthand for the multicast controller singleton, used for sockets and announcement signals.
multicast::MulticastMessageController *discovery()
{
    return multicast::MulticastMessageController::getInst();
}

// The discovery model belongs to the WizardController singleton, so that controller has to exist
// before this is called.
VYXDiscoveryModel *discoveryModel()
{
    return WizardController::getInst()->getVyxdiscoverymodel();
}

} // namespace

// A function-local static: built on first call with the default arguments, and destroyed only at
// normal program exit, which onSystrayExit skips.
MainWindow *MainWindow::getInst()
{
    static MainWindow instance;
    return &instance;
}

// Order matters: the controller singleton and the UI exist before any helper is built, and the
// machine starts only after all entry methods and connections are in place.
MainWindow::MainWindow(QWidget *parent, StoredRingCheck::Clock clock) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // Built first, since discoveryModel() and the IPC handler used below and later come from it.
    WizardController::getInst();
    ui->setupUi(this);
    // Registered before any connection below, so the tool's data types can travel through queued
    // connections.
    tooldata::registerMetaTypes();

    // The list of earlier saved topology pictures is filled at startup; showSummary adds new ones
    // to it.
    savedTopologies = new SavedTopologyList(ui->listWidget, this);
    savedTopologies->load();
    summaryPage = std::make_unique<SummaryPage>(ui->tableWidget, ui->tableWidget_2, ui->graphicsView,
                                                ui->labelTopologyCompleteMessage);

    // Connected to the primary screen as it is now; screenChanged refits the window when that
    // screen's geometry changes.
    connect(QGuiApplication::primaryScreen(), &QScreen::geometryChanged, this, &MainWindow::screenChanged,
            Qt::AutoConnection);
    // Created here but started at the end of the constructor, after setStateMachine has registered
    // its entry methods.
    machine = std::make_unique<WizardMachine>();

    dialog = new Dialog(this); // a box of this window: shown centred over it
    // The notice shows its messages in the dialog and is shared by the helpers below.
    notice = std::make_unique<DialogNotice>(*dialog);
    // The walk helpers all work on the same `walk`, so its lists and timer are one state across
    // the stages.
    primaryWalk = new PrimaryPortWalk(walk, *notice, this);
    ringWalk = new SecondaryPortWalk(walk, this);
    enableStep = new PersistentEnableStep(walk, *notice, this);
    abandonment = new RunAbandonment(walk, *notice, this);
    // Given the host's local addresses, a lookup of whether the discovery roster lists an address,
    // and a steady clock for timing records.
    otherTools = new ToolPresenceWatch(
        &ToolPresenceWatch::localAddresses, [](quint32 address) { return discoveryModel()->roster().lists(address); },
        &std::chrono::steady_clock::now, this);
    silentPlayers = new SilentPlayerWatch(walk, this);
    // The lambda captures the tool watch pointer by value, so the check asks whether an address
    // belongs to this host without going through the window.
    storedCheck = new StoredRingCheck(
        walk, *notice, [tools = otherTools](quint32 address) { return tools->isOwn(address); }, std::move(clock),
        StoredRingCheck::defaultBound, this);
    drawing = new TopologyDrawing(walk, *notice, this);
    // Players that did not store the run (filled in by showSummary) or have gone silent are drawn
    // marked.
    drawing->markPlayersWhere(
        [this](const VYXData &player) { return notStoredPlayers.contains(player.getIp()) || walk.isSilent(player); });
    trayWidget = new view::SystemTrayWidget(this);
    // For a person on the keyboard: the focused control is marked, and Return presses a button.
    new widgets::FocusMark(this);
    ReturnPressesButton::install(this);
    // The discovery page is made current before fitToSmallScreens connects to page changes, which
    // is why that method also sizes the stack once directly.
    ui->stackedWidget->setCurrentWidget(ui->pageDiscover);
    fitToSmallScreens();

    // setStateMachine needs the helpers built above; makeconnection needs the tray widget, the
    // tool watch and the stored-ring check.
    setStateMachine();
    setToolTipOnNextPushButton();
    makeconnection();
    setLabelWithoutLink();

    // The interval is set before the machine starts, so the first state's entry finds the timer
    // ready.
    walk.timer().setInterval(WizardTimerPlan::constructionIntervalMs);
    machine->start();
}

// The timer stops before the machine and the drawing go, so no tick reaches a slot on a helper
// being torn down.
MainWindow::~MainWindow()
{
    savedTopologies->clearMemoryForListwidget();
    walk.timer().stop();
    // A running machine goes as a whole, its states with it.
    machine.reset();
    delete drawing;
    delete trayWidget;
    delete ui;
    delete dialog;
}

// Limits the window to 80% of the available area, puts it at that area's top-left, then pins the
// native window to the primary screen; windowHandle() is set once show() has created the window.
void MainWindow::showOnPrimaryScreen()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    const QRect available = primary->availableGeometry();
    WindowSizing(available, 0.8).limit(this);
    move(available.topLeft());
    show();
    windowHandle()->setScreen(primary);
}

// Makes the picture label fit its space and lets the page area scroll instead of growing past the
// screen.
void MainWindow::fitToSmallScreens()
{
    new widgets::FittedPicture(ui->label_4);
    // The pages scroll where the window is smaller than the page shown, and only then: the
    // stack is as large as that page, not as its largest one.
    const auto sizeByTheCurrentPage = [this] {
        // Example: with three pages and page 1 current, page 1 gets Preferred and pages 0 and 2
        // Ignored, so the stack's size hint is page 1's alone.
        for (int index = 0; index < ui->stackedWidget->count(); ++index) {
            const QSizePolicy::Policy policy = index == ui->stackedWidget->currentIndex() ? QSizePolicy::Preferred
                                                                                          : QSizePolicy::Ignored;
            ui->stackedWidget->widget(index)->setSizePolicy(policy, policy);
        }
        ui->stackedWidget->updateGeometry();
    };
    new widgets::ScrollAreaFitter(ui->scrollAreaPages);
    // Direct, so the policies change before the layout next sizes the stack for the newly shown
    // page.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, sizeByTheCurrentPage, Qt::DirectConnection);
    sizeByTheCurrentPage();
}

void MainWindow::showTopologyData()
{
    // The summary tables take their rows from the persistent enable step of the run just ended.
    summaryPage->showTopologyData(enableStep->summaryRows());
}

void MainWindow::saveToplogyImage()
{
    // The image is added to the saved list only when the summary page produced one.
    if (const std::optional<ImageData> entry = summaryPage->saveToplogyImage())
        savedTopologies->addSavedPicture(*entry);
}

// Registers one entry method per wizard state and connects the helpers' signals to the window and
// to each other.
void MainWindow::setStateMachine()
{
    using S = WizardState;
    machine->enterWith(S::Ideal, this, &MainWindow::initIdealState);
    machine->enterWith(S::Discovery, this, &MainWindow::initdiscoveryState);
    machine->enterWith(S::PersistentCheck, this, &MainWindow::initPersistentDisplayCheckState);
    machine->enterWith(S::Hdmi1, this, &MainWindow::initConfigureHDMI1CheckState);
    machine->enterWith(S::Hdmi2, this, &MainWindow::initConfigureHDMI2CheckState);
    machine->enterWith(S::Edid1, this, &MainWindow::initEDID1ConfigStateState);
    machine->enterWith(S::Edid2, this, &MainWindow::initEDID2ConfigStateState);
    machine->enterWith(S::PersistentEnable, this, &MainWindow::initPersistentDisplayEnableCheck);
    // Both Next buttons, the discovery one and the primary configuration one, are handed to the
    // machine for its transitions.
    machine->addTransitions(this, ui->pushButton_Next, ui->pushButtonNextOnPrimaryConfig);

    // The primary walk's triggers are the window's: emitted in place, they keep the
    // machine's timing.
    connect(primaryWalk, &PrimaryPortWalk::checkforHDMI1Connected, this, &MainWindow::checkforHDMI1Connected,
            Qt::DirectConnection);
    connect(primaryWalk, &PrimaryPortWalk::checkforHDMI2Disconnected, this, &MainWindow::checkforHDMI2Disconnected,
            Qt::DirectConnection);
    connect(primaryWalk, &PrimaryPortWalk::checkPersistentDisplay, this, &MainWindow::checkPersistentDisplay,
            Qt::DirectConnection);
    connect(primaryWalk, &PrimaryPortWalk::changeToPrimaryPortState, this, &MainWindow::changeToPrimaryPortState,
            Qt::DirectConnection);
    connect(primaryWalk, &PrimaryPortWalk::notifyUpdateUI, this, &MainWindow::notifyUpdateUI, Qt::DirectConnection);
    // Shows or hides the confirmation check box and its caption together, as the primary walk
    // asks.
    connect(
        primaryWalk, &PrimaryPortWalk::confirmBoxVisible, this,
        [this](bool visible) {
            QCheckBox *confirm = ui->checkBoxConfirmPrimaryConnections;
            // The box the person has to tick next takes the focus as it shows up.
            const bool appearing = visible && confirm->isHidden();
            ui->labelCheckBoxLabel->setVisible(visible);
            confirm->setVisible(visible);
            if (appearing)
                confirm->setFocus(Qt::OtherFocusReason);
        },
        Qt::DirectConnection);
    // The primary walk decides when the primary page's Next button can be pressed.
    connect(primaryWalk, &PrimaryPortWalk::primaryNextEnabled, ui->pushButtonNextOnPrimaryConfig,
            &QPushButton::setEnabled, Qt::DirectConnection);
    connect(ringWalk, &SecondaryPortWalk::signalEDID1Configured, this, &MainWindow::signalEDID1Configured,
            Qt::DirectConnection);
    // A finished second port stage calls secondPortsConnected, which hands the timer to the enable
    // step.
    connect(ringWalk, &SecondaryPortWalk::signalEDID2Configured, this, &MainWindow::secondPortsConnected,
            Qt::DirectConnection);
    // The summary waits for the players to show they stored the run; their silence is its to judge then.
    connect(
        enableStep, &PersistentEnableStep::summaryReady, this,
        [this] {
            silentPlayers->stop();
            // The stored-ring check starts with the commands the enable step sent last, and the
            // silent-player watch stops first so the two do not both judge silence.
            storedCheck->start(enableStep->finalCommands());
        },
        Qt::DirectConnection);
    // A start over stops a stored-ring check still waiting, so its late finish cannot open the
    // summary.
    connect(this, &MainWindow::startOver, storedCheck, &StoredRingCheck::stop, Qt::DirectConnection);
    connect(WizardController::getInst(), &WizardController::notifyCommandAcknowledged, storedCheck,
            &StoredRingCheck::acknowledged, Qt::DirectConnection);
    // A player that stops answering during a run goes to the abandonment logic.
    connect(silentPlayers, &SilentPlayerWatch::playerNotResponding, abandonment, &RunAbandonment::playerNotHeard,
            Qt::DirectConnection);
    // The summary page opens only once the stored-ring check has an outcome.
    connect(storedCheck, &StoredRingCheck::finished, this, &MainWindow::showSummary, Qt::DirectConnection);
    connect(enableStep, &PersistentEnableStep::configurationCompleted, this, &MainWindow::configurationCompleted,
            Qt::DirectConnection);
    connect(enableStep, &PersistentEnableStep::signalSetVYXListUnderConfig, this,
            &MainWindow::signalSetVYXListUnderConfig, Qt::DirectConnection);
    // The abandonment's start over is re-emitted as the window's own, reaching the same receivers
    // as the start over buttons.
    connect(abandonment, &RunAbandonment::startOver, this, &MainWindow::startOver, Qt::DirectConnection);
}

void MainWindow::registerStateAndEvents()
{
    // The model emits the ticked players whenever they change; drawTopology records them and
    // updates the Next button and stepper.
    connect(discoveryModel(), &VYXDiscoveryModel::updateTopologyDiagram, this, &MainWindow::drawTopology,
            Qt::AutoConnection);
}

void MainWindow::makeconnection()
{
    registerStateAndEvents();
    multicast::MulticastMessageController *discovery = ::discovery();
    // Direct, so updateVyxInfo runs in whatever thread the controller emits from; it reaches the
    // UI only through signals.
    connect(discovery, &multicast::MulticastMessageController::notifyVYXInfoChanged, this, &MainWindow::updateVyxInfo,
            Qt::DirectConnection);
    // Emitted from primary walk triggers, which are direct, so this normally runs at once in the
    // window's thread.
    connect(this, &MainWindow::notifyUpdateUI, this, &MainWindow::updateUI, Qt::AutoConnection);
    connect(this, &MainWindow::signalHideNoVYXLAbel, this, &MainWindow::slotHideNoVYXLAbel, Qt::AutoConnection);
    connect(trayWidget, &view::SystemTrayWidget::notifyShowMaximized, this, &MainWindow::showApplicationEvent,
            Qt::AutoConnection);
    connect(trayWidget, &view::SystemTrayWidget::notifyExitApplication, this, &MainWindow::onSystrayExit,
            Qt::AutoConnection);
    // Heartbeat data reaches the tray through the window's own signal.
    connect(discovery, &multicast::MulticastMessageController::signalToSendHBData, this,
            &MainWindow::signalHeartBeatStatus, Qt::AutoConnection);
    // The tray lives in this thread and every record reaches this window there.
    connect(this, &MainWindow::signalHeartBeatStatus, trayWidget, &view::SystemTrayWidget::updateHeartBeatMonitorInfo,
            Qt::DirectConnection);
    // The tray notes each player announcement for its own list.
    connect(discovery, &multicast::MulticastMessageController::notifyVYXInfoChanged, trayWidget,
            &view::SystemTrayWidget::notePlayerAnnounced, Qt::AutoConnection);
    // Another tool at work on the LAN: the title bar says so, on every page.
    connect(discovery, &multicast::MulticastMessageController::notifyToolRecord, otherTools, &ToolPresenceWatch::hear,
            Qt::AutoConnection);
    // Tool records go both to the presence watch and to the stored-ring check.
    connect(discovery, &multicast::MulticastMessageController::notifyToolRecord, storedCheck,
            &StoredRingCheck::toolRecordHeard, Qt::AutoConnection);
    connect(
        otherTools, &ToolPresenceWatch::warningChanged, this,
        [this](const QString &warning) {
            // Label and tool tip carry the same warning text; an empty warning clears both.
            ui->labelOtherTool->setText(warning);
            ui->labelOtherTool->setToolTip(warning);
        },
        Qt::AutoConnection);
    // More players than rows: the discovery page says how many were left out and how to reach them.
    connect(
        &discoveryModel()->unlistedPlayers(), &UnlistedPlayers::countChanged, this,
        [this](int count) {
            // Zero gives an empty text and hides the label.
            ui->labelUnlistedPlayers->setText(unlistedNotice(count));
            ui->labelUnlistedPlayers->setVisible(count > 0);
        },
        Qt::AutoConnection);
    // The tray is told which players are under configuration and when to refresh its list.
    connect(this, &MainWindow::signalSetVYXListUnderConfig, trayWidget,
            &view::SystemTrayWidget::slotSetVYXListUnderConfig, Qt::AutoConnection);
    connect(this, &MainWindow::signalRefreshSystrayList, trayWidget, &view::SystemTrayWidget::slotRefreshSystrayList,
            Qt::AutoConnection);
}

void MainWindow::slotHideNoVYXLAbel()
{
    ui->labelNoVYXFound->hide();
}

// Routed through close(), which closeEvent turns into hiding to the tray.
void MainWindow::on_minimizeButton_clicked()
{
    close();
}

// The close is ignored so the window stays alive in the tray; the process ends only through
// onSystrayExit.
void MainWindow::closeEvent(QCloseEvent *event)
{
    qInfo("close event");
    hideToTray(this);
    event->ignore();
}

void MainWindow::showApplicationEvent()
{
    showNormal();
}

// Restores the window from the tray and puts it in front with the keyboard focus.
void MainWindow::bringToFront()
{
    showApplicationEvent();
    raise();
    activateWindow();
}

void MainWindow::onSystrayExit()
{
    qInfo("exit button pressed from systray menu");
    // close() hides the window to the tray before the process ends.
    close();
    // Ends here, from inside the event loop, without the exit handlers: they tear Qt's own
    // global objects down in an order of their own while this window, a function-local
    // static, is still to be destroyed, and its destruction then crashed the process. The
    // remaining destructors only free memory; every log line is already flushed.
    std::_Exit(0);
}

// Tells each player under configuration that the tool stops, marks each as stopped, lets the event
// loop run one second for the messages to go, then exits.
void MainWindow::on_closebutton_clicked()
{
    qInfo("Close Button Pressed");
    // A copy is taken, so both loops go over the same players.
    const QList<VYXData> players = walk.configurationList();
    IPCHandler *handler = WizardController::getInst()->getHandler();
    for (const VYXData &player : std::as_const(players))
        handler->sendMessageToManageVYXHDMIPort(int(player.getIp()), TOOL_STOPPING);
    handler->clearIPCQueue();
    for (const VYXData &player : std::as_const(players))
        VyxConfigurationHandler::getInst()->updateVYXState(int(player.getIp()), TOOL_STOPPED);

    // A local event loop keeps events, socket traffic among them, running for stopNoticeMs (1000
    // ms) before the exit.
    QEventLoop wait;
    QTimer::singleShot(stopNoticeMs, &wait, &QEventLoop::quit);
    wait.exec();
    onSystrayExit();
}

// The drag helper records the press, moves this window while the mouse moves, and ends on release.
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    drag.press(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    drag.move(this, event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    drag.release(event);
}

// Entered at startup and on each start over: clears the previous run's watches, notices, timer
// slots and sockets, tells that run's players the tool stopped, and returns the stepper to its
// first stage.
void MainWindow::initIdealState()
{
    WizardController::getInst()->getHandler()->pubClearP2POnStartover();
    // Both animation ticks are detached, so the stopped timer leaves no drawing connected for the
    // next run.
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animatePri);
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animateSec);
    abandonment->watchHotPlugs(false);
    silentPlayers->stop();
    notStoredPlayers.clear();
    walk.disableNoticeMode = 0;
    notice->hideNotice();
    enableStep->clear();

    walk.setCurrentState(WizardState::Ideal);
    ui->checkBoxConfirmPrimaryConnections->setChecked(false);
    ui->version->setText(QStringLiteral("v") + QString::fromLatin1(VESK_VERSION));
    // The timer stops here; later stages restart it with their own interval through
    // WizardTimerPlan.
    walk.timer().stop();

    // The IPC socket and the multicast socket are renewed before any message of this state is
    // sent.
    WizardController::getInst()->resetIPCSocket();
    discovery()->UpdateSocket();
    // UniqueConnection keeps exactly one link from announcements to the model however often this
    // state is entered; Next and the persistent check cut it.
    connect(discovery(), &multicast::MulticastMessageController::notifyVYXInfoChanged, discoveryModel(),
            &VYXDiscoveryModel::updateVyxInfo, Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));

    // The players of the previous run hear on the new channel that the tool stopped.
    IPCHandler *channel = WizardController::getInst()->getHandler();
    // This loop runs before refreshVyxDiscoveryList, which calls walk.clearLists.
    for (const VYXData &player : walk.configurationList()) {
        VyxConfigurationHandler::getInst()->updateVYXState(int(player.getIp()), TOOL_STOPPED);
        channel->sendMessageToManageVYXHDMIPort(int(player.getIp()), TOOL_STOPPING);
    }
    refreshVyxDiscoveryList();

    // Discovery is in progress and its caption is enlarged; the other steps go back to their start
    // pictures and white lines.
    setStep(ui->vyxdiscoveryIcon, stepInProgress);
    increaseCurrentTextSize(ui->discoverStateLabel);
    setNormalfontsize(ui->configurePrimaryLabel);
    setNormalfontsize(ui->configureFailoverStateLabel);
    setStep(ui->configureHDMIPorticon, beginStep);
    setStep(ui->PairFailovericon, beginStep);
    setStep(ui->configureFailoverLabel, beginStep);
    setStepLine(ui->discoverToPrimaryLine, false);
    setStepLine(ui->failoverToSummaryLine, false);
    setStepLine(ui->primaryToFailoverLine, false);

    // Emitted after the page is reset, so its receivers see the fresh discovery stage.
    Q_EMIT signalDisoveryNext();
    Q_EMIT signalRefreshSystrayList();
}

// Clears the walk's lists, shows the discovery page and reloads the model with the walk's
// discovery list.
void MainWindow::refreshVyxDiscoveryList()
{
    walk.clearLists();
    ui->stackedWidget->setCurrentWidget(ui->pageDiscover);
    discoveryModel()->init(walk.discoveryList());
    focusOnPage(ui->tableViewVYXDiscovery);
}

// Does nothing unless the wizard's tab is the current one, so focus is not taken from another tab.
void MainWindow::focusOnPage(QWidget *control)
{
    if (ui->tabWidget->currentWidget() != ui->tab_2)
        return;
    control->setFocus(Qt::OtherFocusReason);
    ui->scrollAreaPages->ensureWidgetVisible(control);
    // A table that had the focus before its rows came starts at its first row.
    auto *view = qobject_cast<QAbstractItemView *>(control);
    // Example: a table with 5 rows and no current index gets (0, 0) as current; an empty table or
    // one with a current index is left as it is.
    if (view && view->model() && !view->currentIndex().isValid() && view->model()->rowCount() > 0)
        view->setCurrentIndex(view->model()->index(0, 0));
}

// Prepares the discovery page with the confirmation box hidden and Next disabled until enough
// players are ticked.
void MainWindow::initdiscoveryState()
{
    ui->labelNoVYXFound->show();
    drawing->forgetDrawnPlayers();
    ui->labelCheckBoxLabel->hide();
    ui->checkBoxConfirmPrimaryConnections->hide();
    ui->pushButton_Next->setEnabled(false);
    initVYXDiscoverPage();

    // Exactly one connection to the primary walk's tick, however often a run starts over.
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::Edid2Statetimeout);
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::initPersistentDisplayEnableCheck);
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::timeout);
    connect(&walk.timer(), &QTimer::timeout, this, &MainWindow::timeout, Qt::UniqueConnection);
}

// Sets up the discovery table: model, keyboard behaviour, header look, and one delegate each for
// columns 0 and 1.
void MainWindow::initVYXDiscoverPage()
{
    QTableView *table = ui->tableViewVYXDiscovery;
    table->setModel(discoveryModel());
    // Tab reaches the table and leaves it again; the arrows move between the players.
    table->setFocusPolicy(Qt::StrongFocus);
    table->setTabKeyNavigation(false);
    // Rows are not selected; column 0 and column 1 get their own delegates below.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    QHeaderView *header = table->horizontalHeader();
    header->setFrameShape(QFrame::NoFrame);
    header->setLineWidth(0);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumHeight(150);
    // Fresh delegates for the fresh rows; the previous ones go.
    delete selectDelegate;
    delete nameDelegate;
    selectDelegate = new SelectVYXDelegate(this);
    nameDelegate = new VYXNameDelegate(this);
    table->setItemDelegateForColumn(0, selectDelegate);
    table->setItemDelegateForColumn(1, nameDelegate);
    // Editors open on any trigger, so the delegates react to a single click or key.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->setMouseTracking(true);
    table->setShowGrid(false);
    // Other columns keep their content width; columns 0 and 1 are then given fixed widths.
    table->resizeColumnsToContents();
    table->setColumnWidth(0, SelectVYXDelegate::columnWidth);
    table->setColumnWidth(1, 300);
    table->setWordWrap(true);

    setStep(ui->vyxdiscoveryIcon, stepInProgress);
    increaseCurrentTextSize(ui->discoverStateLabel);
    setNormalfontsize(ui->configurePrimaryLabel);
    setNormalfontsize(ui->configureFailoverStateLabel);
}

// Sends each player under configuration a reset to unconfigured, then reloads the discovery page.
void MainWindow::on_resetVYXButton_clicked()
{
    IPCHandler *channel = WizardController::getInst()->getHandler();
    for (const VYXData &player : walk.configurationList()) {
        channel->sendMessageToUpdateState(int(player.getIp()), RESET_TO_UNCONFIGURED);
        qInfo("Send reset VYX message for IP [%s]", qUtf8Printable(QHostAddress(player.getIp()).toString()));
    }
    refreshVyxDiscoveryList();
    // The "no VYX found" label shows only when the refreshed discovery list is empty.
    ui->labelNoVYXFound->setVisible(walk.discoveryList().isEmpty());
    Q_EMIT signalRefreshSystrayList();
}

// Freezes the discovery list, starts watching hot plugs and silent players, and begins the primary
// walk on the ticked players.
void MainWindow::on_pushButton_Next_clicked()
{
    // The model stops taking announcements, so the list under configuration no longer changes.
    disconnect(discovery(), &multicast::MulticastMessageController::notifyVYXInfoChanged, discoveryModel(),
               &VYXDiscoveryModel::updateVyxInfo);
    abandonment->watchHotPlugs(true);
    abandonment->watchSilentPlayers();
    ui->stackedWidget->setCurrentWidget(ui->pagePrimaryConfigure);
    ui->pushButtonNextOnPrimaryConfig->setEnabled(false);
    ui->labelCheckBoxLabel->hide();
    ui->checkBoxConfirmPrimaryConnections->hide();
    qInfo("VYX Discovery Next Button Pressed");

    focusOnPage(ui->primaryStartover);
    primaryWalk->begin(discoveryModel()->getVYXList());
    silentPlayers->start();
    const QList<VYXData> players = walk.configurationList();
    // Through the self-connection this calls updateUI, which starts the primary animation on the
    // timer.
    Q_EMIT notifyUpdateUI(players, 0);
    Q_EMIT signalRefreshSystrayList();
    Q_EMIT signalSetVYXListUnderConfig(players);
}

void MainWindow::initPersistentDisplayCheckState()
{
    // Cut here too; disconnecting a link already cut changes nothing.
    disconnect(discovery(), &multicast::MulticastMessageController::notifyVYXInfoChanged, discoveryModel(),
               &VYXDiscoveryModel::updateVyxInfo);
    setStepLine(ui->discoverToPrimaryLine, true);
    primaryWalk->persistentCheck();
}

void MainWindow::initConfigureHDMI1CheckState()
{
    primaryWalk->hdmi1Check();
}

void MainWindow::initConfigureHDMI2CheckState()
{
    primaryWalk->hdmi2Check();
}

// Each timer tick of the primary stages goes to the primary walk.
void MainWindow::timeout()
{
    primaryWalk->timeout();
}

void MainWindow::initEDID1ConfigStateState()
{
    ringWalk->edid1Entry();
}

void MainWindow::initEDID2ConfigStateState()
{
    // The timer's tick moves from the primary walk to the ring walk; UniqueConnection prevents a
    // second connection on re-entry.
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::timeout);
    connect(&walk.timer(), &QTimer::timeout, this, &MainWindow::Edid2Statetimeout, Qt::UniqueConnection);
    ringWalk->edid2Entry();
}

void MainWindow::Edid2Statetimeout()
{
    ringWalk->tick();
}

void MainWindow::secondPortsConnected()
{
    // The secondary animation and the ring tick stop; from now on each tick runs one enable step.
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animateSec);
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::Edid2Statetimeout);
    connect(&walk.timer(), &QTimer::timeout, this, &MainWindow::initPersistentDisplayEnableCheck, Qt::UniqueConnection);
    Q_EMIT signalEDID2Configured();
}

void MainWindow::initPersistentDisplayEnableCheck()
{
    enableStep->step();
}

// Fills the summary from the stored-ring outcome; an empty list of lines means every player showed
// it stored the ring.
void MainWindow::showSummary(const StoredRingCheck::Outcome &outcome)
{
    summaryPage->setNotStored(outcome.lines);
    // Set before the drawing below, so the drawing's marking predicate already sees the players
    // that did not store.
    notStoredPlayers = QSet<quint32>(outcome.players.cbegin(), outcome.players.cend());
    const bool stored = outcome.lines.isEmpty();

    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animateSec);
    ui->stackedWidget->setCurrentWidget(ui->pageSummary);
    setStep(ui->configureFailoverLabel, stepCompleted);
    setStepLine(ui->failoverToSummaryLine, true);
    // The last step, the ring every player stores, is ticked only when each showed it did.
    setStep(ui->PairFailovericon, stored ? stepCompleted : stepFailed);
    setNormalfontsize(ui->configureFailoverStateLabel);
    drawLineAnimationWithVyxAndDisplay(ui->graphicsView, walk.configurationList());
    showTopologyData();
    saveToplogyImage();
    focusOnPage(ui->tableWidget);
}

// The primary walk decides what a ticked or cleared confirmation means for Next.
void MainWindow::on_checkBoxConfirmPrimaryConnections_stateChanged(int)
{
    primaryWalk->confirmChanged(ui->checkBoxConfirmPrimaryConnections->isChecked());
}

// Moves to the failover page, marks the primary step done and the failover step in progress, and
// switches the timer from the primary animation to the secondary one.
void MainWindow::on_pushButtonNextOnPrimaryConfig_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->pageFailOverConfigure);
    focusOnPage(ui->pushButtonStartFromOverFailover);
    primaryWalk->primaryNext();
    setStep(ui->configureHDMIPorticon, stepCompleted);
    setStepLine(ui->primaryToFailoverLine, true);
    setStep(ui->configureFailoverLabel, stepInProgress);
    increaseCurrentTextSize(ui->configureFailoverStateLabel);
    setNormalfontsize(ui->configurePrimaryLabel);

    // Drawn once now, so the page does not stay empty until the first tick.
    animateSec();
    disconnect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animatePri);
    connect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animateSec, Qt::UniqueConnection);
    // The timer is started at the secondary interval only if it is stopped; a running timer keeps
    // its interval.
    WizardTimerPlan::startIfStopped(walk.timer(), WizardTimerPlan::secondaryIntervalMs);
}

// Each page's start over button emits the same signal.
void MainWindow::on_primaryStartover_clicked()
{
    Q_EMIT startOver();
}

void MainWindow::on_pushButtonStartFromOverFailover_clicked()
{
    Q_EMIT startOver();
}

void MainWindow::on_pushButtonSummaryStartOver_clicked()
{
    Q_EMIT startOver();
}

// Merges an announcement into the walk; may run outside the window's thread, so the label change
// goes through a signal.
void MainWindow::updateVyxInfo(VYXData vyxInfo)
{
    const WizardWalk::Refresh refresh = walk.mergeAnnouncement(vyxInfo);
    // The signal's AutoConnection queues the label change to the window's thread when emitted
    // elsewhere.
    if (refresh.newPlayer)
        Q_EMIT signalHideNoVYXLAbel();
    // Outside the list mutex: the test can start the wizard over.
    if (refresh.inConfiguration)
        storedCheck->announced(refresh.merged);
    // Only a player of the run whose ports or mode changed is checked for abandonment, using a
    // copy of the merged data.
    if (refresh.inConfiguration && refresh.portsOrModeChanged) {
        VYXData player = refresh.merged;
        abandonment->checkForPortStatus(player);
    }
}

// Records the ticked players in the walk; two or more tick the discovery step, fewer put it back
// in progress.
void MainWindow::drawTopology(QList<VYXData> ticked)
{
    walk.chooseTicked(ticked);
    updateVYXDiscovery(ticked);
    if (ticked.size() > 1) {
        setStep(ui->vyxdiscoveryIcon, stepCompleted);
    } else {
        setStep(ui->vyxdiscoveryIcon, stepInProgress);
        increaseCurrentTextSize(ui->discoverStateLabel);
        setNormalfontsize(ui->configurePrimaryLabel);
        setNormalfontsize(ui->configureFailoverStateLabel);
    }
}

// Example: 0 ticked hides the label and disables Next; 1 enables reset and disables Next; 2 to 4
// enable Next; 5 or more leave the buttons as they were.
void MainWindow::updateVYXDiscovery(QList<VYXData> ticked)
{
    constexpr int fewest = 2;
    constexpr int most = 4;
    const int count = int(ticked.size());
    if (count == 0) {
        ui->labelNoVYXFound->hide();
        ui->pushButton_Next->setEnabled(false);
    } else if (count == 1) {
        ui->resetVYXButton->setEnabled(true);
        ui->pushButton_Next->setEnabled(false);
    } else if (count >= fewest && count <= most) {
        ui->pushButton_Next->setEnabled(true);
    }
}

// The arguments are not used; the primary drawing comes from the walk's configuration list.
void MainWindow::updateUI(const QList<VYXData> &, int)
{
    onUpdateTopoLogyDiagramVYXDiscovery(ui->graphicsViewPrimaryAnnimation, {});
}

// Marks the primary step in progress, draws the primary view once, and hands the timer's tick to
// animatePri.
void MainWindow::onUpdateTopoLogyDiagramVYXDiscovery(QWidget *, QList<VYXData>)
{
    setStep(ui->configureHDMIPorticon, stepInProgress);
    increaseCurrentTextSize(ui->configurePrimaryLabel);
    setNormalfontsize(ui->discoverStateLabel);
    setStep(ui->vyxdiscoveryIcon, stepCompleted);
    drawLineAnimationWithVyxAndDisplay(ui->graphicsViewPrimaryAnnimation, walk.configurationList());
    connect(&walk.timer(), &QTimer::timeout, this, &MainWindow::animatePri, Qt::UniqueConnection);
    // Started at the primary interval only if stopped; a running timer keeps its interval.
    WizardTimerPlan::startIfStopped(walk.timer(), WizardTimerPlan::primaryIntervalMs);
}

// The drawing mode follows the view: the primary or secondary view gets its own mode, any other
// view the summary mode.
void MainWindow::drawLineAnimationWithVyxAndDisplay(QGraphicsView *view, QList<VYXData> players)
{
    TopologyDrawing::Mode mode = TopologyDrawing::Mode::Summary;
    if (view == ui->graphicsViewPrimaryAnnimation)
        mode = TopologyDrawing::Mode::Primary;
    else if (view == ui->graphicsViewSecondaryAnnimation)
        mode = TopologyDrawing::Mode::Secondary;
    // On a small screen the page scrolls rather than the captions being cut.
    view->setMinimumSize(TopologyDrawing::smallestView(view, players));
    drawing->draw(view, mode, players);
}

// Timer tick during the primary stages: redraws from the current configuration list.
void MainWindow::animatePri()
{
    drawLineAnimationWithVyxAndDisplay(ui->graphicsViewPrimaryAnnimation, walk.configurationList());
}

// Timer tick during the failover stage: redraws from the current configuration list.
void MainWindow::animateSec()
{
    drawLineAnimationWithVyxAndDisplay(ui->graphicsViewSecondaryAnnimation, walk.configurationList());
}

// The caption of the current stage is 12 pt; setNormalfontsize gives the others 11 pt.
void MainWindow::increaseCurrentTextSize(QWidget *caption)
{
    styleCaption(caption, 12);
}

void MainWindow::setNormalfontsize(QWidget *caption)
{
    styleCaption(caption, 11);
}

// Gives the page headers the blue 12 pt style, the captions the normal white style, and sets the
// fixed texts of the three guidance labels.
void MainWindow::setLabelWithoutLink()
{
    const QString header = QStringLiteral("color: #248DFF;font: 12pt \"Segoe UI Reg\";");
    for (QWidget *label : {ui->labelNetoworkSetupHeader, ui->labelVyxParticpantHeader, ui->labelPrimaryConfigHeader,
                           ui->labelPrimaryConfigIllustrationHeader, ui->labelFailoverConfigurationHeader,
                           ui->labelFailoverConfigHeader, ui->labelTopologyHeader})
        label->setStyleSheet(header);
    for (QWidget *label : {ui->discoverStateLabel, ui->configurePrimaryLabel, ui->configureFailoverStateLabel,
                           ui->SummaryLabel, ui->labelFailoverConfigurationLeft, ui->labelPrimaryConfiguration,
                           ui->networkSetupLabel, ui->labelTopologyCompleteMessage, ui->labelCheckBoxLabel})
        setNormalfontsize(label);
    ui->networkSetupLabel->setText(QStringLiteral(
        "<html><ul><li>Ensure MAVO install on all VYXs participating in Player Failover.<br></li><li>"
        "Ensure <u>Host PC</u> and VYX participants are connected through the same network.</li></html>"));
    ui->labelFailoverConfigurationLeft->setText(
        QStringLiteral("<html>Choose which VYXs act as Player Failover by connecting them to their secondary "
                       "display, via <u>HDMI Port 2</u>.</html>"));
    ui->labelPrimaryConfiguration->setText(
        QStringLiteral("<html>Choose which VYX display content, and<br>connect them to primary displays, via <u>HDMI "
                       "port1</u>.<br><br>Note: Persistent display this step and prompt target VYX reboot.<br>"));
}

void MainWindow::setToolTipOnNextPushButton()
{
    ui->pushButton_Next->setToolTip(QStringLiteral("Select at least 2 VYX for configure player failover"));
    // Appended to the button's existing sheet, so its own look stays and its tool tip keeps the
    // tool's style.
    ui->pushButton_Next->setStyleSheet(ui->pushButton_Next->styleSheet() + QLatin1Char('\n') + toolTipStyle);
}

// Refits the window to the primary screen's available area: at least 70% of it, at most all of it,
// then shown full screen and centred.
void MainWindow::screenChanged(const QRect &)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    setMinimumSize(int(available.width() * 0.7), int(available.height() * 0.7));
    setMaximumSize(available.width(), available.height());
    move(available.topLeft());
    showFullScreen();
    // Example: an available area of 1920×1040 at (0, 0) with a window 1600 wide and 900 high gives
    // x = 160, y = 70.
    move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
}
