// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// Places a widget into a grid cell the way the panel layout describes it: the sides
// it sticks to ("w", "we", "nwse", ...; empty centres it) and the outer spacing
// before and after it in both directions, in pixels.

#include <QList>
#include <QString>
#include <utility>

class QGridLayout;
class QWidget;

namespace zachs {

using Pad = std::pair<int, int>;

inline Pad pad(int both) {
    return {both, both};
}

// Wraps `widget` in a transparent cell holder that carries the spacing and the
// alignment; the holder fills its grid cell. Returns the holder.
QWidget* place(QGridLayout* grid, QWidget* widget, int row, int column, const QString& sticky,
               Pad padx, Pad pady, int row_span = 1, int column_span = 1);

// The alignment that a sticky text gives inside a cell.
Qt::Alignment sticky_alignment(const QString& sticky);

} // namespace zachs

#include <QGridLayout>
#include <QMap>

namespace zachs {

// A grid whose row and column weights share out only the space beyond the natural
// size: each line gets its natural size plus its weight's share of the extra space
// (a window 50 pixels wider than natural with weights 3 and 2 widens the columns by
// 30 and 20). Qt's own stretch factors share out the whole size instead, so this
// layout sets them for every geometry from the natural sizes.
class WeightedGrid : public QGridLayout {
public:
    explicit WeightedGrid(QWidget* parent = nullptr);

    void set_column_weight(int column, int weight);
    void set_row_weight(int row, int weight);
    int column_weight(int column) const { return column_weights_.value(column, 0); }
    int row_weight(int row) const { return row_weights_.value(row, 0); }

    void setGeometry(const QRect& rect) override;

private:
    void update_anchor();
    QList<int> natural_key() const;
    QMap<int, int> column_weights_;
    QMap<int, int> row_weights_;
    bool in_layout_ = false;
    // The natural line sizes of the last natural layout, and what they were made of.
    QList<int> natural_key_;
    QList<int> col_natural_;
    QList<int> row_natural_;
};

} // namespace zachs
