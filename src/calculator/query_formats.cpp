/*
 * Appends query answers and refusals to a caller's string as plain lines, CSV rows or one JSON
 * object per query. Partner texts and small errors are copied from what the set prepared, found
 * through each partner's index, while the remaining numbers are formatted on the spot. The answer
 * must therefore come from the same set that is passed in. A source line of 0 means the query has
 * no line number, which drops the text prefix and the JSON member but leaves an empty CSV field.
 * For CSV the preamble has to come before the first row.
 */
#include "calculator/query_formats.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <cstdint>

#include "calculator/resistance_text.hpp"
#include "console/outside_text.hpp"

namespace veltrane {
namespace {

std::string_view connectionName(Connection connection) {
    return connection == Connection::parallel ? "parallel" : "series";
}

void appendWhole(std::string& out, std::size_t value) {
    // The largest 64-bit number has 20 digits, so the conversion cannot run out of room. to_chars
    // writes no terminator, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// ---- Text -----------------------------------------------------------------

// The place of a common error in the set's texts, or none.
std::optional<std::size_t> commonError(float percent) {
    // The single nearest 0.11 times 100 is about 10.99999994, which rounds to 11 and so leads to
    // place 1011.
    const double hundredths = std::nearbyint(double{percent} * 100.0);  // exact: the error is whole hundredths
    // Exactly 10 percent either way is still common: the places run from 0 to 2000, matching the
    // loop that filled the texts.
    if (std::fabs(hundredths) > commonErrors) return std::nullopt;
    return static_cast<std::size_t>(hundredths + commonErrors);
}

void appendSignedPercent(std::string& out, const PartnerSet& set, float percent) {
    if (const auto common = commonError(percent)) {
        out.append(set.errorTexts[*common]);
    } else {
        // The prepared texts already carry their plus sign, so only a number formatted here needs
        // one added.
        if (percent > 0) out.push_back('+');
        appendScreenNumber(out, percent);
    }
    out.push_back('%');
}

// Kept apart from the signed form because a JSON number may not start with a plus; the CSV rows
// use the same unsigned form.
void appendErrorData(std::string& out, const PartnerSet& set, float percent) {
    if (const auto common = commonError(percent)) {
        out.append(set.errorData[*common]);
    } else {
        appendDataNumber(out, percent);
    }
}

// Text from outside, its control bytes shown.
void appendOutside(std::string& out, std::string_view text) {
    // Bytes from 0x80 up fail this test whether char is signed or not: they are negative in one
    // case and above 0x7F in the other. A space fails too, so only unbroken printable ASCII skips
    // the conversion.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (plain) {
        out.append(text);
    } else {
        out.append(withControlsShown(text));
    }
}

void appendTextPrefix(std::string& out, const QuerySource& source) {
    // With a line number, the values 100 and 150 give the prefix "100 150: ", so each output line
    // can be matched to its query.
    if (source.line == 0) return;
    appendOutside(out, source.desired);
    out.push_back(' ');
    appendOutside(out, source.known);
    out.append(": ");
}

// ---- CSV ------------------------------------------------------------------

void appendCsvField(std::string& out, std::string_view field) {
    // Only a comma, quote or line break forces quoting. Inside quotes a quote is doubled, so a"b
    // is written as "a""b".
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
    // The comma is written even without a number, so the later columns stay under their headings.
    if (source.line != 0) appendWhole(out, source.line);
    out.push_back(',');
}

// ---- JSON -----------------------------------------------------------------

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
std::size_t utf8Length(std::string_view text) {
    // Reads the first byte unchecked, so the text must not be empty; the caller passes only
    // positions inside its string.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms and those above 0xF4 only values past
    // the Unicode range. They keep length 0, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    // These four leads allow only part of the usual range for the second byte. ED A0 80, for
    // example, has proper continuation bytes but would encode the surrogate U+D800.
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
            // The index has already moved past the character, so the shared increment below must
            // not run.
            continue;
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out.push_back('"');
}

// Leaves the object open after the connection. The callers continue with a comma and write the
// closing brace themselves.
void appendJsonStart(std::string& out, const PartnerSet& set, const QuerySource& source) {
    out.push_back('{');
    if (source.line != 0) {
        out.append("\"line\":");
        appendWhole(out, source.line);
        out.push_back(',');
    }
    // The set's name is one of ours, plain letters and digits.
    out.append("\"series\":\"").append(set.name).append("\",\"connection\":\"");
    out.append(connectionName(set.connection)).push_back('"');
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
            // Each partner gets a full line with the prefix repeated, and the order of the lines
            // is the only sign of rank.
            for (const RankedPartner& p : answer.partners) {
                appendTextPrefix(out, source);
                const PartnerTexts& texts = set.texts[p.index];
                out.append(texts.screen).append("  ").append(texts.marking).append("  ");
                appendScreenNumber(out, p.combined);
                out.append("  ");
                appendSignedPercent(out, set, p.errorPercent);
                out.append("  ");
                appendScreenNumber(out, p.low);
                out.append(" to ");
                appendScreenNumber(out, p.high);
                out.append(p.covers ? "  covers\n" : "  misses\n");
            }
            return;
        case QueryFormat::csv:
            for (std::size_t rank = 0; rank < answer.partners.size(); ++rank) {
                const RankedPartner& p = answer.partners[rank];
                appendCsvLine(out, source);
                // The numbers are the values as read, not the text that was typed, so a marking
                // comes out here as plain ohms.
                appendDataNumber(out, answer.desired);
                out.push_back(',');
                appendDataNumber(out, answer.known);
                out.append(",").append(set.name).append(",").append(connectionName(set.connection)).append(",");
                appendWhole(out, rank + 1);
                out.push_back(',');
                out.append(set.texts[p.index].data).append(",").append(set.texts[p.index].marking).append(",");
                appendDataNumber(out, p.combined);
                out.push_back(',');
                appendErrorData(out, set, p.errorPercent);
                out.push_back(',');
                appendDataNumber(out, p.low);
                out.push_back(',');
                appendDataNumber(out, p.high);
                // The comma after the flag leaves the error column empty, which gives an answer
                // row the same number of fields as a refusal row.
                out.append(p.covers ? ",true,\r\n" : ",false,\r\n");
            }
            return;
        case QueryFormat::json:
            // One object holds the whole query and ends with a line break, so several queries give
            // one object per line. The tolerances stand once, before the candidates, because they
            // apply to each of them.
            appendJsonStart(out, set, source);
            out.append(",\"desired\":");
            appendDataNumber(out, answer.desired);
            out.append(",\"known\":");
            appendDataNumber(out, answer.known);
            out.append(",\"tolerance\":").append(set.toleranceData);
            out.append(",\"known_tolerance\":").append(set.knownToleranceData);
            out.append(",\"candidates\":[");
            for (std::size_t rank = 0; rank < answer.partners.size(); ++rank) {
                const RankedPartner& p = answer.partners[rank];
                if (rank > 0) out.push_back(',');
                const PartnerTexts& texts = set.texts[p.index];
                out.append("{\"rank\":");
                appendWhole(out, rank + 1);
                out.append(",\"partner\":").append(texts.data).append(",\"marking\":\"").append(texts.marking);
                out.append("\",\"combined\":");
                appendDataNumber(out, p.combined);
                out.append(",\"error_percent\":");
                appendErrorData(out, set, p.errorPercent);
                out.append(",\"range\":[");
                appendDataNumber(out, p.low);
                out.push_back(',');
                appendDataNumber(out, p.high);
                out.append(p.covers ? "],\"covers\":true}" : "],\"covers\":false}");
            }
            out.append("]}\n");
            return;
    }
}

void appendRefusal(std::string& out, QueryFormat format, const PartnerSet& set, const QuerySource& source,
                   std::string_view message) {
    switch (format) {
        case QueryFormat::text:
            // The whole input is shown here, not the two values, since a refused line need not
            // have split into two usable parts.
            if (source.line != 0) out.append(withControlsShown(source.input)).append(": ");
            out.append("error: ").append(message).append("\n");
            return;
        case QueryFormat::csv:
            appendCsvLine(out, source);
            // The source text is written because a refused query may have no numeric value.
            // Control bytes are made visible first and quoting is applied to the result, so a
            // comma or quote in the input cannot shift the columns.
            appendCsvField(out, withControlsShown(source.desired));
            out.push_back(',');
            appendCsvField(out, withControlsShown(source.known));
            // The run of commas leaves the columns from rank to covers empty and puts the message
            // under error.
            out.append(",").append(set.name).append(",").append(connectionName(set.connection)).append(",,,,,,,,,");
            appendCsvField(out, message);
            out.append("\r\n");
            return;
        case QueryFormat::json:
            appendJsonStart(out, set, source);
            out.append(",\"input\":");
            // The input goes in raw: appendJsonString does its own escaping, and showing the
            // control bytes first would change what a reader gets back. The error member, in place
            // of candidates, marks the object as a refusal.
            appendJsonString(out, source.input);
            out.append(",\"error\":");
            appendJsonString(out, message);
            out.append("}\n");
            return;
    }
}

}  // namespace veltrane
