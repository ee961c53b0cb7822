// Linked into the test programs of a ThreadSanitizer tree only.
//
// QThread::wait() learns that a thread has ended through a mutex inside Qt, which is not
// instrumented: the sanitizer sees no order between the last things the thread did (its
// finished signal, the objects it deleted, Qt's own teardown) and what the waiting thread
// does next, typically deleting what the thread used. Here each thread's start routine is
// wrapped so that its very end is published under a std::mutex, which the sanitizer does
// see, and QThread::wait() takes that mutex before it returns true.

#include <QDeadlineTimer>
#include <QThread>

#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Threads keyed by their start argument (the QThread for Qt's threads). Never destroyed:
// threads may still end while the program's statics are torn down.
struct Ends {
    std::mutex mutex;         // guards both sets
    std::set<void *> running; // not ended yet
    std::set<void *> ended;   // ended, not waited for yet
};

Ends &ends()
{
    static Ends *const all = new Ends;
    return *all;
}

struct Start {
    void *(*routine)(void *);
    void *argument;
};

void *startAndPublishTheEnd(void *startRecord)
{
    const Start start = *static_cast<Start *>(startRecord);
    delete static_cast<Start *>(startRecord);
    void *const result = start.routine(start.argument);
    Ends &all = ends();
    const std::lock_guard<std::mutex> lock(all.mutex);
    if (all.running.erase(start.argument))
        all.ended.insert(start.argument);
    return result;
}

// After QThread::wait() said the thread has ended: meets the end of its start routine. A
// thread cancelled inside its routine never gets there; it is given up after two seconds.
void joinTheEnd(void *thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            Ends &all = ends();
            const std::lock_guard<std::mutex> lock(all.mutex);
            if (all.ended.erase(thread) || !all.running.count(thread))
                return;
        }
        std::this_thread::yield(); // Qt reported the end a few instructions early
    }
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *),
                              void *argument) noexcept
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = next<Create>("pthread_create");
    Ends &all = ends();
    {
        const std::lock_guard<std::mutex> lock(all.mutex);
        all.ended.erase(argument);
        all.running.insert(argument);
    }
    const int status = create(thread, attributes, startAndPublishTheEnd, new Start{routine, argument});
    if (status != 0) {
        const std::lock_guard<std::mutex> lock(all.mutex);
        all.running.erase(argument);
    }
    return status;
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Wait = bool (*)(QThread *, QDeadlineTimer);
    static const auto wait = next<Wait>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool done = wait(this, deadline);
    if (done)
        joinTheEnd(this);
    return done;
}
