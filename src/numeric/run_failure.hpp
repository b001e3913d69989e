#pragma once
// Run-time failures. They are raised as exceptions and caught in exactly one
// place, the run's top level, which writes the report and closes the run.
// Nothing in between catches them.
#include <string_view>

#include "numeric/raise_sites.hpp"

namespace veltrane {

namespace failure {
constexpr int illegalFunctionCall = 5;
constexpr int overflow = 6;
constexpr int divisionByZero = 11;
constexpr int typeMismatch = 13;
constexpr int inputPastEndOfFile = 62;
}  // namespace failure

// The message a failure number is reported with ("Unprintable error" for a
// number that has none).
std::string_view failureMessage(int number);

struct RunFailure {
    int number = 0;
    CodeLocation where;
};

// Raises failure `number` as from the site `where`. Operations that can fail
// take the site of their caller and pass it on, so the report names the
// calculator's call, not the console's internals.
[[noreturn]] void raiseFailure(int number, RaiseSite where);

}  // namespace veltrane
