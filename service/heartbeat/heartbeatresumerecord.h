#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace heartbeat {

// What a service that stops while it sends heartbeats leaves for the service that starts
// next, so that a restart (an upgrade, `systemctl restart`) is no death of the player: the
// new service sends heartbeats to the stored partners at once, from the port state the old
// one knew, instead of only after its first port survey (some 15 s, while the partners
// judge it down after 7 s and take its display). The wire stays as it is: the partners see
// only heartbeats that never stopped for long.
//
// The record (HeartbeatResume.state beside the settings files, root's, 0644) holds the
// kernel's boot id, the boot-time clock at the stop and the HDMI port bits. It is used
// once, and only in the boot it was written in and within maxAge of the stop: a crash
// writes none, so a killed service is taken over as a dead one, and after a reboot or a
// long stop the ports are surveyed first, as at any start.
class HeartbeatResumeRecord
{
public:
    static constexpr char fileName[] = "HeartbeatResume.state";
    static constexpr std::chrono::seconds maxAge{30};

    struct Stop {
        QString bootId;
        std::chrono::nanoseconds at{0}; // CLOCK_BOOTTIME
        int portsConnected = 0;
    };

    struct Resume {
        int portsConnected = 0;
        std::chrono::milliseconds sinceStop{0};
    };

    explicit HeartbeatResumeRecord(QString programDirectory);

    // At a stop while heartbeats are sent: the record for the next start. Returns whether
    // it was written.
    bool write(int portsConnected) const;
    // At a stop without heartbeats: no record stays behind.
    void remove() const;
    // At start: what a record of this boot at most maxAge old holds; the record is gone
    // afterwards whatever it held, and so are the temporary files of a write cut short.
    std::optional<Resume> take() const;

    // This boot's id and the boot-time clock, which also counts a suspended machine's time.
    static QString currentBootId();
    static std::chrono::nanoseconds bootTimeNow();
    // The record's text, and the stop it describes (nothing for any other text).
    static QByteArray format(const Stop &stop);
    static std::optional<Stop> parse(const QByteArray &text);

private:
    QString path() const;

    const QString programDirectory;
};

} // namespace heartbeat
