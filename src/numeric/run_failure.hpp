#pragma once
// Run-time failures. They are raised as exceptions and caught in exactly one
// place, the run's top level, which writes the report and closes the run.
// Nothing in between catches them.
#include <cstdint>
#include <source_location>
#include <string_view>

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

// The place of the failing call as the report shows it, hhhh:hhhh.
struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend constexpr bool operator==(const CodeLocation&, const CodeLocation&) = default;
};
CodeLocation codeLocationOf(const std::source_location& where);

struct RunFailure {
    int number = 0;
    CodeLocation where;
};

// Raises failure `number` as from the call at `where`. Operations that can
// fail take a std::source_location defaulted at their caller and pass it on,
// so the report names the calculator's call, not the console's internals.
[[noreturn]] void raiseFailure(int number, std::source_location where = std::source_location::current());

}  // namespace veltrane
