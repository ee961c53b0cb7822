#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

// Answers the modal message boxes an action shows while it runs, and keeps what they showed.
namespace modalboxes {

struct Seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    bool parentless = false;
    QMessageBox::StandardButtons buttons;
};

enum class Answer {
    Ok,      // its Ok button
    Dismiss, // closed without a button
};

// `shown` sees each box before it is answered (for a screenshot, say).
QList<Seen> answering(const std::function<void()> &action, Answer answer = Answer::Ok,
                      const std::function<void(QMessageBox *)> &shown = {});

// The same for boxes that may come after the action returned: answers them until `done`
// holds for the boxes seen so far, or patience::busyMachineMs has passed.
QList<Seen> answeringUntil(const std::function<void()> &action, const std::function<bool(const QList<Seen> &)> &done,
                           Answer answer = Answer::Ok, const std::function<void(QMessageBox *)> &shown = {});

} // namespace modalboxes
