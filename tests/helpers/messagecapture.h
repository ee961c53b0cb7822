#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt messages of this process while it exists (and passes them on to the
// previous handler), so tests can compare exact log lines.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    // The messages except those that start with the prefix.
    QStringList messagesWithout(const QString &prefix) const;
    bool contains(const QString &message) const { return messages().contains(message); }
    void clear();
};
