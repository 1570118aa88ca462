#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <initializer_list>

namespace posterak::textfit {

// The twips were drawn for the narrow fonts of the system the windows were designed on; the fonts that stand in
// for them elsewhere run wider. These keep every text readable while moving the designed places as little as
// possible.

inline int textWidth(const QWidget* control, const QString& text)
{
    return control->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// Whether the control's text fits it, with the room the style keeps around it (a button's margin and frame, a
// check box's indicator). A label that wraps fits when its lines do.
inline bool fits(const QWidget* control)
{
    const QStyle* style = control->style();
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        const int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return textWidth(button, button->text()) + chrome <= button->width();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        return textWidth(box, box->text()) + indicator <= box->width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            return label->heightForWidth(label->width()) <= label->height();
        }
        return label->fontMetrics().horizontalAdvance(label->text()) <= room.width() &&
               label->fontMetrics().height() <= room.height();
    }
    return true;
}

// A button whose text does not fit takes the width its size hint asks for; it stays put at the anchor (the side
// that keeps it inside the window and clear of its neighbours) and grows away from it. Its height stays.
inline void widen(QPushButton* button, Qt::Edge anchor)
{
    if (fits(button)) {
        return;
    }
    QRect place = button->geometry();
    const int width = std::max(place.width(), button->sizeHint().width());
    if (anchor == Qt::RightEdge) {
        place.setLeft(place.right() + 1 - width);
    } else {
        place.setWidth(width);
    }
    button->setGeometry(place);
}

// A combo box too narrow for its longest item takes the width its size hint asks for, growing to the right.
inline void widen(QComboBox* box)
{
    QRect place = box->geometry();
    place.setWidth(std::max(place.width(), box->sizeHint().width()));
    box->setGeometry(place);
}

// Controls side by side on one row, left to right: each moves right as far as it must to stand `gap` pixels clear
// of the one before it, and keeps its width.
inline void makeWay(std::initializer_list<QWidget*> row, int gap)
{
    const QWidget* before = nullptr;
    for (QWidget* control : row) {
        if (before && control->x() < before->geometry().right() + 1 + gap) {
            control->move(before->geometry().right() + 1 + gap, control->y());
        }
        before = control;
    }
}

// Labels and check boxes keep their places; when a text does not fit, the whole group steps down in font size
// together until every text fits, so texts side by side stay alike. It stops at the smallest readable size.
inline void shrinkFonts(std::initializer_list<QWidget*> controls)
{
    constexpr qreal SMALLEST = 6.0;
    constexpr qreal STEP = 0.25;
    const auto allFit = [&controls] {
        return std::all_of(controls.begin(), controls.end(), [](const QWidget* control) { return fits(control); });
    };
    while (!allFit()) {
        bool shrunk = false;
        for (QWidget* control : controls) {
            QFont font = control->font();
            if (font.pointSizeF() - STEP >= SMALLEST) {
                font.setPointSizeF(font.pointSizeF() - STEP);
                control->setFont(font);
                shrunk = true;
            }
        }
        if (!shrunk) {
            return;
        }
    }
}

// A column whose title is cut takes the width its title asks for, as long as all columns stay inside the list.
inline void widenColumns(QTreeView* view)
{
    QHeaderView* header = view->header();
    const int inside = view->width() - 2 * view->frameWidth();
    for (int column = 0; column < header->count(); ++column) {
        const int missing = header->sectionSizeHint(column) - header->sectionSize(column);
        if (missing > 0 && header->length() + missing <= inside) {
            header->resizeSection(column, header->sectionSize(column) + missing);
        }
    }
}

} // namespace posterak::textfit
