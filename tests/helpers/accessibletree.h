#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

class QObject;
class QWidget;

// What a screen reader gets of a window: the accessibility tree Qt offers over AT-SPI, read
// through the same interfaces.
namespace accessibletree {

struct Node {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    QRect rect; // on the screen
    QObject *object = nullptr;
};

// Every node under `root` that shows (no invisible node, nor anything under one), depth first.
QList<Node> visibleNodes(QWidget *root);

// How a screen reader speaks a node: "<role>: <name>", with ", checked" or ", not checked"
// for what can be checked and ", unavailable" for what is disabled.
QString spoken(const Node &node);

// The role as a screen reader names it ("push button", "check box", "cell", ...).
QString roleName(QAccessible::Role role);

} // namespace accessibletree
