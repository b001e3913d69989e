#pragma once
// Answering queries on this machine's streams: the values on hand read from
// their file, the command line's query or a batch read line by line, the
// answers written to standard output and refusals to standard error.
#include "command_line.hpp"

namespace veltrane {

// Gives the exit status: 0 when every query was answered, 1 when a batch
// line could not be or the output cannot be written, 2 for a refused
// option or value.
int runQueries(const QueryRequest& request);

}  // namespace veltrane
