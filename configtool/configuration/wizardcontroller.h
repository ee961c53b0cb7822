#pragma once

#include <QObject>

class IPCHandler;
class VYXDiscoveryModel;

// Owner of the wizard's current command channel. The channel is replaced at every
// return of the wizard to its idle state; its give-up reaches the wizard through
// notifyVYXNotResponding. Commands to a player the discovery table's roster finds
// claimed twice wait (DiscoveryRoster::isClaimedTwice).
class WizardController : public QObject
{
    Q_OBJECT

public:
    static WizardController *getInst();
    ~WizardController() override;

    IPCHandler *getHandler() const { return handler; }
    // The discovery table's model, for the whole process.
    VYXDiscoveryModel *getVyxdiscoverymodel() const { return vyxdiscoverymodel; }
    // A fresh channel in place of the current one; the sequence numbering goes on.
    void resetIPCSocket();

Q_SIGNALS:
    void notifyVYXNotResponding(int ip);
    // The current channel's acknowledgements (IPCHandler::commandAcknowledged).
    void notifyCommandAcknowledged(quint32 ip, quint32 messageId, quint32 seqId);

public Q_SLOTS:
    void VYXNotResponding(int ip);

private:
    WizardController();
    IPCHandler *newChannel() const;

    VYXDiscoveryModel *vyxdiscoverymodel;
    IPCHandler *handler;
};
