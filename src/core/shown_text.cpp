// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/shown_text.h"

#include <algorithm>

namespace zachs {

namespace {

constexpr bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool is_low_surrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The length of the line end that starts at `at`, 0 when none does.
std::size_t line_end_at(std::u16string_view text, std::size_t at) {
    switch (text[at]) {
    case u'\r':
        return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    case u'\n':
    case u'\u2029':
    case u'\uFDD0':
    case u'\uFDD1':
        return 1;
    default:
        return 0;
    }
}

// Where the cluster at `start` ends, as the caller says, made safe: at least one
// character, within the text, never inside a surrogate pair.
std::size_t safe_cluster_end(std::u16string_view text, std::size_t start,
                             const ClusterEnd& cluster_end) {
    const std::size_t n = text.size();
    std::size_t end = cluster_end(start);
    if (end <= start || end > n)
        end = start + 1;
    if (end < n && is_high_surrogate(text[end - 1]) && is_low_surrogate(text[end]))
        ++end;
    return end;
}

// The units an over-long cluster keeps before the cut mark.
std::size_t kept_of_cut(std::u16string_view cluster) {
    std::size_t keep = SHOWN_CLUSTER_MAX - 1;
    if (is_high_surrogate(cluster[keep - 1]) && is_low_surrogate(cluster[keep]))
        --keep;
    return keep;
}

// The units a cluster takes on the screen.
std::size_t shown_length(std::u16string_view cluster) {
    return cluster.size() <= SHOWN_CLUSTER_MAX ? cluster.size() : kept_of_cut(cluster) + 1;
}

// The shown text, written only from the first change on: up to then it is the
// source itself, and a text within the limits is never copied.
class ShownWriter {
public:
    explicit ShownWriter(std::u16string_view source) : source_(source) {}

    // Everything of the source before `at` is taken over as it is.
    void take_until(std::size_t at) {
        if (!active_) {
            out_.reserve(source_.size() + source_.size() / SHOWN_LINE_MAX + 16);
            active_ = true;
        }
        out_.append(source_.substr(taken_, at - taken_));
        taken_ = at;
    }
    // Shows `shown` for the source's units up to `source_end` (from where it has
    // taken so far).
    void replace(std::u16string_view shown, std::size_t source_end) {
        out_.append(shown);
        taken_ = source_end;
    }
    void insert(char16_t unit) { out_.push_back(unit); }
    // Ends the shown text at the source position `at` with the cut mark; the rest
    // of the source is left out.
    void stop_with_mark(std::size_t at) {
        take_until(at);
        out_.push_back(SHOWN_CUT_MARK);
        taken_ = source_.size();
    }
    // Ends the shown text at the source position `at`, where it is `length` units
    // long, with the cut mark; the rest of the source is left out.
    void end_with_mark(std::size_t at, std::size_t length) {
        if (!active_ || taken_ <= at)
            take_until(at);
        else
            out_.resize(length);
        out_.push_back(SHOWN_CUT_MARK);
        taken_ = source_.size();
    }

    ShownText finish() {
        if (!active_)
            return {};
        take_until(source_.size());
        return {true, std::move(out_)};
    }

private:
    std::u16string_view source_;
    std::u16string out_;
    std::size_t taken_ = 0;
    bool active_ = false;
};

// Shows an over-long cluster [start, end) cut, with its mark.
void cut_cluster(ShownWriter& out, std::u16string_view text, std::size_t start, std::size_t end) {
    const std::u16string_view cluster = text.substr(start, end - start);
    out.take_until(start);
    std::u16string shown(cluster.substr(0, kept_of_cut(cluster)));
    shown.push_back(SHOWN_CUT_MARK);
    out.replace(shown, end);
}

} // namespace

ShownText shown_text(std::u16string_view text, const ClusterEnd& cluster_end) {
    ShownWriter out(text);
    std::size_t line_length = 0; // shown units of the current line so far
    std::size_t lines = 1;       // lines shown so far, the current one included
    std::size_t at = 0;
    while (at < text.size()) {
        if (const std::size_t end_length = line_end_at(text, at)) {
            at += end_length;
            line_length = 0;
            // One line more than the limit: it shows only the mark.
            if (at < text.size() && ++lines > SHOWN_LINES_MAX) {
                out.stop_with_mark(at);
                return out.finish();
            }
            continue;
        }
        std::size_t end = safe_cluster_end(text, at, cluster_end);
        // A cluster never reaches over a line end.
        for (std::size_t i = at + 1; i < end; ++i)
            if (line_end_at(text, i)) {
                end = i;
                break;
            }
        const std::u16string_view cluster = text.substr(at, end - at);
        const std::size_t length = shown_length(cluster);
        if (line_length > 0 && line_length + length > SHOWN_LINE_MAX) {
            out.take_until(at);
            out.insert(u'\n');
            line_length = 0;
            if (++lines > SHOWN_LINES_MAX) {
                out.stop_with_mark(at);
                return out.finish();
            }
        }
        if (cluster.size() > SHOWN_CLUSTER_MAX)
            cut_cluster(out, text, at, end);
        line_length += length;
        at = end;
    }
    return out.finish();
}

ShownText shown_line(std::u16string_view text, const ClusterEnd& cluster_end,
                     std::size_t max_units) {
    max_units = std::max<std::size_t>(max_units, 1);
    ShownWriter out(text);
    std::size_t length = 0; // shown units so far
    // Where the text is cut if it turns out too long: the source position and the
    // shown length before the first cluster that would not leave room for the mark.
    std::size_t cut_at = 0;
    std::size_t cut_length = 0;
    bool cut_found = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = safe_cluster_end(text, at, cluster_end);
        const std::u16string_view cluster = text.substr(at, end - at);
        const std::size_t cluster_length = shown_length(cluster);
        if (!cut_found && length + cluster_length > max_units - 1) {
            cut_found = true;
            cut_at = at;
            cut_length = length;
        }
        if (length + cluster_length > max_units) {
            // Too long: what was shown up to the cut, and the mark.
            out.end_with_mark(cut_at, cut_length);
            return out.finish();
        }
        if (cluster.size() > SHOWN_CLUSTER_MAX)
            cut_cluster(out, text, at, end);
        length += cluster_length;
        at = end;
    }
    return out.finish();
}

} // namespace zachs
