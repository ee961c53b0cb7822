#pragma once

#include <QWidget>

#include <memory>

class QTableView;
class VYXDiscoveryModel;

namespace Ui {
class DiscoveryTableWindow;
}

// The wizard's discovery table on its own: the table as the wizard's form has it, set up
// as the wizard does on entering its discovery state, with the model and both delegates.
// Column 0 is made as wide as the tick box, so a release on the box reaches its delegate.
class DiscoveryTableWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DiscoveryTableWindow(VYXDiscoveryModel *model, QWidget *parent = nullptr);
    ~DiscoveryTableWindow() override;

    QTableView *table() const;
    // The middle of a row's tick box, in viewport coordinates.
    QPoint boxCentre(int row) const;

private:
    std::unique_ptr<Ui::DiscoveryTableWindow> ui;
};
