#pragma once

#include <QByteArray>
#include <QtGlobal>

// While it lives, the desktop has no program that opens files: PATH holds only the folder of
// the recording fakes (the test environment puts it first; no opener among them), and no
// browser is named. Qt keeps the first opener it finds, so no file may have been opened in the
// process before, while an opener was on PATH.
class NoOpenerDesktop
{
public:
    NoOpenerDesktop() : path(qgetenv("PATH")), browser(qgetenv("BROWSER")), defaultBrowser(qgetenv("DEFAULT_BROWSER"))
    {
        qputenv("PATH", path.split(':').first());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NoOpenerDesktop()
    {
        qputenv("PATH", path);
        restore("BROWSER", browser);
        restore("DEFAULT_BROWSER", defaultBrowser);
    }
    NoOpenerDesktop(const NoOpenerDesktop &) = delete;
    NoOpenerDesktop &operator=(const NoOpenerDesktop &) = delete;

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (!value.isEmpty())
            qputenv(name, value);
    }

    const QByteArray path;
    const QByteArray browser;
    const QByteArray defaultBrowser;
};
