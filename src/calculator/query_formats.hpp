#pragma once
// A query's answers as text for people, CSV (RFC 4180) and JSON (one
// object a query: JSON Lines in a batch). Numbers carry the digits the
// screens would show. Appends to a string; writes nothing.
#include <cstddef>
#include <string>
#include <string_view>

#include "calculator/query.hpp"

namespace veltrane {

enum class QueryFormat { text, csv, json };

// Where a query came from: its line in a batch (0 for the command line's
// own query), its two values as written, and the whole line.
struct QuerySource {
    std::size_t line = 0;
    std::string_view desired;
    std::string_view known;
    std::string_view input;
};

// What goes before the first answer (the CSV header row).
void appendPreamble(std::string& out, QueryFormat format);
void appendAnswer(std::string& out, QueryFormat format, const PartnerSet& set, const QuerySource& source,
                  const QueryAnswer& answer);
// A query that could not be answered, in its place.
void appendRefusal(std::string& out, QueryFormat format, const PartnerSet& set, const QuerySource& source,
                   std::string_view message);

}  // namespace veltrane
