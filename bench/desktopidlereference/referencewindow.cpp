// The toolkit's floor for bench/desktop-idle: a plain widgets window the size of the monitoring
// window (seven tenths of the screen), with four tabs, a table and a label that shows the time
// once a second.

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTabWidget window;
    window.setWindowTitle(QStringLiteral("Reference window"));
    window.resize(application.primaryScreen()->availableGeometry().size() * 0.7);

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *clock = new QLabel;
    layout->addWidget(clock);
    auto *table = new QTableWidget(5, 4);
    table->setHorizontalHeaderLabels({QStringLiteral("Application"), QStringLiteral("State"),
                                      QStringLiteral("Restarts"), QStringLiteral("Last change")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(row, column, new QTableWidgetItem(QStringLiteral("row %1, %2").arg(row).arg(column)));
    }
    layout->addWidget(table);
    window.addTab(page, QStringLiteral("Application Monitor"));
    for (const char *title : {"Player Failover", "Remote Server Monitor", "Advanced"})
        window.addTab(new QWidget, QString::fromLatin1(title));

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, clock,
                     [clock] { clock->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    tick.start(1000);
    window.show();
    return application.exec();
}
