// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader finds in a window: every control (button, box, field,
// list, header section, tool bar) that the accessibility interface offers
// without a name (or with only its number or its value for one), as
// "role (class object name)" texts.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

inline QStringList unnamedControls(QWidget *root)
{
    static const QList<QAccessible::Role> controls{
        QAccessible::PushButton, QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,    QAccessible::List,        QAccessible::Tree,
        QAccessible::Table,      QAccessible::ToolBar,      QAccessible::ColumnHeader, QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::PageTab,  QAccessible::Slider};
    QStringList unnamed;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || depth > 30 || node->state().invisible)
            return;
        const QAccessible::Role role = node->role();
        const QString name = node->text(QAccessible::Name).trimmed();
        // A header section named by its number is as good as no name.
        const bool numberOnly = role == QAccessible::ColumnHeader && !name.isEmpty()
                                && name.toInt() > 0 && QString::number(name.toInt()) == name;
        // A drop-down list reports its value as its name (so Qt does on Linux);
        // a screen reader names it by the label that is its buddy.
        const bool valueOnly = role == QAccessible::ComboBox && name == node->text(QAccessible::Value).trimmed()
                               && node->relations(QAccessible::Label).isEmpty();
        if (controls.contains(role) && (name.isEmpty() || numberOnly || valueOnly)) {
            QObject *object = node->object();
            unnamed.append(QStringLiteral("%1 (%2 %3)")
                               .arg(int(role))
                               .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                                    object ? object->objectName() : QString()));
        }
        // Rows and cells of big lists are content, not controls.
        if (role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (child && child->role() == QAccessible::ColumnHeader)
                    walk(child, depth + 1);
            }
            return;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return unnamed;
}
