#include "numeric/run_failure.hpp"

#include <string_view>

namespace veltrane {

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

CodeLocation codeLocationOf(const std::source_location& where) {
    // The segment names the source file (by its base name, so the build
    // directory does not matter), the offset the line: the same call gives
    // the same address on every run and every machine.
    std::string_view file = where.file_name();
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
    const auto segment = static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
    return {segment, static_cast<std::uint16_t>(where.line())};
}

void raiseFailure(int number, std::source_location where) { throw RunFailure{number, codeLocationOf(where)}; }

}  // namespace veltrane
