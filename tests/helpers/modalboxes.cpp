#include "modalboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace modalboxes {

QList<Seen> answering(const std::function<void()> &action, Answer answer,
                      const std::function<void(QMessageBox *)> &shown)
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
    return seen;
}

} // namespace modalboxes
