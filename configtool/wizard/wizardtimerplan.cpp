/*
 * Starts the timer only when stopped, so a running timer keeps its interval and its countdown.
 */
#include "wizardtimerplan.h"

#include <QTimer>

void WizardTimerPlan::startIfStopped(QTimer &timer)
{
    if (!timer.isActive())
        timer.start();
}

void WizardTimerPlan::startIfStopped(QTimer &timer, int intervalMs)
{
    if (!timer.isActive())
        timer.start(intervalMs);
}
