// How the ring is ordered and coloured from the pairing statuses.

#include "failoverpage/failoverlinkstates.h"
#include "protocol/failoverrecords.h"

#include <QTest>

using namespace failoverpage;

// QTest::addColumn needs a registered metatype to hold QList<PairingStatus> as a data column.
Q_DECLARE_METATYPE(failoverpage::PairingStatus)

namespace {

// 10.0.0.n, host order.
quint32 address(int n)
{
    // n must stay below 256, or it spills into the third byte of the address.
    return (10u << 24) | quint32(n);
}

PairingStatus pairing(int n, int status)
{
    // Status 1 reads as Operational and 0 as Not Connected in the expected captions. Keys run
    // key1, key2 and so on, after n.
    return PairingStatus{address(n), status, QStringLiteral("key%1").arg(n)};
}

QString describe(const std::optional<LinkLook> &look)
{
    if (!look)
        return QStringLiteral("-");
    // The names are indexed by the enum's integer value, so their order must follow LinkColour's.
    static const char *const colours[] = {"Primary", "Failover", "Standby", "Inactive"};
    return QString::fromLatin1(colours[int(look->colour)])
           + (look->style == Qt::SolidLine ? QStringLiteral("/solid") : QStringLiteral("/dotted"));
}

template <typename T, typename Text>
QString describe(const std::optional<T> &value, Text text)
{
    // An empty optional prints "-", so a field that a look leaves unset can be told apart from an
    // empty text.
    return value ? text(*value) : QStringLiteral("-");
}

// "primary standby picture | caption | tile | connector caption", "-" where the look leaves it.
QString describe(const PairingLook &look)
{
    // The text fields are printed as they stand.
    const auto same = [](const QString &text) { return text; };
    return describe(look.primary) + QLatin1Char(' ') + describe(look.standby) + QLatin1Char(' ')
           + describe(look.operational, [](bool up) { return up ? QStringLiteral("active") : QStringLiteral("grey"); })
           + QStringLiteral(" | ") + describe(look.caption, same) + QStringLiteral(" | ")
           + describe(look.tileText, same) + QStringLiteral(" | ") + describe(look.primaryCaption, same);
}

// The link is up: the primary is solid, the standby is a dotted standby and the picture is active.
const QString up = QStringLiteral("Primary/solid Standby/dotted active");
// The link is down: both connectors are inactive and dotted, and the picture is grey.
const QString down = QStringLiteral("Inactive/dotted Inactive/dotted grey");
// A takeover: the standby connector turns into a solid Failover line.
const QString tookOver = QStringLiteral("Primary/solid Failover/solid active");

} // namespace

class TestFailoverLinkStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // For these counts, with 2 to 4 entries each index pairs with the next round the ring, so 2
    // entries are each other's partners. With 1 or 5 entries no entry has a partner.
    void pairedIndex_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("partners");
        QTest::newRow("1") << 1 << QList<int>{-1};
        QTest::newRow("2") << 2 << QList<int>{1, 0};
        QTest::newRow("3") << 3 << QList<int>{1, 2, 0};
        QTest::newRow("4") << 4 << QList<int>{1, 2, 3, 0};
        QTest::newRow("5") << 5 << QList<int>{-1, -1, -1, -1, -1};
    }

    void pairedIndex()
    {
        QFETCH(int, count);
        QList<int> partners;
        for (int i = 0; i < count; ++i)
            partners.append(getPairedIndex(i, count));
        QTEST(partners, "partners");
        // Indices outside 0..count-1 also give -1.
        QCOMPARE(getPairedIndex(-1, count), -1);
        QCOMPARE(getPairedIndex(count, count), -1);
    }

    // The order starts at the entry whose selfKey matches the own key and wraps round. So key3, at
    // index 2, gives 2, 0, 1. An unknown or empty key leaves the order as given.
    void daisyChain_data()
    {
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<QList<qsizetype>>("order");
        QTest::newRow("own pairing second of three") << QStringLiteral("key3") << QList<qsizetype>{2, 0, 1};
        QTest::newRow("own pairing first") << QStringLiteral("key1") << QList<qsizetype>{0, 1, 2};
        QTest::newRow("unknown key keeps the order") << QStringLiteral("key9") << QList<qsizetype>{0, 1, 2};
        QTest::newRow("no own key keeps the order") << QString() << QList<qsizetype>{0, 1, 2};
    }

    void daisyChain()
    {
        QFETCH(QString, ownKey);
        QTEST(daisyChainOrder({pairing(1, 1), pairing(2, 1), pairing(3, 1)}, ownKey), "order");
    }

    void firstMatchStartsTheRing()
    {
        QList<PairingStatus> pairings{pairing(1, 1), pairing(2, 1), pairing(3, 1)};
        // Entries 1 and 2 now share key2. The first match, index 1, starts the ring, and the empty
        // list gives an empty order.
        pairings[2].selfKey = pairings[1].selfKey;
        QCOMPARE(daisyChainOrder(pairings, QStringLiteral("key2")), (QList<qsizetype>{1, 2, 0}));
        QVERIFY(daisyChainOrder({}, QStringLiteral("key1")).isEmpty());
    }

    void keysAreReadTrimmedUpToTheZeroByte()
    {
        PairedInfoStruct entry;
        entry.ip = address(7);
        entry.status = 1;
        // The key is stored with a leading space and a trailing tab, and is expected back trimmed.
        entry.setSelfKey(QByteArray(" key7\t"));
        const PairingStatus status = PairingStatus::fromPairedInfo(entry);
        QCOMPARE(status.selfKey, QStringLiteral("key7"));
        QCOMPARE(status.address, address(7));
        QCOMPARE(status.status, 1);
    }

    // Each look is described as in describe(const PairingLook &) above. Only the own entry's
    // caption gains "[This System]", and a tile's text names the address its content comes from.
    void linkStates_data()
    {
        QTest::addColumn<QList<PairingStatus>>("pairings");
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<QStringList>("looks");

        // Both entries are up, so each draws the plain up look and shows content from its own
        // address.
        QTest::newRow("both up")
            << QList<PairingStatus>{pairing(1, 1), pairing(2, 1)} << QStringLiteral("key1")
            << QStringList{up + " | [This System]\n10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -",
                           up + " | 10.0.0.2\n[Operational] | Content shown from \n10.0.0.2 | -"};
        // The partner is drawn by the own pairing and skipped later, although its own status
        // would show its own address on its tile.
        QTest::newRow("partner silent, taken over")
            << QList<PairingStatus>{pairing(1, 1), pairing(2, 0), pairing(3, 1)} << QStringLiteral("key1")
            << QStringList{tookOver + " | [This System]\n10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -",
                           down + " | 10.0.0.2\n[Not Connected] | Content shown from \n10.0.0.1 | -",
                           up + " | 10.0.0.3\n[Operational] | Content shown from \n10.0.0.3 | -"};
        // Entry 3 (index 2) is down and is the ring partner of entry 2, yet entry 2 keeps the
        // plain up look. Only the own pairing's takeover is shown.
        QTest::newRow("other entries by their own status")
            << QList<PairingStatus>{pairing(1, 1), pairing(2, 1), pairing(3, 0), pairing(4, 1)}
            << QStringLiteral("key1")
            << QStringList{up + " | [This System]\n10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -",
                           up + " | 10.0.0.2\n[Operational] | Content shown from \n10.0.0.2 | -",
                           down + " | 10.0.0.3\n[Not Connected] | Content shown from \n10.0.0.3 | -",
                           up + " | 10.0.0.4\n[Operational] | Content shown from \n10.0.0.4 | -"};
        // Only when the own pairing is not first: the first entry up keeps Case A.
        QTest::newRow("own pairing down")
            << QList<PairingStatus>{pairing(2, 1), pairing(1, 0)} << QStringLiteral("key1")
            << QStringList{down + " | 10.0.0.2\n[Operational] | Content shown from \n10.0.0.2 | -",
                           down + " | [This System]\n0.0.0.0\n[Not Connected] | Content shown from \n10.0.0.1 | -"};
        // The own entry is first and down, so every entry gets the down look and Not Connected.
        // This is the only row that also sets the connector caption, with each entry's own
        // address.
        QTest::newRow("off the network")
            << QList<PairingStatus>{pairing(1, 0), pairing(2, 1), pairing(3, 1)} << QStringLiteral("key1")
            << QStringList{
                   down + " | [This System]\n10.0.0.1\n[Not Connected] | Content shown from \n10.0.0.1 | 10.0.0.1",
                   down + " | 10.0.0.2\n[Not Connected] | Content shown from \n10.0.0.2 | 10.0.0.2",
                   down + " | 10.0.0.3\n[Not Connected] | Content shown from \n10.0.0.3 | 10.0.0.3"};
        // A single entry has no partner, so it is drawn by its own status alone.
        QTest::newRow("one pairing, no partner")
            << QList<PairingStatus>{pairing(1, 1)} << QStringLiteral("key1")
            << QStringList{up + " | [This System]\n10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -"};
        // Five entries have no partners, so no takeover appears and each entry follows its own
        // status.
        QTest::newRow("five pairings, no partners")
            << QList<PairingStatus>{pairing(1, 1), pairing(2, 0), pairing(3, 1), pairing(4, 1), pairing(5, 0)}
            << QStringLiteral("key1")
            << QStringList{up + " | [This System]\n10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -",
                           down + " | 10.0.0.2\n[Not Connected] | Content shown from \n10.0.0.2 | -",
                           up + " | 10.0.0.3\n[Operational] | Content shown from \n10.0.0.3 | -",
                           up + " | 10.0.0.4\n[Operational] | Content shown from \n10.0.0.4 | -",
                           down + " | 10.0.0.5\n[Not Connected] | Content shown from \n10.0.0.5 | -"};
        // Without an own key no entry is marked "[This System]".
        QTest::newRow("own device unknown")
            << QList<PairingStatus>{pairing(1, 1), pairing(2, 0)} << QString()
            << QStringList{up + " | 10.0.0.1\n[Operational] | Content shown from \n10.0.0.1 | -",
                           down + " | 10.0.0.2\n[Not Connected] | Content shown from \n10.0.0.2 | -"};
        QTest::newRow("empty") << QList<PairingStatus>{} << QStringLiteral("key1") << QStringList{};
    }

    void linkStates()
    {
        QFETCH(QList<PairingStatus>, pairings);
        QFETCH(QString, ownKey);
        QStringList looks;
        // The looks come back one per pairing, in the order the pairings were given.
        for (const PairingLook &look : failoverpage::linkStates(pairings, ownKey))
            looks.append(describe(look));
        QTEST(looks, "looks");
    }
};

QTEST_APPLESS_MAIN(TestFailoverLinkStates)
#include "tst_failoverlinkstates.moc"
