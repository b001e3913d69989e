#include "query_run.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <io.h>
#define VELTRANE_READ _read
#define VELTRANE_WRITE _write
#define VELTRANE_OPEN _open
#define VELTRANE_CLOSE _close
#define VELTRANE_READ_ONLY (_O_RDONLY | _O_BINARY)
#else
#include <unistd.h>
#define VELTRANE_READ ::read
#define VELTRANE_WRITE ::write
#define VELTRANE_OPEN ::open
#define VELTRANE_CLOSE ::close
#define VELTRANE_READ_ONLY O_RDONLY
#endif

#include "calculator/query_refusal.hpp"
#include "calculator/resistance_text.hpp"
#include "numeric/real_number.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {
namespace {

constexpr std::size_t readSize = 64 * 1024;
constexpr std::size_t outputHeld = 64 * 1024;
constexpr std::size_t longestLine = 4096;  // no query is longer; a longer line is answered as too long

// A refusal that ends the run: the option or the file it names cannot be used.
struct RunRefusal {
    std::string message;
    int status;
};

// Standard output, written in large pieces and whenever the input would wait.
struct Output {
    std::string held;
    bool failed = false;

    void flush() {
        std::size_t done = 0;
        while (!failed && done < held.size()) {
            const auto written = VELTRANE_WRITE(1, held.data() + done, static_cast<unsigned>(held.size() - done));
            if (written > 0) {
                done += static_cast<std::size_t>(written);
            } else if (written < 0 && errno != EINTR) {
                std::fprintf(stderr, "veltrane: cannot write standard output: %s\n", std::strerror(errno));
                failed = true;
            }
        }
        held.clear();
    }
    void flushIfFull() {
        if (held.size() >= outputHeld) flush();
    }
};

// A file's descriptor, closed at the end; "-" or nothing is standard input.
struct InputFile {
    int descriptor = 0;
    bool own = false;
    explicit InputFile(const std::string& path, std::string_view what) {
        if (path.empty() || path == "-") return;
        descriptor = VELTRANE_OPEN(path.c_str(), VELTRANE_READ_ONLY);
        if (descriptor < 0) {
            throw RunRefusal{"cannot read " + std::string(what) + " " + quotedText(path) + ": " + std::strerror(errno), 2};
        }
        own = true;
    }
    ~InputFile() {
        if (own) VELTRANE_CLOSE(descriptor);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Appends what can be read now to `into`; false at the end.
    bool readMore(std::string& into, std::string_view what) {
        char buffer[readSize];
        for (;;) {
            const auto got = VELTRANE_READ(descriptor, buffer, static_cast<unsigned>(sizeof buffer));
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0) return false;
            if (errno != EINTR) throw RunRefusal{"cannot read " + std::string(what) + ": " + std::strerror(errno), 1};
        }
    }
};

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Every line of the input, as it comes, without its line end; a line longer
// than longestLine comes as its start, cut (the rest is read and dropped).
template <typename Take>
void forEachLine(InputFile& input, std::string_view what, Output* output, Take take) {
    std::string pending;
    std::size_t start = 0;
    bool cutting = false;  // pending holds the start of a line too long: its rest is dropped
    for (bool more = true; more && !(output && output->failed);) {
        if (output) output->flush();  // the answers so far are out before a read that may wait
        pending.erase(0, start);
        start = 0;
        const std::size_t kept = pending.size();
        more = input.readMore(pending, what);
        if (cutting) {
            const std::size_t end = pending.find('\n', kept);
            if (end == std::string::npos && more) {
                pending.resize(kept);
                continue;
            }
            take(std::string_view(pending).substr(0, kept), true);
            start = end == std::string::npos ? pending.size() : end + 1;
            cutting = false;
        }
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            const bool tooLong = end - start > longestLine;
            take(std::string_view(pending).substr(start, tooLong ? longestLine : end - start), tooLong);
        }
        if (pending.size() - start > longestLine) {
            pending.erase(0, start);
            start = 0;
            pending.resize(longestLine);
            cutting = more;
            if (!more) take(std::string_view(pending), true);
            if (!more) start = pending.size();
        } else if (!more && start < pending.size()) {
            take(std::string_view(pending).substr(start), false);
        }
    }
}

bool isSkipped(std::string_view line) {
    if (line.empty() || line.front() == '#') return true;
    // The header row of a CSV file of queries, in any case, blanks anywhere.
    constexpr std::string_view header = "desired,known";
    if (line.front() != 'd' && line.front() != 'D') return false;
    std::size_t matched = 0;
    for (char c : line) {
        if (isBlank(c)) continue;
        if (matched == header.size() || (c | 0x20) != header[matched]) return false;
        ++matched;
    }
    return matched == header.size();
}

// DESIRED and KNOWN, apart by blanks or by one comma (with blanks around it).
void splitQuery(std::string_view line, QuerySource& source) {
    auto fieldEnd = [&](std::size_t from) {
        while (from < line.size() && !isBlank(line[from]) && line[from] != ',') ++from;
        return from;
    };
    auto skipBlanks = [&](std::size_t from) {
        while (from < line.size() && isBlank(line[from])) ++from;
        return from;
    };
    const std::size_t firstEnd = fieldEnd(0);
    std::size_t at = skipBlanks(firstEnd);
    if (at < line.size() && line[at] == ',') at = skipBlanks(at + 1);
    const std::size_t secondEnd = fieldEnd(at);
    source.desired = line.substr(0, firstEnd);
    source.known = line.substr(at, secondEnd - at);
    if (firstEnd == 0 || secondEnd == at || skipBlanks(secondEnd) != line.size() || at == firstEnd) {
        throw QueryRefusal{"a query is DESIRED and KNOWN, apart by blanks or one comma"};
    }
}

std::vector<float> stockFrom(const std::string& path) {
    InputFile file(path, "the --stock file");
    std::vector<float> values;
    std::size_t number = 0;
    // Read whole before any answer, so a file that cannot be read (a folder,
    // say) is a bad value of the option, as one that cannot be opened is.
    const std::string what = "the --stock file " + quotedText(path);
    auto each = [&](std::string_view raw, bool cut) {
        ++number;
        const std::string_view line = trimmed(raw);
        if (cut) throw RunRefusal{"the --stock file " + quotedText(path) + " has a line too long: line " + std::to_string(number), 2};
        if (line.empty() || line.front() == '#') return;
        try {
            values.push_back(resistanceFrom(line, "--stock"));
        } catch (const QueryRefusal& refusal) {
            throw RunRefusal{refusal.message + " (" + quotedText(path) + ", line " + std::to_string(number) + ")", 2};
        }
    };
    try {
        forEachLine(file, what, nullptr, each);
    } catch (RunRefusal& refusal) {
        refusal.status = 2;
        throw;
    }
    return values;
}

// The query of one line, answered or refused in its place; false when refused.
bool answerLine(const PartnerSet& set, QueryFormat format, QuerySource& source, QueryAnswer& answer,
                std::string& out) {
    std::string message;
    try {
        splitQuery(source.input, source);
        answerQuery(set, source.desired, source.known, answer);
        appendAnswer(out, format, set, source, answer);
        return true;
    } catch (const QueryRefusal& refusal) {
        message = refusal.message;
    } catch (const RunFailure& failure) {
        message = std::string(failureMessage(failure.number));  // nothing should get here; said if it does
    }
    appendRefusal(out, format, set, source, message);
    return false;
}

int answerAll(const QueryRequest& request) {
#if defined(_WIN32)
    // Bytes as written: CSV's CR LF stays CR LF, a text line ends with LF.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    if (!setUpNumericMode()) throw RunRefusal{"floating-point support cannot be set up", 255};
    QueryOptions options = request.options;
    if (request.stockFile) options.stock = stockFrom(*request.stockFile);
    PartnerSet set;
    try {
        set = preparePartners(options);
    } catch (const QueryRefusal& refusal) {
        throw RunRefusal{refusal.message, 2};
    }

    Output output;
    QueryAnswer answer;
    appendPreamble(output.held, request.format);
    if (!request.batch) {
        try {
            answerQuery(set, request.desired, request.known, answer);
        } catch (const QueryRefusal& refusal) {
            throw RunRefusal{refusal.message, 2};
        } catch (const RunFailure& failure) {
            throw RunRefusal{std::string(failureMessage(failure.number)), 1};  // nothing should get here; said if it does
        }
        appendAnswer(output.held, request.format, set, QuerySource{}, answer);
        output.flush();
        return output.failed ? 1 : 0;
    }

    InputFile input(request.batchFile, "the batch");
    const std::string what = request.batchFile.empty() || request.batchFile == "-"
                                 ? std::string("standard input")
                                 : quotedText(request.batchFile);
    bool allAnswered = true;
    std::size_t number = 0;
    forEachLine(input, what, &output, [&](std::string_view raw, bool cut) {
        ++number;
        const std::string_view line = trimmed(raw);
        if (output.failed || (!cut && isSkipped(line))) return;
        QuerySource source{number, {}, {}, line};
        if (cut) {
            appendRefusal(output.held, request.format, set, source, "the line is too long for a query");
            allAnswered = false;
        } else {
            allAnswered = answerLine(set, request.format, source, answer, output.held) && allAnswered;
        }
        output.flushIfFull();
    });
    output.flush();
    return output.failed || !allAnswered ? 1 : 0;
}

}  // namespace

int runQueries(const QueryRequest& request) {
    try {
        return answerAll(request);
    } catch (const RunRefusal& refusal) {
        std::fprintf(stderr, "veltrane: %s\n", refusal.message.c_str());
        return refusal.status;
    }
}

}  // namespace veltrane
