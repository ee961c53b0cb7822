// A program for the application monitor to watch, told how to behave:
//   run       works a little and sleeps, like a healthy application (a few % CPU)
//   sleep     sleeps outside any futex (0 % CPU)
//   deadlock  two threads take two locks in opposite order (futex wait, 0 % CPU)
//   spin      busy loop on eight threads (up to 800 % CPU, so that it still reads
//             above 90 % on a machine busy with other work)
//   flap      spins on eight threads and sleeps by turns, a second each (hung, alive, hung...)
//   doze      idles in a futex wait and works like `run` by turns, two seconds each (hung,
//             alive, hung...), on one thread and below 1 % CPU while it idles
//   stubborn  ignores SIGTERM, then deadlocks
//   exit      ends at once
//   zombie    leaves an unreaped child of the same name, then sleeps
// "<mode> <ms>" behaves like `run` for that long first. Without arguments the mode
// comes from the file "<argv[0]>.mode" if there is one, else `run`; so a copy that the
// monitor restarts (without arguments) does what the test wrote into that file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

[[noreturn]] void sleepForever()
{
    for (;;)
        std::this_thread::sleep_for(1h);
}

void work(std::chrono::steady_clock::duration duration)
{
    volatile unsigned long sink = 0;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        ++sink;
}

void runFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        work(2ms);
        std::this_thread::sleep_for(18ms);
    }
}

// Every wait, from the first on, is a futex wait: no moment of it reads as working.
[[noreturn]] void deadlock()
{
    static std::mutex first;
    static std::mutex second;
    static std::mutex handshake;
    static std::condition_variable secondTakenChanged;
    static bool secondTaken = false; // guarded by handshake
    const std::lock_guard<std::mutex> holdFirst(first);
    std::thread other([] {
        const std::lock_guard<std::mutex> holdSecond(second);
        {
            const std::lock_guard<std::mutex> lock(handshake);
            secondTaken = true;
        }
        secondTakenChanged.notify_one();
        const std::lock_guard<std::mutex> wantFirst(first);
    });
    {
        std::unique_lock<std::mutex> lock(handshake);
        secondTakenChanged.wait(lock, [] { return secondTaken; });
    }
    const std::lock_guard<std::mutex> wantSecond(second);
    other.join();
    std::abort(); // never reached
}

[[noreturn]] void spinOneThread()
{
    volatile unsigned long sink = 0;
    for (;;)
        ++sink;
}

[[noreturn]] void spin()
{
    for (int i = 0; i < 7; ++i)
        std::thread(spinOneThread).detach();
    spinOneThread();
}

[[noreturn]] void flap()
{
    static std::atomic<bool> spinning{false};
    const auto spinWhileAsked = [] {
        volatile unsigned long sink = 0;
        for (;;) {
            if (spinning)
                ++sink;
            else
                std::this_thread::sleep_for(5ms);
        }
    };
    for (int i = 0; i < 8; ++i)
        std::thread(spinWhileAsked).detach();
    for (;;) {
        spinning = !spinning;
        std::this_thread::sleep_for(1s);
    }
}

[[noreturn]] void doze()
{
    std::mutex mutex;
    std::condition_variable never;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            never.wait_for(lock, 2s, [] { return false; });
        }
        runFor(2s);
    }
}

std::string modeFromFile(const char *program, long &delayMs)
{
    std::ifstream file(std::string(program) + ".mode");
    std::string mode;
    if (!(file >> mode))
        return "run";
    if (!(file >> delayMs))
        delayMs = 0;
    return mode;
}

} // namespace

int main(int argc, char **argv)
{
    long delayMs = 0;
    std::string mode;
    if (argc > 1) {
        mode = argv[1];
        delayMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    } else {
        mode = modeFromFile(argv[0], delayMs);
    }
    runFor(std::chrono::milliseconds(delayMs));

    if (mode == "sleep")
        sleepForever();
    if (mode == "deadlock")
        deadlock();
    if (mode == "spin")
        spin();
    if (mode == "flap")
        flap();
    if (mode == "doze")
        doze();
    if (mode == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
        deadlock();
    }
    if (mode == "exit")
        return 0;
    if (mode == "zombie") {
        if (fork() == 0)
            _exit(0);
        sleepForever();
    }
    for (;;)
        runFor(1h);
}
