/*
 * Maps failure numbers to their report texts and throws failures as RunFailure exceptions.
 */
#include "numeric/run_failure.hpp"

#include <string_view>

namespace veltrane {

// Each view refers to a string literal, so it stays valid for the whole run.
std::string_view failureMessage(int number) {
    switch (number) {
        case failure::illegalFunctionCall: return "Illegal function call";
        case failure::overflow: return "Overflow";
        case failure::divisionByZero: return "Division by zero";
        case failure::typeMismatch: return "Type mismatch";
        case failure::inputPastEndOfFile: return "Input past end of file";
        default: return "Unprintable error";
    }
}

// The site becomes a code location before the throw, so the handler needs no RaiseSite.
void raiseFailure(int number, RaiseSite where) { throw RunFailure{number, codeLocationOf(where)}; }

}  // namespace veltrane
