// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/grid_place.h"

#include <QGridLayout>
#include <QWidget>

namespace zachs {

Qt::Alignment sticky_alignment(const QString& sticky) {
    const bool n = sticky.contains(QLatin1Char('n'));
    const bool s = sticky.contains(QLatin1Char('s'));
    const bool w = sticky.contains(QLatin1Char('w'));
    const bool e = sticky.contains(QLatin1Char('e'));
    Qt::Alignment a;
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
    holder->setObjectName(QStringLiteral("cell_") + widget->objectName());
    auto* inner = new QGridLayout(holder);
    inner->setContentsMargins(padx.first, pady.first, padx.second, pady.second);
    inner->setSpacing(0);
    inner->addWidget(widget, 0, 0, sticky_alignment(sticky));
    grid->addWidget(holder, row, column, row_span, column_span);
    return holder;
}

} // namespace zachs

namespace zachs {

WeightedGrid::WeightedGrid(QWidget* parent) : QGridLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    update_anchor();
}

void WeightedGrid::set_column_weight(int column, int weight) {
    column_weights_[column] = weight;
    setColumnStretch(column, weight);
    update_anchor();
}

void WeightedGrid::set_row_weight(int row, int weight) {
    row_weights_[row] = weight;
    setRowStretch(row, weight);
    update_anchor();
}

void WeightedGrid::update_anchor() {
    // Without any weight in a direction the lines keep their natural size and the
    // grid stays in the top left corner; the extra space stays empty.
    auto any = [](const QMap<int, int>& weights) {
        for (int w : weights)
            if (w > 0)
                return true;
        return false;
    };
    Qt::Alignment a;
    if (!any(column_weights_))
        a |= Qt::AlignLeft;
    if (!any(row_weights_))
        a |= Qt::AlignTop;
    setAlignment(a);
}

namespace {
// Stretch factors that make Qt's proportional sharing give each line exactly
// natural + extra * weight / sum of weights.
QList<int> targets(const QList<int>& natural, const QList<int>& weights, int total) {
    int sum_natural = 0, sum_weights = 0;
    for (int i = 0; i < natural.size(); ++i) {
        sum_natural += natural[i];
        sum_weights += weights[i];
    }
    const int extra = total - sum_natural;
    QList<int> out = natural;
    if (extra <= 0 || sum_weights == 0)
        return {};
    int given = 0;
    int last_weighted = -1;
    for (int i = 0; i < natural.size(); ++i) {
        if (weights[i] <= 0)
            continue;
        const int share = extra * weights[i] / sum_weights;
        out[i] += share;
        given += share;
        last_weighted = i;
    }
    if (last_weighted >= 0)
        out[last_weighted] += extra - given; // rounding remainder
    for (int& v : out)
        v = std::max(v, 1);
    return out;
}
} // namespace

// Everything the natural line sizes are made of: margins, spacing, and each item's
// cell, hints and limits. Empty when an item's height depends on its width; then
// the natural sizes are always taken anew.
QList<int> WeightedGrid::natural_key() const {
    const QMargins m = contentsMargins();
    QList<int> key{m.left(),          m.top(),    m.right(),    m.bottom(), horizontalSpacing(),
                   verticalSpacing(), rowCount(), columnCount()};
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->hasHeightForWidth())
            return {};
        int r = 0, c = 0, rs = 0, cs = 0;
        getItemPosition(i, &r, &c, &rs, &cs);
        const QSize hint = item->sizeHint();
        const QSize min = item->minimumSize();
        const QSize max = item->maximumSize();
        key << r << c << rs << cs << int(item->isEmpty()) << int(item->expandingDirections())
            << int(item->alignment()) << hint.width() << hint.height() << min.width()
            << min.height() << max.width() << max.height();
    }
    return key;
}

void WeightedGrid::setGeometry(const QRect& rect) {
    if (in_layout_) {
        QGridLayout::setGeometry(rect);
        return;
    }
    in_layout_ = true;
    const int columns = columnCount();
    const int rows = rowCount();
    // Natural line sizes: lay out once at the natural size and read the cells.
    // That moves every child there and back, which repaints them all, so it is
    // done only when something the natural sizes depend on has changed (a new
    // text of the same size, as with every status line, changes nothing).
    const QList<int> key = natural_key();
    if (key.isEmpty() || key != natural_key_) {
        const QSize hint = sizeHint();
        QGridLayout::setGeometry(QRect(rect.topLeft(), hint));
        col_natural_.clear();
        row_natural_.clear();
        for (int c = 0; c < columns; ++c)
            col_natural_ << cellRect(0, c).width();
        for (int r = 0; r < rows; ++r)
            row_natural_ << cellRect(r, 0).height();
        natural_key_ = key;
    }
    const QList<int>& col_natural = col_natural_;
    const QList<int>& row_natural = row_natural_;
    QList<int> col_weights, row_weights;
    for (int c = 0; c < columns; ++c)
        col_weights << column_weight(c);
    for (int r = 0; r < rows; ++r)
        row_weights << row_weight(r);
    const QMargins m = contentsMargins();
    const QList<int> col_t = targets(col_natural, col_weights, rect.width() - m.left() - m.right());
    const QList<int> row_t =
        targets(row_natural, row_weights, rect.height() - m.top() - m.bottom());
    for (int c = 0; c < columns; ++c) {
        const int s = col_t.isEmpty() ? column_weight(c) : col_t[c];
        if (columnStretch(c) != s)
            setColumnStretch(c, s);
    }
    for (int r = 0; r < rows; ++r) {
        const int s = row_t.isEmpty() ? row_weight(r) : row_t[r];
        if (rowStretch(r) != s)
            setRowStretch(r, s);
    }
    QGridLayout::setGeometry(rect);
    in_layout_ = false;
}

} // namespace zachs
