// The wizard's controller owns the discovery table's model for the whole process.

#include "configuration/wizardcontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "privatenetwork.h"

#include <QTest>

class TestWizardController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownsOneEmptyDiscoveryModel()
    {
        // The accessor is called twice, and the comparison needs the same pointer both times, so
        // each call returns one shared model rather than building a new one.
        VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
        QVERIFY(model);
        QCOMPARE(model, WizardController::getInst()->getVyxdiscoverymodel());
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 4);
        // The model has no QObject parent, so no Qt parent deletes it; it starts with zero rows,
        // four columns and an empty list.
        QVERIFY(!model->QObject::parent());
        QVERIFY(model->getVYXList().isEmpty());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestWizardController)
#include "tst_wizardcontroller.moc"
