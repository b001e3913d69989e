#include "platform/posix/terminal_description_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "terminal/terminfo_entry.hpp"
#include "platform/posix/terminfo_search.hpp"

namespace veltrane {
namespace {

// ncurses reads no more of an entry's file than this.
constexpr std::size_t longestEntryFile = 32768 + 1;

// The bytes of a regular file, or nothing when there is none to read there.
// Not blocking: a FIFO put in an entry's place is no file and waits for nobody.
std::optional<std::string> readEntryFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status{};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace(longestEntryFile, '\0');
        std::size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t count = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (count > 0) {
                got += static_cast<std::size_t>(count);
            } else if (count == 0 || errno != EINTR) {
                break;
            }
        }
        bytes->resize(got);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

TerminalDescription readTerminalDescription(const char* term) {
    if (term == nullptr || !isTerminfoEntryName(term)) return {};
    TerminfoEnvironment environment;
    environment.terminfo = std::getenv("TERMINFO");
    environment.home = std::getenv("HOME");
    environment.terminfoDirs = std::getenv("TERMINFO_DIRS");
    environment.trusted = ::getuid() == ::geteuid() && ::getgid() == ::getegid();
    // The first file that is a readable entry; a broken one is passed over, as ncurses does.
    for (const std::string& folder : terminfoFolders(environment))
        for (const std::string& path : terminfoEntryPaths(folder, term))
            if (const std::optional<std::string> bytes = readEntryFile(path))
                if (const std::optional<TerminfoEntry> entry = parseTerminfoEntry(*bytes))
                    return describeTerminfoEntry(*entry);
    return {};
}

}  // namespace veltrane
