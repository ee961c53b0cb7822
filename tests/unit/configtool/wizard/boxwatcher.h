#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Dismisses every message box once it shows and notes "<title>|<text>|<icon>|<moment>",
// where the moment is what the test's function tells at that time.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(std::function<QString()> moment) : moment(std::move(moment))
    {
        connect(&poll, &QTimer::timeout, this, &BoxWatcher::dismiss);
        poll.start(10);
    }

    QStringList seen;

private:
    void dismiss()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(box->windowTitle(), box->text(),
                         box->icon() == QMessageBox::Warning ? QStringLiteral("warning") : QStringLiteral("other"),
                         moment());
        box->done(QMessageBox::Ok);
    }

    std::function<QString()> moment;
    QTimer poll;
};
