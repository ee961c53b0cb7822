// Compiled into every test executable: before main() runs, the recording fakes
// of shutdown, reboot and dmidecode go first on PATH, so a test binary started by
// hand (outside ctest) can never reach the real commands either.

#include <QByteArray>
#include <QtGlobal>

namespace {

struct TestEnvironmentGuard {
    TestEnvironmentGuard()
    {
        const QByteArray fakebin = VESK_FAKEBIN_DIR;
        const QByteArray path = qgetenv("PATH");
        if (!path.startsWith(fakebin + ':'))
            qputenv("PATH", fakebin + ':' + path);
        if (qEnvironmentVariableIsEmpty("VESK_FAKEBIN_LOG"))
            qputenv("VESK_FAKEBIN_LOG", QByteArray(VESK_TEST_RECORD_DIR "/manual-run.log"));
    }
};

const TestEnvironmentGuard guard;

} // namespace
