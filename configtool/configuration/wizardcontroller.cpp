#include "wizardcontroller.h"

#include "discovery/vyxdiscoverymodel.h"
#include "ipc/ipchandler.h"

WizardController *WizardController::getInst()
{
    static WizardController instance;
    return &instance;
}

// The first channel is not connected: the wizard's first idle entry replaces it.
WizardController::WizardController() : vyxdiscoverymodel(new VYXDiscoveryModel(0, 4)), handler(newChannel()) {}

IPCHandler *WizardController::newChannel() const
{
    auto *channel = new IPCHandler();
    // A player whose key another address announces too gets no command until one falls silent.
    const DiscoveryRoster &roster = vyxdiscoverymodel->roster();
    channel->holdCommandsWhile([&roster](quint32 ip) { return roster.isClaimedTwice(ip); });
    return channel;
}

WizardController::~WizardController()
{
    delete vyxdiscoverymodel;
    delete handler;
}

void WizardController::resetIPCSocket()
{
    if (handler) {
        disconnect(handler, nullptr, this, nullptr);
        // The old channel may be emitting its give-up right now (give-up -> start-over ->
        // here), so it is deleted later; its port is released now for the new one.
        handler->retire();
        handler->deleteLater();
    }
    handler = newChannel();
    connect(handler, &IPCHandler::VYXNotResponding, this, &WizardController::VYXNotResponding, Qt::DirectConnection);
    connect(handler, &IPCHandler::commandAcknowledged, this, &WizardController::notifyCommandAcknowledged,
            Qt::DirectConnection);
}

void WizardController::VYXNotResponding(int ip)
{
    Q_EMIT notifyVYXNotResponding(ip);
}
