// The desktop-session probe: which sessions count as Wayland, and that only they
// move the program to the X11 plug-in, overriding whatever the user had set.

#include "desktop/desktopinfo.h"

#include <QTest>

namespace {

// Sets or, for an empty value, removes an environment variable of this process.
void setVariable(const char *name, const QString &value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

} // namespace

class TestDesktopInfo : public QObject
{
    Q_OBJECT

private:
    // The QT_QPA_PLATFORM value from before the tests. qgetenv gives an empty array when it was
    // unset, and cleanup then puts it back as empty rather than removing it.
    QByteArray savedPlatform;

private Q_SLOTS:
    void initTestCase() { savedPlatform = qgetenv("QT_QPA_PLATFORM"); }

    // Runs after every row, so one row's variables do not reach the next. The two session
    // variables are removed, not restored.
    void cleanup()
    {
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("QT_QPA_PLATFORM", savedPlatform);
    }

    // Each row gives the two variables (empty meaning unset), the expected detection, and
    // QT_QPA_PLATFORM after wayland_desktop_param(). As the rows show, the session type must be
    // exactly "wayland": "Wayland" and "wayland " do not count. A display name starting with
    // "wayland" in any case counts, while "wl-0" does not.
    void waylandSessionsRunOnX11_data()
    {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM afterwards, the user had "offscreen"

        QTest::newRow("wayland/-") << "wayland"
                                   << "" << true << QByteArray("xcb");
        QTest::newRow("Wayland/-") << "Wayland"
                                   << "" << false << QByteArray("offscreen");
        QTest::newRow("x11/Wayland-0") << "x11"
                                       << "Wayland-0" << true << QByteArray("xcb");
        QTest::newRow("-/WAYLAND-1") << ""
                                     << "WAYLAND-1" << true << QByteArray("xcb");
        QTest::newRow("-/wl-0") << ""
                                << "wl-0" << false << QByteArray("offscreen");
        QTest::newRow("wayland session/- no exact match") << "wayland "
                                                          << "" << false << QByteArray("offscreen");
        QTest::newRow("-/-") << ""
                             << "" << false << QByteArray("offscreen");
    }

    void waylandSessionsRunOnX11()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, wayland);
        QFETCH(QByteArray, platform);

        // Built from the row alone, so detection is checked apart from the real environment of the
        // test machine.
        QProcessEnvironment environment;
        if (!sessionType.isEmpty())
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), sessionType);
        if (!waylandDisplay.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        QCOMPARE(DesktopInfo(environment).waylandDetected(), wayland);

        // wayland_desktop_param() takes no environment, so the row is also set on the process
        // itself. Starting from "offscreen" shows that detection replaces the user's setting with
        // "xcb", and that the setting is otherwise left untouched.
        setVariable("XDG_SESSION_TYPE", sessionType);
        setVariable("WAYLAND_DISPLAY", waylandDisplay);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        wayland_desktop_param();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
    }

    // Each of the six variables holds its own name in lower case, so a getter that read the wrong
    // variable would return another variable's name and fail.
    void eachVariableIsKeptUnderItsName()
    {
        const char *names[] = {"XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",         "WAYLAND_DISPLAY",
                               "KDE_FULL_SESSION",    "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"};
        QProcessEnvironment environment;
        for (const char *name : names)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(name).toLower());
        const DesktopInfo desktop(environment);
        QCOMPARE(desktop.currentDesktop(), QStringLiteral("xdg_current_desktop"));
        QCOMPARE(desktop.sessionType(), QStringLiteral("xdg_session_type"));
        QCOMPARE(desktop.waylandDisplay(), QStringLiteral("wayland_display"));
        QCOMPARE(desktop.kdeFullSession(), QStringLiteral("kde_full_session"));
        QCOMPARE(desktop.gnomeDesktopSessionId(), QStringLiteral("gnome_desktop_session_id"));
        QCOMPARE(desktop.desktopSession(), QStringLiteral("desktop_session"));
    }
};

// No window is shown, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestDesktopInfo)
#include "tst_desktopinfo.moc"
