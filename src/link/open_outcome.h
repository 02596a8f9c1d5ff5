// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The outcome of opening a port, shared by the GUI thread, which waits for it a
// bounded time, and the receiver thread, which opens the port. Whichever comes
// first decides: the receiver's report, or the GUI thread giving the open up. A
// receiver whose open was given up learns it from report() and never starts
// reading, so it never touches the status queue.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zachs {

class OpenOutcome {
public:
    struct Result {
        bool ok = false;
        std::string error; // UTF-8
    };

    // Receiver thread: reports how the open went. False when the GUI thread has
    // given the open up already; the receiver must then not start reading.
    bool report(bool ok, std::string error) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ == State::GivenUp)
                return false;
            state_ = State::Reported;
            result_ = Result{ok, std::move(error)};
        }
        reported_.notify_all();
        return true;
    }

    // GUI thread: waits at most `timeout` for the report. Without one by then, gives
    // the open up and returns nothing.
    std::optional<Result> wait_or_give_up(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!reported_.wait_for(lock, timeout, [this] { return state_ == State::Reported; })) {
            state_ = State::GivenUp;
            return std::nullopt;
        }
        return result_;
    }

private:
    enum class State { Waiting, Reported, GivenUp };
    std::mutex mutex_;
    std::condition_variable reported_;
    State state_ = State::Waiting;
    Result result_;
};

} // namespace zachs
