// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The queue that carries parsed controller records from the receiver thread to the
// GUI thread: unbounded, first in first out, one producer and one consumer, and
// neither side ever waits on it for more than the brief lock of one operation.

#include "core/protocol.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace zachs {

class StatusQueue {
public:
    // Appends a record only while `running` is set; the check and the append happen
    // under the queue's lock, so a producer whose flag was cleared by stop_producer()
    // can never add another record afterwards.
    bool push_if(const std::atomic<bool>& running, LinkRecord record) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running.load(std::memory_order_acquire))
            return false;
        items_.push_back(std::move(record));
        if (items_.size() > high_water_)
            high_water_ = items_.size();
        return true;
    }

    void push(LinkRecord record) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(record));
        if (items_.size() > high_water_)
            high_water_ = items_.size();
    }

    // Clears a producer's flag under the queue's lock: once this returns, that
    // producer adds nothing more.
    void stop_producer(std::atomic<bool>& running) {
        std::lock_guard<std::mutex> lock(mutex_);
        running.store(false, std::memory_order_release);
    }

    std::optional<LinkRecord> try_pop() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty())
            return std::nullopt;
        LinkRecord r = std::move(items_.front());
        items_.pop_front();
        return r;
    }

    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

    // The largest number of records that waited at once since the last reset.
    std::size_t high_water() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return high_water_;
    }
    void reset_high_water() {
        std::lock_guard<std::mutex> lock(mutex_);
        high_water_ = items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<LinkRecord> items_;
    std::size_t high_water_ = 0;
};

} // namespace zachs
