/*
 * Creates the nine states as children of one machine with Ideal initial, and stops the machine
 * before deleting it.
 */
#include "wizardmachine.h"

WizardMachine::WizardMachine() : machine_(new QStateMachine())
{
    for (QState *&state : states)
        state = new QState(machine_);
    machine_->setInitialState(state(WizardState::Ideal));
}

WizardMachine::~WizardMachine()
{
    machine_->stop();
    delete machine_;
}
