#pragma once

#include "wizardstate.h"

#include <QAbstractButton>
#include <QState>
#include <QStateMachine>

#include <array>

// The wizard's state machine: the nine states, children of the machine, Ideal first. The
// transitions are signal transitions on the window's triggers and on the two Next
// buttons, so a trigger emitted by an entry slot takes effect once that slot has returned
// and one emitted from outside takes effect at once. The machine is stopped and deleted
// with its states as one object.
class WizardMachine
{
public:
    WizardMachine();
    ~WizardMachine();
    WizardMachine(const WizardMachine &) = delete;
    WizardMachine &operator=(const WizardMachine &) = delete;

    QStateMachine &machine() { return *machine_; }
    QState *state(WizardState which) const { return states[size_t(which)]; }

    // The state's entered() runs the window's entry slot.
    template <class Window>
    void enterWith(WizardState which, Window *window, void (Window::*slot)())
    {
        QObject::connect(state(which), &QState::entered, window, slot);
    }

    // Every transition of a run. The window's by-name button slots were connected before,
    // so they run before the transitions the same clicks trigger.
    template <class Window>
    void addTransitions(Window *window, const QAbstractButton *discoveryNext, const QAbstractButton *primaryNext);

    void start() { machine_->start(); }

private:
    QStateMachine *machine_;
    std::array<QState *, 9> states{};
};

template <class Window>
void WizardMachine::addTransitions(Window *window, const QAbstractButton *discoveryNext,
                                   const QAbstractButton *primaryNext)
{
    using S = WizardState;
    const auto on = [this](S from, const auto *sender, auto signal, S to) {
        state(from)->addTransition(sender, signal, state(to));
    };
    on(S::Ideal, window, &Window::signalDisoveryNext, S::Discovery);
    on(S::Discovery, discoveryNext, &QAbstractButton::clicked, S::PersistentCheck);
    on(S::Discovery, window, &Window::startOver, S::Ideal);
    on(S::PersistentCheck, window, &Window::checkforHDMI1Connected, S::Hdmi1);
    on(S::PersistentCheck, window, &Window::startOver, S::Ideal);
    on(S::Hdmi1, window, &Window::checkforHDMI2Disconnected, S::Hdmi2);
    on(S::Hdmi1, window, &Window::startOver, S::Ideal);
    on(S::Hdmi2, primaryNext, &QAbstractButton::clicked, S::Edid1);
    on(S::Hdmi2, window, &Window::checkPersistentDisplay, S::PersistentCheck);
    on(S::Hdmi2, window, &Window::startOver, S::Ideal);
    on(S::Hdmi2, window, &Window::changeToPrimaryPortState, S::Hdmi1);
    on(S::Edid1, window, &Window::startOver, S::Ideal);
    on(S::Edid1, window, &Window::signalEDID1Configured, S::Edid2);
    on(S::Edid2, window, &Window::startOver, S::Ideal);
    on(S::Edid2, window, &Window::signalEDID2Configured, S::PersistentEnable);
    on(S::PersistentEnable, window, &Window::startOver, S::Ideal);
    on(S::PersistentEnable, window, &Window::configurationCompleted, S::Final);
    on(S::Final, window, &Window::startOver, S::Ideal);
}
