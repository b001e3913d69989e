// What the built program costs a real terminal: it runs in a pseudo-terminal
// (80x25, TERM=xterm-256color) as a user would start it, and this prints the
// bytes it writes for the first title screen, for the entry screen after the
// title's key and for the first character typed at the prompt; the system
// calls and wake-ups while the title waits (the system calls counted by
// strace when it is installed, the wake-ups from the kernel's count of the
// times the process went to sleep); the system calls of a typed character;
// the bells written when 100 KB are pasted at a prompt whose answer is full;
// and the processor time a pasted byte costs (1 MB pasted into a full
// answer, the kernel's count of the process's time on the processor).
//
//   veltrane_terminal_costs PROGRAM [truecolour]
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct Session {
    int master = -1;
    pid_t pid = -1;
    std::string received;
};

Session start(const std::string& program, bool trueColour) {
    Session session;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    session.pid = forkpty(&session.master, nullptr, nullptr, &size);
    if (session.pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (session.pid == 0) {
        std::vector<std::string> entries = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
        if (trueColour) entries.push_back("COLORTERM=truecolor");
        std::vector<char*> environment;
        for (std::string& entry : entries) environment.push_back(entry.data());
        environment.push_back(nullptr);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    return session;
}

// Reads what the program writes until it has been quiet for `quiet`.
std::string readUntilQuiet(Session& session, milliseconds quiet = milliseconds{300}) {
    std::string got;
    for (;;) {
        pollfd entry{session.master, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(quiet.count())) <= 0) break;
        char bytes[65536];
        const ssize_t count = read(session.master, bytes, sizeof bytes);
        if (count <= 0) break;
        got.append(bytes, static_cast<std::size_t>(count));
    }
    session.received += got;
    return got;
}

// `between` is the pause for output after each piece: none writes as fast as
// the terminal takes the bytes, as a terminal pastes.
void send(Session& session, const std::string& bytes, milliseconds between = milliseconds{1}) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Keep reading while writing, so that neither side blocks on a full terminal.
        const ssize_t count = write(session.master, bytes.data() + done, std::min<std::size_t>(4096, bytes.size() - done));
        if (count > 0) done += static_cast<std::size_t>(count);
        readUntilQuiet(session, between);
    }
}

long sleepsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// Nanoseconds `pid` has spent on a processor.
long long processorTimeOf(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long nanoseconds = -1;
    schedstat >> nanoseconds;
    return nanoseconds;
}

// System calls made by `pid` while `act` runs, counted by strace attached to
// it; nullopt without strace.
template <typename Act>
std::optional<long> systemCallsWhile(pid_t pid, Act act) {
    if (access("/usr/bin/strace", X_OK) != 0) return std::nullopt;
    const std::string summary = "/tmp/veltrane_terminal_costs." + std::to_string(getpid());
    const pid_t tracer = fork();
    if (tracer == 0) {
        const std::string target = std::to_string(pid);
        execl("/usr/bin/strace", "strace", "-c", "-q", "-o", summary.c_str(), "-p", target.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    usleep(200000);  // attached
    act();
    usleep(100000);  // the last calls made
    kill(tracer, SIGINT);
    waitpid(tracer, nullptr, 0);
    std::ifstream file(summary);
    std::string line, last;
    while (std::getline(file, line))
        if (line.find("total") != std::string::npos) last = line;
    std::remove(summary.c_str());
    if (last.empty()) return 0;
    // "100.00    0.000000           0         1         1 total": calls are the fourth number.
    std::istringstream fields(last);
    double percent = 0, seconds = 0;
    long perCall = 0, calls = 0;
    fields >> percent >> seconds >> perCall >> calls;
    return calls;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [truecolour]\n", argv[0]);
        return 2;
    }
    const bool trueColour = argc > 2 && std::string(argv[2]) == "truecolour";
    Session session = start(argv[1], trueColour);

    const std::string title = readUntilQuiet(session);
    std::printf("first title screen (%s): %zu bytes\n", trueColour ? "truecolour" : "16 colours", title.size());

    // Two quiet stretches: the first counts the times the process woke (went
    // to sleep again), the second the system calls seen by strace.
    const milliseconds idle{3000};
    const long sleepsBefore = sleepsOf(session.pid);
    usleep(static_cast<useconds_t>(idle.count()) * 1000);
    const long sleepsAfter = sleepsOf(session.pid);
    const std::optional<long> calls =
        systemCallsWhile(session.pid, [&] { usleep(static_cast<useconds_t>(idle.count()) * 1000); });
    const std::string idleBytes = readUntilQuiet(session, milliseconds{50});
    std::printf("wake-ups while the title waits %lld s: %ld\n", static_cast<long long>(idle.count() / 1000),
                sleepsAfter - sleepsBefore);
    if (calls) {
        std::printf("system calls while the title waits %lld s: %ld (strace attached)\n",
                    static_cast<long long>(idle.count() / 1000), *calls);
    } else {
        std::printf("system calls while the title waits: not counted (no strace)\n");
    }
    std::printf("bytes written while the title waits: %zu\n", idleBytes.size());

    // What a step writes: everything read from sending its keys until quiet.
    const auto step = [&session](const std::string& keys, milliseconds quiet = milliseconds{300},
                                 milliseconds between = milliseconds{1}) {
        const std::size_t before = session.received.size();
        send(session, keys, between);
        readUntilQuiet(session, quiet);
        return session.received.substr(before);
    };
    std::printf("entry screen after the title's key: %zu bytes\n", step("k").size());
    std::printf("first character typed at the prompt: %zu bytes\n", step("1").size());

    // Typed one at a time, each echoed before the next.
    constexpr int typedCount = 40;
    const std::optional<long> typingCalls = systemCallsWhile(session.pid, [&] {
        for (int i = 0; i < typedCount; ++i) step("4", milliseconds{40});
    });
    if (typingCalls) {
        std::printf("system calls a typed character: %.2f (%d typed, strace attached)\n",
                    static_cast<double>(*typingCalls) / typedCount, typedCount);
    }

    // Fill the answer to its 255 characters, then paste 100 KB that cannot go in.
    step(std::string(254 - typedCount, '2'));
    const std::string pasted = step(std::string(100 * 1024, '3'), milliseconds{500});
    std::printf("100 KB pasted into a full answer: %ld bells, %zu bytes\n",
                static_cast<long>(std::count(pasted.begin(), pasted.end(), '\a')), pasted.size());

    // The best of three pastes, written as fast as the terminal takes them:
    // the machine's other work only ever adds.
    constexpr std::size_t megabyte = 1024 * 1024;
    double best = 0;
    for (int paste = 0; paste < 3; ++paste) {
        const long long timeBefore = processorTimeOf(session.pid);
        step(std::string(megabyte, '5'), milliseconds{500}, milliseconds{0});
        const double perByte = static_cast<double>(processorTimeOf(session.pid) - timeBefore) / megabyte;
        if (paste == 0 || perByte < best) best = perByte;
    }
    std::printf("1 MB pasted into a full answer: %.1f ns of processor time a byte (best of 3)\n", best);
    const std::optional<long> pasteCalls =
        systemCallsWhile(session.pid, [&] { step(std::string(megabyte, '6'), milliseconds{500}, milliseconds{0}); });
    if (pasteCalls) std::printf("1 MB pasted into a full answer: %ld system calls (strace attached)\n", *pasteCalls);

    kill(session.pid, SIGTERM);
    waitpid(session.pid, nullptr, 0);
    close(session.master);
    return 0;
}
