/*
 * Polls every 20 ms for the application's active modal widget, and for each visible QMessageBox
 * records its title, text, icon, modality, parentlessness and buttons, lets the caller look at it,
 * then answers it. Polling starts before the action, so boxes the action opens in nested event
 * loops are caught too.
 */
#include "modalboxes.h"

#include "patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace modalboxes {

QList<Seen> answering(const std::function<void()> &action, Answer answer,
                      const std::function<void(QMessageBox *)> &shown)
{
    // done always holds, and qWaitFor checks it before waiting, so nothing is waited for after the
    // action returns.
    return answeringUntil(
        action, [](const QList<Seen> &) { return true; }, answer, shown);
}

QList<Seen> answeringUntil(const std::function<void()> &action, const std::function<bool(const QList<Seen> &)> &done,
                           Answer answer, const std::function<void(QMessageBox *)> &shown)
{
    QList<Seen> seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << Seen{box->windowTitle(), box->text(),          box->icon(),
                     box->isModal(),     !box->parentWidget(), box->standardButtons()};
        if (shown)
            shown(box);
        if (answer == Answer::Ok)
            box->button(QMessageBox::Ok)->click();
        else
            box->done(0);
    });
    watch.start();
    action();
    // The caller compares what was seen: a box that never came fails there.
    (void)QTest::qWaitFor([&] { return done(seen); }, patience::busyMachineMs);
    return seen;
}

} // namespace modalboxes
