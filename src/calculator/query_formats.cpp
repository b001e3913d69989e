#include "calculator/query_formats.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <cstdint>
#include <cstring>

#include "calculator/resistance_text.hpp"
#include "console/outside_text.hpp"

namespace veltrane {
namespace {

std::string_view connectionName(Connection connection) {
    return connection == Connection::parallel ? "parallel" : "series";
}

void appendWhole(std::string& out, std::size_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A line's own pieces, written in place into a buffer on the stack and
// appended at once: no piece grows the string by itself.
struct LineBuffer {
    static constexpr std::size_t room = 512;  // the longest line of pieces is far shorter
    char text[room];
    char* at = text;

    void put(std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    void put(char c) { *at++ = c; }
    void screen(float value) { at = putScreenNumber(at, value); }
    void data(float value) { at = putDataNumber(at, value); }
    void whole(std::size_t value) { at = std::to_chars(at, text + room, value).ptr; }
    void appendTo(std::string& out) const { out.append(text, static_cast<std::size_t>(at - text)); }
};

// ---- Text -----------------------------------------------------------------

// The place of a common error in the set's texts, or none.
std::optional<std::size_t> commonError(float percent) {
    const double hundredths = std::nearbyint(double{percent} * 100.0);  // exact: the error is whole hundredths
    if (std::fabs(hundredths) > commonErrors) return std::nullopt;
    return static_cast<std::size_t>(hundredths + commonErrors);
}

void putSignedPercent(LineBuffer& line, const PartnerSet& set, float percent) {
    if (const auto common = commonError(percent)) {
        line.put(set.errorTexts[*common]);
    } else {
        if (percent > 0) line.put('+');
        line.screen(percent);
    }
    line.put('%');
}

void putErrorData(LineBuffer& line, const PartnerSet& set, float percent) {
    if (const auto common = commonError(percent)) {
        line.put(set.errorData[*common]);
    } else {
        line.data(percent);
    }
}

// Text from outside, its control bytes shown.
void appendOutside(std::string& out, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (plain) {
        out.append(text);
    } else {
        out.append(withControlsShown(text));
    }
}

void appendTextPrefix(std::string& out, const QuerySource& source) {
    if (source.line == 0) return;
    appendOutside(out, source.desired);
    out.push_back(' ');
    appendOutside(out, source.known);
    out.append(": ");
}

// ---- CSV ------------------------------------------------------------------

void appendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendCsvLine(std::string& out, const QuerySource& source) {
    if (source.line != 0) appendWhole(out, source.line);
    out.push_back(',');
}

// ---- JSON -----------------------------------------------------------------

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
std::size_t utf8Length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
        return 0;  // overlong, a surrogate, or beyond U+10FFFF
    }
    return length;
}

// A JSON string: control characters escaped, bytes that are no UTF-8 as U+FFFD.
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out.append("\\u00").push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else if (c >= 0x80) {
            const std::size_t length = utf8Length(text.substr(i));
            if (length == 0) {
                out.append("\\ufffd");
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out.push_back('"');
}

void putJsonStart(LineBuffer& line, const PartnerSet& set, const QuerySource& source) {
    line.put('{');
    if (source.line != 0) {
        line.put("\"line\":");
        line.whole(source.line);
        line.put(',');
    }
    // The set's name is one of ours, plain letters and digits.
    line.put("\"series\":\"");
    line.put(set.name);
    line.put("\",\"connection\":\"");
    line.put(connectionName(set.connection));
    line.put('"');
}

}  // namespace

void appendPreamble(std::string& out, QueryFormat format) {
    if (format == QueryFormat::csv) {
        out.append("line,desired,known,series,connection,rank,partner,marking,combined,error_percent,low,high,covers,"
                   "error\r\n");
    }
}

void appendAnswer(std::string& out, QueryFormat format, const PartnerSet& set, const QuerySource& source,
                  const QueryAnswer& answer) {
    switch (format) {
        case QueryFormat::text:
            for (const RankedPartner& p : answer.partners) {
                appendTextPrefix(out, source);
                const PartnerTexts& texts = set.texts[p.index];
                LineBuffer line;
                line.put(texts.screen);
                line.put("  ");
                line.put(texts.marking);
                line.put("  ");
                line.screen(p.combined);
                line.put("  ");
                putSignedPercent(line, set, p.errorPercent);
                line.put("  ");
                line.screen(p.low);
                line.put(" to ");
                line.screen(p.high);
                line.put(p.covers ? std::string_view("  covers\n") : std::string_view("  misses\n"));
                line.appendTo(out);
            }
            return;
        case QueryFormat::csv:
            for (std::size_t rank = 0; rank < answer.partners.size(); ++rank) {
                const RankedPartner& p = answer.partners[rank];
                appendCsvLine(out, source);
                LineBuffer line;
                line.data(answer.desired);
                line.put(',');
                line.data(answer.known);
                line.put(',');
                line.put(set.name);
                line.put(',');
                line.put(connectionName(set.connection));
                line.put(',');
                line.whole(rank + 1);
                line.put(',');
                line.put(set.texts[p.index].data);
                line.put(',');
                line.put(set.texts[p.index].marking);
                line.put(',');
                line.data(p.combined);
                line.put(',');
                putErrorData(line, set, p.errorPercent);
                line.put(',');
                line.data(p.low);
                line.put(',');
                line.data(p.high);
                line.put(p.covers ? std::string_view(",true,\r\n") : std::string_view(",false,\r\n"));
                line.appendTo(out);
            }
            return;
        case QueryFormat::json: {
            LineBuffer head;
            putJsonStart(head, set, source);
            head.put(",\"desired\":");
            head.data(answer.desired);
            head.put(",\"known\":");
            head.data(answer.known);
            head.put(",\"tolerance\":");
            head.put(set.toleranceData);
            head.put(",\"known_tolerance\":");
            head.put(set.knownToleranceData);
            head.put(",\"candidates\":[");
            head.appendTo(out);
            for (std::size_t rank = 0; rank < answer.partners.size(); ++rank) {
                const RankedPartner& p = answer.partners[rank];
                const PartnerTexts& texts = set.texts[p.index];
                LineBuffer line;
                if (rank > 0) line.put(',');
                line.put("{\"rank\":");
                line.whole(rank + 1);
                line.put(",\"partner\":");
                line.put(texts.data);
                line.put(",\"marking\":\"");
                line.put(texts.marking);
                line.put("\",\"combined\":");
                line.data(p.combined);
                line.put(",\"error_percent\":");
                putErrorData(line, set, p.errorPercent);
                line.put(",\"range\":[");
                line.data(p.low);
                line.put(',');
                line.data(p.high);
                line.put(p.covers ? std::string_view("],\"covers\":true}") : std::string_view("],\"covers\":false}"));
                line.appendTo(out);
            }
            out.append("]}\n");
            return;
        }
    }
}

void appendRefusal(std::string& out, QueryFormat format, const PartnerSet& set, const QuerySource& source,
                   std::string_view message) {
    switch (format) {
        case QueryFormat::text:
            if (source.line != 0) out.append(withControlsShown(source.input)).append(": ");
            out.append("error: ").append(message).append("\n");
            return;
        case QueryFormat::csv:
            appendCsvLine(out, source);
            appendCsvField(out, withControlsShown(source.desired));
            out.push_back(',');
            appendCsvField(out, withControlsShown(source.known));
            out.append(",").append(set.name).append(",").append(connectionName(set.connection)).append(",,,,,,,,,");
            appendCsvField(out, message);
            out.append("\r\n");
            return;
        case QueryFormat::json:
            LineBuffer start;
            putJsonStart(start, set, source);
            start.put(",\"input\":");
            start.appendTo(out);
            appendJsonString(out, source.input);
            out.append(",\"error\":");
            appendJsonString(out, message);
            out.append("}\n");
            return;
    }
}

}  // namespace veltrane
