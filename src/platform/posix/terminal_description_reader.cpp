#include "platform/posix/terminal_description_reader.hpp"

#include <string>
#include <vector>

// Last: the terminfo header defines a macro for every capability name.
#include <term.h>

namespace veltrane {

TerminalDescription readTerminalDescription(const char* term) {
    TerminalDescription description;
    if (term == nullptr || *term == '\0') return description;
    int status = 0;
    // No descriptor: the library is only to read the entry, not to look at
    // or change the terminal itself. The status keeps it from printing.
    if (::setupterm(term, -1, &status) != 0 || status != 1) return description;
    description.found = true;
    for (const std::string& name : describedStringNames()) {
        const char* value = ::tigetstr(name.c_str());
        // Absent is null, a name that is not a string capability (char*)-1.
        if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
        description.strings.push_back({name, value});
    }
    description.erasesInBackground = ::tigetflag("bce") > 0;
    ::del_curterm(cur_term);
    return description;
}

}  // namespace veltrane
