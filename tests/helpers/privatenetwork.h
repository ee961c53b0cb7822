#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdio>

// A network namespace of the test's own, with only lo up: inside it a test may
// bind the suite's fixed ports and add links and addresses without touching the
// machine's network. A mount namespace comes with it, where a test may bind its
// own files over the machine's. Everything in them vanishes with the test process.
namespace privatenetwork {

// Moves the calling process into a new network and mount namespace (its mounts
// private) and brings lo up; a normal user gets them inside a user namespace of its
// own, where the kernel allows that. Call first in main, before any thread exists (a
// namespace belongs to a thread).
bool enter(QString *error);

// Runs "ip" with the arguments inside the namespace; false (with the message) when it fails.
bool ip(const QStringList &arguments, QString *error = nullptr);

// A wired port made of a veth pair: the address ("10.1.0.1/24") on the port, both
// ends up, so the port runs until the far end (peer) is taken down.
bool addWiredPort(const QString &name, const QString &peer, const QString &address, QString *error = nullptr);

// A UDP socket of this network namespace is bound to the port. Read from the kernel's
// socket table: a probe bind could take the port from the socket under test.
bool udpPortBound(quint16 port);

} // namespace privatenetwork

// Test main that runs the whole test object inside its own network namespace.
#define VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestObject)                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QString error;                                                                                                 \
        if (!privatenetwork::enter(&error)) {                                                                          \
            std::fprintf(stderr, "no private network namespace: %s\n", qPrintable(error));                             \
            return 1;                                                                                                  \
        }                                                                                                              \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
