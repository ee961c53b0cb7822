#pragma once

#include <QObject>

// The window's signals that drive the wizard's machine, for test windows.
class WizardTriggers : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void signalDisoveryNext();
    void startOver();
    void checkforHDMI1Connected();
    void checkforHDMI2Disconnected();
    void checkPersistentDisplay();
    void changeToPrimaryPortState();
    void signalEDID1Configured();
    void signalEDID2Configured();
    void configurationCompleted();
};
