#pragma once

// Registers the tool's records beside the protocol's, for queued connections. The
// tool calls it once before it makes connections.
namespace tooldata {
void registerMetaTypes();
}
