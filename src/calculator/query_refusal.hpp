#pragma once
// A query that cannot be answered, with the sentence that says why. Raised
// by the query's parts, reported by whoever asked (the command line writes
// it on standard error, a batch answers the line with it).
#include <string>

namespace veltrane {

struct QueryRefusal {
    std::string message;
};

}  // namespace veltrane
