/*
 * Acts as the person at the players of a simulated LAN, reading instructions from the service logs
 * and answering them with vesk-simctl commands run as the nodes. cableRingOfTwo builds on
 * portTypeCount and cableSecondPortTo, which in turn uses firstDisplayOf.
 */
#include "simlanperson.h"

#include "simlanplayer.h"

#include <QRegularExpression>
#include <QTest>

namespace simlanperson {

int portTypeCount(const SimLanNode &player, int type)
{
    return serviceLog(player).count(QStringLiteral("Setting VYX to Display state to [%1]").arg(type));
}

QStringList firstDisplayOf(const SimLan &lan, const SimLanNode &player)
{
    static const QRegularExpression described(QStringLiteral("maker (\\w+), name \"([^\"]*)\", serial \"([^\"]*)\""));
    const QRegularExpressionMatch match = described.match(QString::fromUtf8(lan.runAsNode(
        player, player.folder + QStringLiteral("/vesk-simctl"), {QStringLiteral("edid"), QStringLiteral("1")})));
    // A match yields three captures (maker, name and serial) once the whole match is dropped.
    return match.hasMatch() ? match.capturedTexts().mid(1) : QStringList();
}

bool cableSecondPortTo(const SimLan &lan, const SimLanNode &backup, const SimLanNode &player)
{
    const QStringList display = firstDisplayOf(lan, player);
    if (display.size() != 3)
        return false;
    const QString simctl = backup.folder + QStringLiteral("/vesk-simctl");
    // The return value depends only on the display being read; the output of these two runs is
    // discarded.
    lan.runAsNode(backup, simctl, QStringList{QStringLiteral("set-edid"), QStringLiteral("2")} + display);
    lan.runAsNode(backup, simctl, {QStringLiteral("plug"), QStringLiteral("2")});
    return true;
}

bool cableRingOfTwo(const SimLan &lan, int timeoutMs)
{
    const QList<SimLanNode> &players = lan.players();
    if (players.size() != 2)
        return false;
    // Counts are taken before waiting, so only requests made after this call count.
    QList<int> asked{portTypeCount(players.at(0), 1), portTypeCount(players.at(1), 1)};
    QList<int> cabled;
    while (cabled.size() < 2) {
        int current = -1;
        const bool heard = QTest::qWaitFor(
            [&] {
                // If both players asked since the last check, the higher index is taken first.
                // Each wait gets the full timeoutMs.
                for (int i = 0; i < 2; ++i)
                    if (!cabled.contains(i) && portTypeCount(players.at(i), 1) > asked.at(i))
                        current = i;
                return current >= 0;
            },
            timeoutMs);
        // The cable runs from the other player's second port to the asking player's display.
        if (!heard || !cableSecondPortTo(lan, players.at(1 - current), players.at(current)))
            return false;
        cabled << current;
    }
    return true;
}

int waitForRebootAsk(const SimLan &lan, const QList<int> &waiting, int timeoutMs)
{
    int asking = 0;
    const bool asked = QTest::qWaitFor(
        [&] {
            // When several players ask at once, the last of them in waiting is returned.
            for (const int index : waiting)
                if (simlanplayer::fileOf(lan.players().at(index - 1), QStringLiteral("system-commands.log"))
                        .contains("shutdown -r now"))
                    asking = index;
            return asking != 0;
        },
        timeoutMs);
    return asked ? asking : 0;
}

} // namespace simlanperson
