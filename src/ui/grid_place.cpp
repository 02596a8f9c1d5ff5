/*
 * Seats a widget in a grid cell through an intermediate holder: the sticky letters become the
 * alignment inside the holder, and the padding becomes the holder's margins.
 */
#include "ui/grid_place.h"

#include <QGridLayout>
#include <QWidget>

namespace zachs {

Qt::Alignment sticky_alignment(const QString& sticky) {
    const bool n = sticky.contains(QLatin1Char('n'));
    const bool s = sticky.contains(QLatin1Char('s'));
    const bool w = sticky.contains(QLatin1Char('w'));
    const bool e = sticky.contains(QLatin1Char('e'));
    Qt::Alignment a;
    // Opposite sides together set no flag, which lets the widget fill that direction: "we" yields
    // only AlignVCenter, so full width at its own height.
    if (w && !e)
        a |= Qt::AlignLeft;
    else if (e && !w)
        a |= Qt::AlignRight;
    else if (!w && !e)
        a |= Qt::AlignHCenter;
    if (n && !s)
        a |= Qt::AlignTop;
    else if (s && !n)
        a |= Qt::AlignBottom;
    else if (!n && !s)
        a |= Qt::AlignVCenter;
    return a;
}

QWidget* place(QGridLayout* grid, QWidget* widget, int row, int column, const QString& sticky,
               Pad padx, Pad pady, int row_span, int column_span) {
    auto* holder = new QWidget();
    // The name is copied once, so the widget must have its object name before this call.
    holder->setObjectName(QStringLiteral("cell_") + widget->objectName());
    auto* inner = new QGridLayout(holder);
    inner->setContentsMargins(padx.first, pady.first, padx.second, pady.second);
    inner->setSpacing(0);
    inner->addWidget(widget, 0, 0, sticky_alignment(sticky));
    grid->addWidget(holder, row, column, row_span, column_span);
    return holder;
}

} // namespace zachs
