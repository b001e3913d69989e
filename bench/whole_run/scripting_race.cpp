// Redirected scripting, program against program: each one runs with its
// standard input from the same file and its standard output to a file of its
// own, in turns (the order changes every round), so that both meet the same
// state of the machine. Pin it to one processor (taskset) and the programs
// run there too. After the runs every transcript is compared with the first
// program's, byte for byte, unless --unchecked comes first (programs that do
// different jobs, timed for their start-up).
//
//   veltrane_scripting_race [--unchecked] ROUNDS CALCULATIONS INPUT OUTPUT-FOLDER NAME=PROGRAM...
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so that the programs inherit this one's environment. POSIX leaves its
// declaration to the program.
extern char** environ;

namespace {

// One program in the race. Its output file is written anew by every run, while its times gather,
// one a round.
struct Contender {
    std::string name;
    std::string program;
    std::string outputPath;
    std::vector<double> seconds;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "veltrane_scripting_race: %s\n", message.c_str());
    std::exit(1);
}

// The output file is written over in place and cut to what the run wrote:
// a file made afresh costs the kernel more to fill (pages found, cleared and
// charged: on a tmpfs about as long as the whole run of the faster program)
// than the programs' own work, the same for both, and would hide it.
double runOnce(const Contender& contender, const std::string& inputPath) {
    const int output = open(contender.outputPath.c_str(), O_WRONLY | O_CREAT, 0644);
    if (output < 0) fail("cannot open " + contender.outputPath + ": " + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(contender.program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, contender.program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) fail("cannot start " + contender.program + ": " + std::strerror(error));
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid: " + std::string(std::strerror(errno)));
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(contender.name + " did not end with status 0");
    // The child wrote through the same open file: its offset is where it ended.
    const off_t written = lseek(output, 0, SEEK_CUR);
    if (written < 0 || ftruncate(output, written) != 0) fail("cannot cut " + contender.outputPath);
    close(output);
    return std::chrono::duration<double>(end - start).count();
}

std::string contentsOf(const std::string& path) {
    // Binary mode keeps the bytes as they are for the comparison. A file that cannot be opened
    // reads as empty.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Takes a copy, so that sorting leaves the caller's times in order. Of an even count it gives the
// upper middle one: 3 for 1, 2, 3, 4. The list must not be empty, which main() ensures by asking
// for at least one round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool checked = !(argc > 1 && std::string(argv[1]) == "--unchecked");
    if (!checked) {
        // Drops the option, so that ROUNDS is argv[1] in both cases.
        --argc;
        ++argv;
    }
    // Seven are the program's own name, the four settings and at least two contenders.
    if (argc < 7) fail("usage: ROUNDS CALCULATIONS INPUT OUTPUT-FOLDER NAME=PROGRAM NAME=PROGRAM...");
    const int rounds = std::atoi(argv[1]);
    const double calculations = std::atof(argv[2]);
    const std::string inputPath = argv[3];
    const std::string folder = argv[4];
    if (rounds < 1 || calculations < 0) fail("ROUNDS must be positive, CALCULATIONS (0: a run is no calculation) not negative");
    std::vector<Contender> contenders;
    for (int i = 5; i < argc; ++i) {
        const std::string argument = argv[i];
        // The first equals sign divides the two, so the program's path may contain others.
        const auto equals = argument.find('=');
        if (equals == std::string::npos) fail("not NAME=PROGRAM: " + argument);
        contenders.push_back({argument.substr(0, equals), argument.substr(equals + 1),
                              folder + "/output-" + std::to_string(i - 5), {}});
    }

    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            // The starting place moves on by one each round: A B C, then B C A, then C A B.
            Contender& contender = contenders[(turn + static_cast<std::size_t>(round)) % contenders.size()];
            contender.seconds.push_back(runOnce(contender, inputPath));
        }
    }

    const std::string expected = contentsOf(contenders.front().outputPath);
    bool same = true;
    for (const Contender& contender : contenders) {
        const std::string output = contentsOf(contender.outputPath);
        // With --unchecked every output counts as matching, so differing transcripts do not change
        // the exit status.
        const bool matches = !checked || output == expected;
        same = same && matches;
        const double best = *std::min_element(contender.seconds.begin(), contender.seconds.end());
        char rate[48] = "";
        if (calculations > 0) std::snprintf(rate, sizeof rate, " (%.0f calculations/s)", calculations / best);
        std::printf("  %-12s best %8.3f ms%s, median %8.3f ms, %zu bytes%s\n", contender.name.c_str(), best * 1e3,
                    rate, median(contender.seconds) * 1e3, output.size(), matches ? "" : "  OUTPUT DIFFERS");
    }
    // The first program is the yardstick for the others. Times are divided as other over first, so
    // 3 ms against its 2 ms prints 1.500x, and a figure above 1 means the first is faster.
    const double first = *std::min_element(contenders[0].seconds.begin(), contenders[0].seconds.end());
    for (std::size_t i = 1; i < contenders.size(); ++i) {
        const double other = *std::min_element(contenders[i].seconds.begin(), contenders[i].seconds.end());
        std::printf("  %s against %s: %.3fx its speed (best times), %.3fx (medians)\n", contenders[0].name.c_str(),
                    contenders[i].name.c_str(), other / first,
                    median(contenders[i].seconds) / median(contenders[0].seconds));
    }
    return same ? 0 : 1;
}
