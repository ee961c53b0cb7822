#include "wizardwindowdouble.h"

#include <QTest>

WizardWindowDouble::WizardWindowDouble() : primary(walk, notice)
{
    connect(&discoveryNext, &QPushButton::clicked, this, &WizardWindowDouble::on_pushButton_Next_clicked);
    connect(&primaryNext, &QPushButton::clicked, this, &WizardWindowDouble::on_pushButtonNextOnPrimaryConfig_clicked);

    using S = WizardState;
    machine.enterWith(S::Ideal, this, &WizardWindowDouble::initIdealState);
    machine.enterWith(S::Discovery, this, &WizardWindowDouble::initdiscoveryState);
    machine.enterWith(S::PersistentCheck, this, &WizardWindowDouble::initPersistentDisplayCheckState);
    machine.enterWith(S::Hdmi1, this, &WizardWindowDouble::initConfigureHDMI1CheckState);
    machine.enterWith(S::Hdmi2, this, &WizardWindowDouble::initConfigureHDMI2CheckState);
    machine.enterWith(S::Edid1, this, &WizardWindowDouble::initEDID1ConfigStateState);
    machine.addTransitions(this, &discoveryNext, &primaryNext);

    connect(&primary, &PrimaryPortWalk::checkforHDMI1Connected, this, &WizardWindowDouble::checkforHDMI1Connected,
            Qt::DirectConnection);
    connect(&primary, &PrimaryPortWalk::checkforHDMI2Disconnected, this, &WizardWindowDouble::checkforHDMI2Disconnected,
            Qt::DirectConnection);
    connect(&primary, &PrimaryPortWalk::checkPersistentDisplay, this, &WizardWindowDouble::checkPersistentDisplay,
            Qt::DirectConnection);
    connect(&primary, &PrimaryPortWalk::changeToPrimaryPortState, this, &WizardWindowDouble::changeToPrimaryPortState,
            Qt::DirectConnection);
    connect(&primary, &PrimaryPortWalk::confirmBoxVisible, this, [this](bool visible) {
        if (visible != confirmBoxVisible)
            boxChanges << (visible ? QStringLiteral("box on") : QStringLiteral("box off"));
        confirmBoxVisible = visible;
    });
    connect(&primary, &PrimaryPortWalk::primaryNextEnabled, this, [this](bool enabled) {
        if (enabled != primaryNextEnabled)
            boxChanges << (enabled ? QStringLiteral("next on") : QStringLiteral("next off"));
        primaryNextEnabled = enabled;
    });
}

bool WizardWindowDouble::startAndDiscover()
{
    machine.start();
    return QTest::qWaitFor(
        [this] { return machine.machine().configuration().contains(machine.state(WizardState::Discovery)); });
}

void WizardWindowDouble::initIdealState()
{
    entered << QStringLiteral("Ideal");
    walk.setCurrentState(WizardState::Ideal);
    Q_EMIT signalDisoveryNext();
}

void WizardWindowDouble::initdiscoveryState()
{
    entered << QStringLiteral("Discovery");
}

void WizardWindowDouble::initPersistentDisplayCheckState()
{
    entered << QStringLiteral("PersistentCheck");
    primary.persistentCheck();
}

void WizardWindowDouble::initConfigureHDMI1CheckState()
{
    entered << QStringLiteral("Hdmi1");
    primary.hdmi1Check();
}

void WizardWindowDouble::initConfigureHDMI2CheckState()
{
    entered << QStringLiteral("Hdmi2");
    primary.hdmi2Check();
}

void WizardWindowDouble::initEDID1ConfigStateState()
{
    entered << QStringLiteral("Edid1");
    walk.setCurrentState(WizardState::Edid1);
}

void WizardWindowDouble::on_pushButton_Next_clicked()
{
    primary.begin(ticked);
}

void WizardWindowDouble::on_pushButtonNextOnPrimaryConfig_clicked()
{
    primary.primaryNext();
}
