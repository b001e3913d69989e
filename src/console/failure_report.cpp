#include "console/failure_report.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view moduleName = "VELTRANE";

// Long enough to see that the run has stopped, short enough not to seem hung.
constexpr std::chrono::milliseconds pauseBeforeKeyWait{400};

std::string codeLocationText(CodeLocation where) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.segment),
                  static_cast<unsigned>(where.offset));
    return text;
}

}  // namespace

void reportFailure(Console& console, const RunFailure& failure) {
    std::string report(lineEnd);
    report += failureMessage(failure.number);
    report += " in ";
    report += "module ";
    report += moduleName;
    report += " at address ";
    report += codeLocationText(failure.where);
    report += lineEnd;
    writeTeletype(console, report);
}

void reportBreak(Console& console) { writeTeletype(console, "*Break*"); }

void closeRun(Console& console) {
    if (!bothStreamsAreTerminals(console)) {
        // A terminal showing the stream gets the line that "*Break*" left
        // open ended, so that the shell's prompt begins a line of its own; a
        // file or a pipe keeps the bytes as they are.
        if (outputIsPlainTerminal(console) && console.screen.streamColumn != 1) writeTeletype(console, lineEnd);
        return;
    }
    writeTeletype(console, "\r\nHit any key to return to system");
    refreshDisplay(console);
    // Keys typed before the line appeared or during the pause must not
    // answer it: only a key pressed after the pause ends the wait.
    HostPort& host = console.host;
    host.discardWaitingKeys();
    host.pause(pauseBeforeKeyWait);
    host.discardWaitingKeys();
    host.takeKey();
    writeTeletype(console, lineEnd);
    refreshDisplay(console);
}

}  // namespace veltrane
