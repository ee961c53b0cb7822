/*
 * Uses a self-pipe for signals. The handler writes the signal number as one byte into a
 * non-blocking pipe, and deliverTo reads those bytes in the event loop. The pipe is made once and
 * shared by both functions, so catchUnixSignals must run before deliverTo, which otherwise does
 * nothing.
 */
#include "unixsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void writeSignalNumber(int signalNumber)
{
    // errno is restored because the handler can interrupt code that is about to read it.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // The write does not block: when the pipe is full, the signal is dropped rather than stalling
    // the handler.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

void catchUnixSignals(std::initializer_list<int> signalNumbers)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("signal pipe");
        return;
    }
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // The listed signals are blocked while the handler runs, so one handler call cannot interrupt
    // another.
    for (int number : signalNumbers)
        sigaddset(&action.sa_mask, number);
    // Interrupted system calls resume, so no read or write anywhere fails with EINTR.
    action.sa_flags = SA_RESTART;
    action.sa_handler = writeSignalNumber;
    for (int number : signalNumbers)
        ::sigaction(number, &action, nullptr);
}

namespace unixsignals {

void deliverTo(QObject *context, std::function<void(int)> handler)
{
    if (signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler] {
        unsigned char number;
        // The loop drains every pending byte; the non-blocking read returns -1 once the pipe is
        // empty.
        while (::read(signalPipe[0], &number, 1) == 1)
            handler(number);
    });
}

} // namespace unixsignals
