#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handler of local files while it lives: every URL the
// program hands to QDesktopServices::openUrl is recorded instead of opened.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder();
    ~UrlRecorder() override;

    const QList<QUrl> &urls() const { return recorded; }

Q_SIGNALS:
    void opened(const QUrl &url);

public Q_SLOTS:
    void open(const QUrl &url);

private:
    QList<QUrl> recorded;
};
