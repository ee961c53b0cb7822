/*
 * Flattens the accessibility tree under a widget into a list of visible nodes and renders each one
 * as a short phrase of role, name and state.
 */
#include "accessibletree.h"

#include <QAccessibleInterface>
#include <QWidget>

namespace accessibletree {

namespace {

// Pre-order: each node comes before its children, and an invisible node drops its whole subtree.
void collect(QAccessibleInterface *node, QList<Node> &nodes, int depth)
{
    // Item views answer for every row of their model; far deeper is a loop.
    if (!node || !node->isValid() || depth > 40 || node->state().invisible)
        return;
    nodes << Node{
        node->role(),  node->text(QAccessible::Name), node->text(QAccessible::Description), node->state(), node->rect(),
        node->object()};
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), nodes, depth + 1);
}

} // namespace

QList<Node> visibleNodes(QWidget *root)
{
    QList<Node> nodes;
    // A widget without an accessible interface yields null here, which gives an empty list.
    collect(QAccessible::queryAccessibleInterface(root), nodes, 0);
    return nodes;
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton: return QStringLiteral("push button");
    case QAccessible::CheckBox: return QStringLiteral("check box");
    case QAccessible::Cell: return QStringLiteral("cell");
    case QAccessible::Table: return QStringLiteral("table");
    case QAccessible::List: return QStringLiteral("list");
    case QAccessible::ListItem: return QStringLiteral("list item");
    case QAccessible::PageTab: return QStringLiteral("page tab");
    case QAccessible::PageTabList: return QStringLiteral("page tab list");
    case QAccessible::EditableText: return QStringLiteral("text");
    case QAccessible::StaticText: return QStringLiteral("label");
    case QAccessible::Graphic: return QStringLiteral("image");
    case QAccessible::Client: return QStringLiteral("panel");
    case QAccessible::Pane: return QStringLiteral("pane");
    // Unlisted roles fall back to their number, so every node still gets a label.
    default: return QStringLiteral("role %1").arg(int(role));
    }
}

QString spoken(const Node &node)
{
    // A checked check box named Wrap reads "check box: Wrap, checked"; a disabled one also gets ",
    // unavailable".
    QString text = roleName(node.role) + QStringLiteral(": ") + node.name;
    // Only checkable nodes mention their checked state, so plain buttons say nothing of it.
    if (node.state.checkable)
        text += node.state.checked ? QStringLiteral(", checked") : QStringLiteral(", not checked");
    if (node.state.disabled)
        text += QStringLiteral(", unavailable");
    return text;
}

} // namespace accessibletree
