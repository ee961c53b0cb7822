#pragma once

#include "fakeservicepeer.h"
#include "programdirectory.h"
#include "view/mainwindow.h"

#include <QString>

#include <memory>

// The monitoring window as the program builds it, in this process: settings in a
// throw-away program directory and a fake service on the local IPC ports (so the
// test runs in a private network namespace), never taken for missing. One per test
// program.
class WindowFixture
{
public:
    struct Platform {
        bool hardwareLed = true;
        bool serverMonitor = true;
    };

    WindowFixture() = default;
    ~WindowFixture();

    // False when the fake service could not bind its ports.
    bool start(const Platform &platform);
    void stop();

    // The service's port survey reports two ports with displays, and the survey runs again:
    // the Advanced tab's command group opens. False when it stays closed.
    bool surveyTwoPortsWithDisplays();

    view::MainWindow *window() const { return window_.get(); }
    FakeServicePeer *peer() const { return peer_.get(); }
    const ProgramDirectory &directory() const { return programDirectory; }

    // The named widget of the window; ends the test program when there is none.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window_->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the window", name);
        return found;
    }

private:
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> peer_;
    std::unique_ptr<view::MainWindow> window_;
};
