#pragma once

// The maker's watchdog library (libzentu_mavo_wdt.so.1) as the service calls it.
// The watchdog is used through a handle: acquire it, make one request, release it.

#include <stdbool.h>

#ifndef ZENTU_MAVO_API
#define ZENTU_MAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void *WdtHandle;

ZENTU_MAVO_API bool OpenWdtDevice(void);
ZENTU_MAVO_API bool CloseWdtDevice(void);
// *handle must be null before the call; it holds the handle on success.
ZENTU_MAVO_API bool AcquireWdt(WdtHandle *handle);
ZENTU_MAVO_API bool ReleaseWdt(WdtHandle handle);
// *status must be 0 before the call; on success 1 means the watchdog runs.
ZENTU_MAVO_API bool GetWdtStatus(WdtHandle handle, unsigned char *status);
ZENTU_MAVO_API bool ReloadAndStartWdt(WdtHandle handle, unsigned short seconds);
ZENTU_MAVO_API bool StopWdt(WdtHandle handle);

#ifdef __cplusplus
}
#endif
