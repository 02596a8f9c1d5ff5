// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#pragma once
// The controller's line protocol: cutting and sorting received lines, parsing
// status and error lines, and encoding the commands the panel sends.
// Plain ASCII; no number formatting or parsing here depends on the locale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zachs {

struct StatusRecord {
    std::string state;
    bool moving = false;
    bool fault = false;
    bool end1 = false;
    bool end2 = false;
    std::int64_t pos = 0;
    double timestamp = 0.0;

    bool operator==(const StatusRecord&) const = default;
};

struct ErrorRecord {
    std::string type = "err";
    std::string line;
    double timestamp = 0.0;

    bool operator==(const ErrorRecord&) const = default;
};

using LinkRecord = std::variant<StatusRecord, ErrorRecord>;

enum class LineKind { Status, Error, Other };

// Sorts a trimmed line by its beginning (case-sensitive).
LineKind classify_line(std::string_view trimmed_line);

// A flag is true only for the exact text "1".
bool parse_flag(std::string_view field);

// Reads the position field: blanks around it and a leading sign accepted.
std::optional<std::int64_t> parse_position(std::string_view field);

// Parses a trimmed status line; empty when the line is dropped. The time stamp
// is left at 0 for the caller to fill.
std::optional<StatusRecord> parse_status_line(std::string_view trimmed_line);

// Drops bytes that are not valid UTF-8 from one chunk taken by itself.
std::string drop_invalid_utf8(std::string_view chunk);

// Cuts received bytes into trimmed lines. Text longer than `max_line` bytes
// without a line feed is discarded up to the next line feed, so the buffer never
// holds more than `max_line` bytes.
class LineAssembler {
public:
    static constexpr std::size_t DEFAULT_MAX_LINE = 4096;

    explicit LineAssembler(std::size_t max_line = DEFAULT_MAX_LINE) : max_line_(max_line) {}

    // Appends one chunk (decoded by itself) and returns the complete lines it
    // finished, trimmed, in order.
    std::vector<std::string> feed(std::string_view chunk);

    std::size_t buffered() const { return buffer_.size(); }
    bool discarding() const { return discarding_; }
    std::size_t max_line() const { return max_line_; }

private:
    std::size_t max_line_;
    std::string buffer_;
    bool discarding_ = false;
};

// Commands, complete with their terminators.
inline constexpr std::string_view CMD_STOP = "S";
inline constexpr std::string_view CMD_UP_START = "U";
inline constexpr std::string_view CMD_UP_END = "u";
inline constexpr std::string_view CMD_DOWN_START = "D";
inline constexpr std::string_view CMD_DOWN_END = "d";
inline constexpr std::string_view CMD_RESET = "Q";
inline constexpr std::string_view CMD_HOME = "H\n";
inline constexpr std::string_view CMD_SERVICE = "L\n";

inline constexpr double SPEED_MIN = 0.05;
inline constexpr double SPEED_MAX = 1.1;

// Clamps to SPEED_MIN..SPEED_MAX (infinite values too); NaN is the caller's to refuse.
double clamp_speed(double speed);

// "V" + the clamped speed with two decimals + "\n".
std::string encode_speed(double speed);

// "G" + steps + "\n".
std::string encode_goto(std::int64_t steps);

} // namespace zachs
