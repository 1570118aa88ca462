#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace posterak {

// What a screen reader learns of a combo box. On Linux Qt names a combo box by the item it shows (its label is
// meant to reach the reader through a relation, which not every reader follows), so "Prodleva" is read as
// "5, combo box". Here the name is the box's accessible name or its label's text, and the shown item is its value;
// a box with neither keeps Qt's naming. The rest is as Qt gives it: the list and the line edit as children, and the
// actions that open and close the list.
class AccessibleComboBox : public QAccessibleWidget
{
public:
    explicit AccessibleComboBox(QComboBox* box);

    // Makes every combo box of the program answer through this interface; call before the first box is made.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QAccessibleInterface* focusChild() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* box() const;
};

} // namespace posterak
