// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "widgets/text_limits.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <string_view>

namespace zachs {

namespace {

std::u16string_view view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

QString qt_text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The grapheme clusters of `text`, by the toolkit's finder, asked about one
// window of the text at a time. The finder reads its whole text when it is made,
// and for some scripts more than once: over one line of a million Thai letters it
// took ten seconds (the word breaks of Thai come from a dictionary), over windows
// of some thousand letters the time is in proportion to the length.
//
// A window starts at a cluster boundary, so the finder sees each cluster in it as
// in the whole text; a cluster that reaches the window's end may go on beyond it,
// and is looked at again in a window of twice the size from its start.
class Clusters {
public:
    explicit Clusters(const QString& text) : text_(text) {}

    ClusterEnd ends() {
        return [this](std::size_t start) { return end_of(qsizetype(start)); };
    }

private:
    static constexpr qsizetype WINDOW = 4096;

    std::size_t end_of(qsizetype start) {
        qsizetype size = WINDOW;
        if (!finder_ || start < window_start_ || start >= window_end_)
            open(start, size);
        for (;;) {
            finder_->setPosition(start - window_start_);
            const qsizetype next = finder_->toNextBoundary();
            const qsizetype end = next < 0 ? window_end_ : window_start_ + next;
            if (end < window_end_ || window_end_ == text_.size())
                return std::size_t(std::max(end, start + 1));
            // The cluster reaches the window's end: a larger window from its start.
            size = window_start_ == start ? 2 * (window_end_ - window_start_) : WINDOW;
            open(start, size);
        }
    }

    void open(qsizetype start, qsizetype size) {
        window_start_ = start;
        window_end_ = std::min(text_.size(), start + size);
        // Never between the halves of a pair: the finder would see half a character.
        if (window_end_ < text_.size() && text_.at(window_end_ - 1).isHighSurrogate())
            ++window_end_;
        finder_.emplace(QTextBoundaryFinder::Grapheme, text_.constData() + start,
                        window_end_ - start);
    }

    const QString& text_;
    std::optional<QTextBoundaryFinder> finder_;
    qsizetype window_start_ = 0;
    qsizetype window_end_ = 0;
};

} // namespace

LimitedText limit_text(QString text) {
    ShownText shown;
    {
        Clusters clusters(text);
        shown = shown_text(view(text), clusters.ends());
    }
    if (!shown.shortened)
        return {std::move(text), false};
    text = QString();
    return {qt_text(shown.text), true};
}

QString limit_line(const QString& text, std::size_t max_units) {
    // Within the limits for certain: no finder needed.
    if (std::size_t(text.size()) <= std::min(max_units, SHOWN_CLUSTER_MAX))
        return text;
    Clusters clusters(text);
    ShownText shown = shown_line(view(text), clusters.ends(), max_units);
    return shown.shortened ? qt_text(shown.text) : text;
}

} // namespace zachs
