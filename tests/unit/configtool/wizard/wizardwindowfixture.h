#pragma once

// The wizard window running its machine in this process (the test runs in a private network
// namespace: the window binds the command and announcement ports), fake players at the
// players' addresses that read what it queues, and a scratch data folder for its pictures.

#include "commandqueuecapture.h"
#include "tooldatafolder.h"
#include "wizardrunplayers.h"

#include "configuration/wizardcontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "wizard/mainwindow.h"
#include "wizard/silentplayerwatch.h"

#include <QStackedWidget>
#include <QTimer>

#include <chrono>
#include <memory>

class WizardWindowFixture
{
protected:
    // The fake players 1 to `players`, then the window, shown as the tool shows it.
    bool openWindow(int players)
    {
        QList<QHostAddress> addresses;
        for (int number = 1; number <= players; ++number)
            addresses << QHostAddress(wizardrunplayers::addressOf(number));
        capture = std::make_unique<CommandQueueCapture>(addresses);
        if (!capture->isValid() || !data.isValid())
            return false;
        window = std::make_unique<MainWindow>(nullptr,
                                              [this] { return std::chrono::steady_clock::now() + clockAhead; });
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window->showOnPrimaryScreen();
        auto *silence = window->findChild<SilentPlayerWatch *>();
        playersAnnouncing.setInterval(1000);
        QObject::connect(&playersAnnouncing, &QTimer::timeout, window.get(), [silence] {
            if (silence->isWatching())
                wizardrunplayers::announceAgain();
        });
        playersAnnouncing.start();
        return true;
    }

    template <class T>
    T *child(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(found);
        return found;
    }
    QString page() { return child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }

    // A start-over from the discovery page: a new channel and an empty table.
    bool startOver()
    {
        wizardrunplayers::lastAnnouncements().clear();
        IPCHandler *old = WizardController::getInst()->getHandler();
        Q_EMIT window->startOver();
        return WizardController::getInst()->getHandler() != old
               && WizardController::getInst()->getVyxdiscoverymodel()->rowCount() == 0 && page() == "pageDiscover";
    }

    // Pictures of the summary page go to a scratch data folder.
    ToolDataFolder data;
    std::unique_ptr<CommandQueueCapture> capture;
    // How far the window's clock runs ahead of the real one.
    std::chrono::milliseconds clockAhead{0};
    std::unique_ptr<MainWindow> window;
    // While a run watches the players for silence, they say again every second what they
    // announced last, as real ones do: however slow the host, none is taken for gone.
    QTimer playersAnnouncing;
};
