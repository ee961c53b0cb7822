#pragma once

#include <QGraphicsLineItem>
#include <QObject>
#include <QPointF>

// A line of the topology scene whose end points can be animated as properties.
class LineItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT
    Q_PROPERTY(QPointF p1 READ p1 WRITE setP1)
    Q_PROPERTY(QPointF p2 READ p2 WRITE setP2)

public:
    LineItem() = default;
    explicit LineItem(const QLineF &line) : QGraphicsLineItem(line) {}
    ~LineItem() override = default;

    QPointF p1() const { return line().p1(); }
    QPointF p2() const { return line().p2(); }
    void setP1(const QPointF &point) { setLine(QLineF(point, line().p2())); }
    void setP2(const QPointF &point) { setLine(QLineF(line().p1(), point)); }
};
