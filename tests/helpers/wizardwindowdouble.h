#pragma once

#include "recordingnotice.h"
#include "wizardtriggers.h"

#include "wizard/primaryportwalk.h"
#include "wizard/wizardmachine.h"
#include "wizard/wizardwalk.h"

#include <QObject>
#include <QPushButton>
#include <QStringList>

#include <chrono>

// The wizard window as its machine and its primary walk see it: the triggers, the entry
// slots (each records its name, then does what the window's does for the walk) and the
// two Next buttons, whose by-name slots are connected before the machine is wired, as in
// the window. The notice and the confirm box are recorded.
class WizardWindowDouble : public WizardTriggers
{
    Q_OBJECT

public:
    WizardWindowDouble();

    // The clock the walk's roster judges silence by: it moves only when a test moves it.
    std::chrono::steady_clock::time_point now{};
    WizardWalk walk{[this] { return now; }};
    RecordingNotice notice;
    PrimaryPortWalk primary;
    WizardMachine machine;
    QPushButton discoveryNext;
    QPushButton primaryNext;

    QStringList entered; // entry slots, in the order they ran
    bool confirmBoxVisible = false;
    bool primaryNextEnabled = false;
    QStringList boxChanges; // "box on" / "box off" / "next on" / "next off" as they change

    // Runs the machine until it rests in Discovery.
    bool startAndDiscover();

public Q_SLOTS:
    void initIdealState();
    void initdiscoveryState();
    void initPersistentDisplayCheckState();
    void initConfigureHDMI1CheckState();
    void initConfigureHDMI2CheckState();
    void initEDID1ConfigStateState();
    void on_pushButton_Next_clicked();
    void on_pushButtonNextOnPrimaryConfig_clicked();

public:
    // The players the discovery page's Next hands to the walk.
    QList<VYXData> ticked;
};
