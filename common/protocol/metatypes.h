#pragma once

// Registers every record that travels through queued signal connections. Each
// program calls it once before it makes connections.
namespace protocol {
void registerMetaTypes();
}
