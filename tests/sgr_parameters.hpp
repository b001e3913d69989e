#pragma once
// The SGR parameters in terminal output, for the tests of what colours and
// attributes the program sends.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// Every SGR parameter in `bytes`, in order; a parameter left out counts as 0.
inline std::vector<int> sgrParameters(std::string_view bytes) {
    std::vector<int> parameters;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string_view::npos || bytes[end] != 'm') continue;
        const std::string body(bytes.substr(at + 2, end - at - 2));
        for (std::size_t from = 0; from <= body.size();) {
            const std::size_t semicolon = std::min(body.find(';', from), body.size());
            parameters.push_back(semicolon == from ? 0 : std::stoi(body.substr(from, semicolon - from)));
            from = semicolon + 1;
        }
    }
    return parameters;
}

}  // namespace veltrane
