// Joins the layers: this machine's host, and the program run on it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <variant>

#include "calculator/program_flow.hpp"
#include "command_line.hpp"
#include "query_run.hpp"
#include "host/host_refusal.hpp"
#if defined(_WIN32)
#include "platform/windows/host.hpp"
#elif defined(__EMSCRIPTEN__)
#include "platform/web/host.hpp"
#else
#include "platform/posix/host.hpp"
#endif

extern char** environ;  // the process's environment

namespace {

#if !defined(__EMSCRIPTEN__)
int writeAnswer(const veltrane::CommandLineAnswer& answer) {
    std::FILE* stream = answer.toStandardError ? stderr : stdout;
    if (std::fputs(answer.text.c_str(), stream) >= 0 && std::fflush(stream) == 0) return answer.exitStatus;
    // A full or closed standard output: said where it can still be read.
    const int error = errno;
    if (stream == stdout) std::fprintf(stderr, "veltrane: cannot write standard output: %s\n", std::strerror(error));
    return 1;
}
#endif

int runOnThisMachine(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
    // The page and its stream start the program with no arguments: the
    // command line's answers and queries stay out of what the page loads.
    (void)argc;
    (void)argv;
    const veltrane::CommandLineAction action = veltrane::ScreensStart{};
#else
    const veltrane::CommandLineAction action = veltrane::readCommandLine(argc, argv);
    if (const auto* answer = std::get_if<veltrane::CommandLineAnswer>(&action)) return writeAnswer(*answer);
    if (const auto* queries = std::get_if<veltrane::QueryRequest>(&action)) return veltrane::runQueries(*queries);
#endif
    veltrane::HostModes modes;
    modes.plainWanted = std::get<veltrane::ScreensStart>(action).plain;
    std::unique_ptr<veltrane::HostPort> host;
    try {
        host = veltrane::openHost(modes);
    } catch (const veltrane::HostRefusal& refusal) {
        std::fprintf(stderr, "%s\n", refusal.what());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;  // without a host there is nowhere to say it
    }
    return veltrane::runProgram(*host, modes, environ);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = runOnThisMachine(argc, argv);  // the host is closed by now: its last frame is out
#if defined(__EMSCRIPTEN__)
    veltrane::reportExitStatus(status);  // under ASYNCIFY the return of main reaches nobody
#endif
    return status;
}
