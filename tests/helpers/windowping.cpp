#include "windowping.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <utility>

struct WindowPing::Connection {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t protocols = 0;
    xcb_atom_t ping = 0;

    // Handles an event as the window manager; true when it is the answer to the ping.
    bool handle(const xcb_generic_event_t *event, uint32_t sequence);
};

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

double WindowPing::Record::percentile(double share) const
{
    if (answeredMs.isEmpty())
        return unansweredMs;
    QList<double> sorted = answeredMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted.at(std::min(sorted.size() - 1, qsizetype(share * sorted.size())));
}

double WindowPing::Record::max() const
{
    const double answered = answeredMs.isEmpty() ? 0 : *std::max_element(answeredMs.cbegin(), answeredMs.cend());
    return std::max(answered, unansweredMs);
}

QString WindowPing::Record::summary() const
{
    return QStringLiteral("%1 pings answered, median %2 ms, 99th percentile %3 ms, max %4 ms%5")
        .arg(answeredMs.size())
        .arg(median(), 0, 'f', 1)
        .arg(percentile(0.99), 0, 'f', 1)
        .arg(max(), 0, 'f', 1)
        .arg(unansweredMs > 0 ? QStringLiteral(", one unanswered after %1 ms").arg(unansweredMs, 0, 'f', 1)
                              : QString());
}

WindowPing::~WindowPing()
{
    stop();
}

bool WindowPing::start(qulonglong window, QString *error, std::chrono::milliseconds pause)
{
    stop();
    int screenNumber = 0;
    auto *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        *error = QStringLiteral("cannot reach the X server of $DISPLAY");
        return false;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screen);
    x = new Connection{connection, screen.data->root, atom(connection, "WM_PROTOCOLS"),
                       atom(connection, "_NET_WM_PING")};
    // The program answers on the root window, to the client that redirects its children.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    if (xcb_generic_error_t *refused = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, x->root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(refused);
        xcb_disconnect(connection);
        delete x;
        x = nullptr;
        *error = QStringLiteral("another client manages the windows of $DISPLAY");
        return false;
    }
    record = {};
    answeredCount = 0;
    stopping = false;
    pinger = std::thread([this, window, pause] { run(window, pause); });
    return true;
}

WindowPing::Record WindowPing::stop()
{
    if (!pinger.joinable())
        return record;
    stopping = true;
    pinger.join();
    xcb_disconnect(x->connection);
    delete x;
    x = nullptr;
    return record;
}

void WindowPing::run(qulonglong window, std::chrono::milliseconds pause)
{
    const int fd = xcb_get_file_descriptor(x->connection);
    for (uint32_t sequence = 1; !stopping; ++sequence) {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = xcb_window_t(window);
        ping.type = x->protocols;
        ping.data.data32[0] = x->ping;
        ping.data.data32[1] = sequence; // the timestamp field, echoed in the answer
        ping.data.data32[2] = xcb_window_t(window);
        xcb_send_event(x->connection, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&ping));
        xcb_flush(x->connection);
        const Clock::time_point sent = Clock::now();

        bool answered = false;
        while (!answered && !stopping) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 50);
            while (xcb_generic_event_t *event = xcb_poll_for_event(x->connection)) {
                answered = x->handle(event, sequence) || answered;
                std::free(event);
            }
            if (xcb_connection_has_error(x->connection))
                return;
        }
        if (!answered) {
            record.unansweredMs = millisecondsSince(sent);
            return;
        }
        record.answeredMs << millisecondsSince(sent);
        ++answeredCount;
        std::this_thread::sleep_for(pause);
    }
}

bool WindowPing::Connection::handle(const xcb_generic_event_t *event, uint32_t sequence)
{
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        return message->type == protocols && message->data.data32[0] == ping && message->data.data32[1] == sequence;
    }
    case XCB_MAP_REQUEST:
        xcb_map_window(connection, reinterpret_cast<const xcb_map_request_event_t *>(event)->window);
        break;
    case XCB_CONFIGURE_REQUEST: {
        // The values follow the order of the mask's bits, as in the request.
        const auto *request = reinterpret_cast<const xcb_configure_request_event_t *>(event);
        const std::pair<uint16_t, uint32_t> fields[] = {
            {XCB_CONFIG_WINDOW_X, uint32_t(request->x)},
            {XCB_CONFIG_WINDOW_Y, uint32_t(request->y)},
            {XCB_CONFIG_WINDOW_WIDTH, request->width},
            {XCB_CONFIG_WINDOW_HEIGHT, request->height},
            {XCB_CONFIG_WINDOW_BORDER_WIDTH, request->border_width},
            {XCB_CONFIG_WINDOW_SIBLING, request->sibling},
            {XCB_CONFIG_WINDOW_STACK_MODE, request->stack_mode},
        };
        uint32_t values[7];
        int count = 0;
        for (const auto &[bit, value] : fields) {
            if (request->value_mask & bit)
                values[count++] = value;
        }
        xcb_configure_window(connection, request->window, request->value_mask, values);
        break;
    }
    case XCB_CIRCULATE_REQUEST: {
        const auto *request = reinterpret_cast<const xcb_circulate_request_event_t *>(event);
        xcb_circulate_window(connection, request->place, request->window);
        break;
    }
    default: break;
    }
    xcb_flush(connection);
    return false;
}
