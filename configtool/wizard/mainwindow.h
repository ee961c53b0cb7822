#pragma once

#include "data/vyxdata.h"

#include "desktop/framelessdrag.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QMainWindow>
#include <QMutex>

class Dialog;

namespace Ui {
class MainWindow;
}

namespace view {
class SystemTrayWidget;
}

// The configuration tool's one window: a frameless wizard that the title bar's
// buttons put into the tray or end, and that the tray brings back or ends.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The window of the process, built on the first call and destroyed at exit.
    static MainWindow *getInst();

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

Q_SIGNALS:
    void signalHideNoVYXLAbel();
    void signalHeartBeatStatus(PairedInfoStruct status);
    void signalSetVYXListUnderConfig(QList<VYXData> vyxlist);
    void signalRefreshSystrayList();

public Q_SLOTS:
    void onSystrayExit();
    void showApplicationEvent();
    void slotHideNoVYXLAbel();

private Q_SLOTS:
    void on_closebutton_clicked();
    void on_minimizeButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void makeconnection();

    Ui::MainWindow *ui;
    // The players of the current run; guarded by listMutex, since the discovery
    // records may reach the wizard from the receiver's thread.
    QList<VYXData> configurationList;
    QMutex listMutex;
    Dialog *dialog;
    view::SystemTrayWidget *trayWidget;
    FramelessDrag drag;
};
