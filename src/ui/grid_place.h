#pragma once
// Places a widget into a grid cell the way the panel layout describes it: the sides
// it sticks to ("w", "we", "nwse", ...; empty centres it) and the outer spacing
// before and after it in both directions, in pixels.

#include <QString>
#include <utility>

class QGridLayout;
class QWidget;

namespace zachs {

using Pad = std::pair<int, int>;

inline Pad pad(int both) { return {both, both}; }

// Wraps `widget` in a transparent cell holder that carries the spacing and the
// alignment; the holder fills its grid cell. Returns the holder.
QWidget* place(QGridLayout* grid, QWidget* widget, int row, int column, const QString& sticky,
               Pad padx, Pad pady, int row_span = 1, int column_span = 1);

// The alignment that a sticky text gives inside a cell.
Qt::Alignment sticky_alignment(const QString& sticky);

} // namespace zachs
