/*
 * Gives combo boxes an accessibility interface of their own. install() registers a factory that
 * answers for QComboBox widgets; the interface reports the shown text as the value and as the
 * fallback name, reports the popup's visibility as the expanded state, and exposes the popup list
 * and, in an editable box, the line edit as children. Both of its actions toggle the popup.
 */
#include "gui/common/AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

QAccessibleInterface* comboBoxes(const QString& className, QObject* object)
{
    // Returning null leaves every other class to the other factories and to Qt's own interfaces.
    if (className == "QComboBox"_L1 && object && object->isWidgetType()) {
        return new AccessibleComboBox(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

} // namespace

AccessibleComboBox::AccessibleComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

void AccessibleComboBox::install()
{
    QAccessible::installFactory(comboBoxes);
}

QComboBox* AccessibleComboBox::box() const
{
    return static_cast<QComboBox*>(object());
}

QString AccessibleComboBox::text(QAccessible::Text t) const
{
    // An editable box shows what was typed, which may differ from the current item.
    const QString shown = box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    if (t == QAccessible::Value) {
        return shown;
    }
    const QString text = QAccessibleWidget::text(t);
    // Without an accessible name set, the shown text serves as the name.
    return (t == QAccessible::Name && text.isEmpty()) ? shown : text;
}

QAccessible::State AccessibleComboBox::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Expanded follows whether the popup list is visible right now.
    state.expanded = box()->view()->isVisible();
    state.editable = box()->isEditable();
    return state;
}

// A box that can be typed in gives the keyboard to its line edit.
QAccessibleInterface* AccessibleComboBox::focusChild() const
{
    return box()->isEditable() ? child(1) : nullptr;
}

// The list is child 0, the line edit of a box that can be typed in child 1.
int AccessibleComboBox::childCount() const
{
    return box()->isEditable() ? 2 : 1;
}

QAccessibleInterface* AccessibleComboBox::child(int index) const
{
    if (index == 0) {
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    if (index == 1 && box()->isEditable()) {
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    }
    return nullptr;
}

int AccessibleComboBox::indexOfChild(const QAccessibleInterface* child) const
{
    // Any other object, including the line edit of a box that is not editable, gives -1.
    if (child->object() == box()->view()) {
        return 0;
    }
    if (box()->isEditable() && child->object() == box()->lineEdit()) {
        return 1;
    }
    return -1;
}

QAccessibleInterface* AccessibleComboBox::childAt(int x, int y) const
{
    // Only the line edit is hit-tested, with x and y taken as screen coordinates; any other point
    // gives null.
    if (box()->isEditable() && box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y)))) {
        return child(1);
    }
    return nullptr;
}

QStringList AccessibleComboBox::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void AccessibleComboBox::doAction(const QString& actionName)
{
    // Other names are ignored; both known ones toggle the popup, so pressing while it is open
    // closes it.
    if (actionName != showMenuAction() && actionName != pressAction()) {
        return;
    }
    if (box()->view()->isVisible()) {
        box()->hidePopup();
    } else {
        box()->showPopup();
    }
}

QStringList AccessibleComboBox::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace posterak
