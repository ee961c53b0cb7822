#pragma once

#include "loopbackhttpserver.h"

#include <QStringList>

// Web servers on loopback that answer at once and then hold a check up, or would:
// one sends its body a byte every 100 ms, one sends a body of 2 GiB as fast as it is
// read, one redirects to itself, each answer held back 500 ms.
struct SlowWebServers {
    SlowWebServers();

    // Their addresses, in that order.
    QStringList urls() const;

    LoopbackHttpServer trickling{200};
    LoopbackHttpServer huge{200};
    LoopbackHttpServer circling;
};
