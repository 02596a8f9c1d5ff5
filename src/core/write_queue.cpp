// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/write_queue.h"

#include <algorithm>

namespace zachs {

void WriteQueue::append(std::string_view bytes) {
    // While head_ is in flight (or holds the rest of a partial write) it must not
    // move: new bytes wait behind it in tail_.
    if (head_.empty() && !in_flight_)
        head_.append(bytes);
    else
        tail_.append(bytes);
}

std::string_view WriteQueue::start() {
    if (in_flight_)
        return {};
    if (head_.empty())
        head_.swap(tail_);
    else if (!tail_.empty()) {
        head_ += tail_;
        tail_.clear();
    }
    if (head_.empty())
        return {};
    in_flight_ = true;
    return head_;
}

void WriteQueue::finished(std::size_t sent) {
    if (!in_flight_)
        return;
    in_flight_ = false;
    head_.erase(0, std::min(sent, head_.size()));
}

void WriteQueue::clear() {
    head_.clear();
    tail_.clear();
    in_flight_ = false;
}

} // namespace zachs
