#pragma once

// Registers the shared records and the application's own records that travel
// through queued signal connections. The application calls it once before it
// makes connections.
namespace application {
void registerMetaTypes();
}
