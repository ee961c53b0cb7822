/*
 * Resolves a host name on a detached thread running getaddrinfo. Concurrent resolves of the same
 * name share one call through lookupsUnderWay. resolve() waits only as long as its CheckBound
 * allows. An unanswered lookup stays registered, so the next resolve of that name waits on the
 * same call. An answered one is removed, or replaced on the next request, so each later resolve
 * starts a fresh call.
 */
#include "hostlookup.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace serverMonitor {

namespace {

// One getaddrinfo call. Its thread touches nothing but this, so it may outlive
// every waiter, and the program.
struct Lookup {
    std::mutex mutex; // guards done, status and ipv4
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    std::string ipv4;
};

void lookUp(const std::string &host, const std::shared_ptr<Lookup> &lookup)
{
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *answer = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &answer);

    std::string ipv4;
    // Only the first IPv4 entry is used; if inet_ntop fails, the address stays empty.
    for (const addrinfo *entry = status == 0 ? answer : nullptr; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET)
            continue;
        char buffer[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer))
            ipv4 = buffer;
        break;
    }
    // The list is freed only when getaddrinfo succeeded.
    if (status == 0)
        ::freeaddrinfo(answer);

    // Results are published under the mutex before waiters are woken, so a woken waiter sees done
    // together with status and address.
    const std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->status = status;
    lookup->ipv4 = ipv4;
    lookup->done = true;
    lookup->finished.notify_all();
}

std::mutex lookupsMutex; // guards lookupsUnderWay
std::map<std::string, std::shared_ptr<Lookup>> lookupsUnderWay;

bool isDone(Lookup &lookup)
{
    const std::lock_guard<std::mutex> lock(lookup.mutex);
    return lookup.done;
}

// The lookup of the name under way, or a new one.
std::shared_ptr<Lookup> lookupOf(const std::string &host)
{
    const std::lock_guard<std::mutex> lock(lookupsMutex);
    // A new name gets an empty pointer, which the next line fills.
    std::shared_ptr<Lookup> &lookup = lookupsUnderWay[host];
    // A finished lookup still in the map is replaced, so a stale answer is never reused.
    if (!lookup || isDone(*lookup)) {
        lookup = std::make_shared<Lookup>();
        std::thread(lookUp, host, lookup).detach();
    }
    return lookup;
}

void forget(const std::string &host, const std::shared_ptr<Lookup> &lookup)
{
    const std::lock_guard<std::mutex> lock(lookupsMutex);
    const auto found = lookupsUnderWay.find(host);
    // Erased only while the entry is still this lookup, so a newer call for the name stays
    // registered.
    if (found != lookupsUnderWay.end() && found->second == lookup)
        lookupsUnderWay.erase(found);
}

} // namespace

HostLookup::Answer HostLookup::resolve(const QString &host, int waitMs, const CheckBound &bound)
{
    Answer answer;
    const std::string name = host.toStdString();
    QElapsedTimer waited;
    waited.start();
    // With no time left, no lookup starts and the answer stays unanswered.
    if (bound.waitMs(waitMs) > 0) {
        const std::shared_ptr<Lookup> lookup = lookupOf(name);
        {
            std::unique_lock<std::mutex> lock(lookup->mutex);
            // The predicate reads done with the lookup's mutex held by lock.
            answer.answered = bound.wait(lookup->finished, lock, waitMs, [&lookup] { return lookup->done; });
            answer.status = lookup->status;
            answer.ipv4 = QString::fromStdString(lookup->ipv4);
        }
        // Unanswered lookups stay registered for the next resolve to join.
        if (answer.answered)
            forget(name, lookup);
    }

    if (!answer.answered)
        qWarning("getaddrinfo() failed: no answer for %s in %lld ms", qUtf8Printable(host), waited.elapsed());
    else if (answer.status != 0)
        qWarning("getaddrinfo() failed: %s", gai_strerror(answer.status));
    return answer;
}

} // namespace serverMonitor
