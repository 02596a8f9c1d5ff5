// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

#include "core/protocol.h"

#include "core/text.h"
#include "core/units.h"

#include <charconv>

namespace zachs {

LineKind classify_line(std::string_view line) {
    if (line.starts_with("STATUS;"))
        return LineKind::Status;
    if (line.starts_with("ERR;"))
        return LineKind::Error;
    return LineKind::Other;
}

bool parse_flag(std::string_view field) {
    return field == "1";
}

std::optional<std::int64_t> parse_position(std::string_view field) {
    field = trim(field);
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        // "+-5" is not a number.
        if (!field.empty() && field.front() == '-')
            return std::nullopt;
    }
    if (field.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto res = std::from_chars(field.data(), field.data() + field.size(), value);
    if (res.ec != std::errc{} || res.ptr != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::optional<StatusRecord> parse_status_line(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 7) {
        const auto sep = line.find(';', start);
        if (sep == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, sep - start));
        start = sep + 1;
    }
    if (fields.size() < 7 || fields[0] != "STATUS")
        return std::nullopt;
    const auto pos = parse_position(fields[6]);
    if (!pos)
        return std::nullopt;
    StatusRecord rec;
    rec.state = std::string(fields[1]);
    rec.moving = parse_flag(fields[2]);
    rec.fault = parse_flag(fields[3]);
    rec.end1 = parse_flag(fields[4]);
    rec.end2 = parse_flag(fields[5]);
    rec.pos = *pos;
    return rec;
}

std::string drop_invalid_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const Utf8Step step = utf8_step(in, i);
        if (step.valid)
            out.append(in.substr(i, step.length));
        i += step.length; // an invalid run is dropped whole
    }
    return out;
}

std::vector<std::string> LineAssembler::feed(std::string_view chunk) {
    std::vector<std::string> lines;
    const std::string text = drop_invalid_utf8(chunk);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view piece = rest.substr(0, nl);
        if (discarding_) {
            if (nl == std::string_view::npos)
                return lines; // still inside the overlong text
            discarding_ = false;
        } else if (buffer_.size() + piece.size() > max_line_) {
            buffer_.clear();
            if (nl == std::string_view::npos) {
                discarding_ = true;
                return lines;
            }
        } else {
            buffer_.append(piece);
            if (nl == std::string_view::npos)
                return lines;
            lines.emplace_back(trim(buffer_));
            buffer_.clear();
        }
        rest.remove_prefix(nl + 1);
    }
    return lines;
}

double clamp_speed(double speed) {
    if (speed < SPEED_MIN)
        speed = SPEED_MIN;
    if (speed > SPEED_MAX)
        speed = SPEED_MAX;
    return speed;
}

std::string encode_speed(double speed) {
    return "V" + format_fixed(clamp_speed(speed), 2) + "\n";
}

std::string encode_goto(std::int64_t steps) {
    return "G" + format_int(steps) + "\n";
}

} // namespace zachs
