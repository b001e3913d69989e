#include "console/failure_report.hpp"

#include <chrono>
#include <cstdio>
#include <string>

#include "console/real_number.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view moduleName = "VELTRANE";

// Long enough to see that the run has stopped, short enough not to seem hung.
constexpr std::chrono::milliseconds pauseBeforeKeyWait{400};

void writeTeletypeToScreen(TextScreen& screen, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '\r') {
            screen.column = 1;
        } else if (c == '\n') {
            lineFeed(screen);
        } else {
            if (screen.column > screenColumns) {
                screen.column = 1;
                lineFeed(screen);
            }
            screen.cells.at(screen.row, screen.column).character = c;  // the cell keeps its attribute
            ++screen.column;
        }
    }
}

void writeTeletypeToStream(Console& console, std::string_view text) {
    console.host.writeOutput(text);
    for (char c : text) {
        if (c == '\r') {
            console.screen.streamColumn = 1;
        } else if (c != '\n') {
            ++console.screen.streamColumn;
        }
    }
}

std::string codeLocationText(CodeLocation where) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.segment),
                  static_cast<unsigned>(where.offset));
    return text;
}

}  // namespace

void writeTeletype(Console& console, std::string_view text) {
    if (console.modes.outputIsConsole) {
        writeTeletypeToScreen(console.screen, text);
    } else {
        writeTeletypeToStream(console, text);
    }
}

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
    if (!consoleCondition(console)) return;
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

StartupOutcome runStartupChecks(Console& console) {
    if (!setUpNumericMode()) {
        writeTeletype(console, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
        return {false, 255};
    }
    return {};
}

std::optional<std::string_view> no87Message(const char* const* environment) {
    constexpr std::string_view name = "NO87=";
    if (environment == nullptr) return std::nullopt;
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        if (!text.starts_with(name)) continue;
        text.remove_prefix(name.size());
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return std::nullopt;
        return text.substr(start);
    }
    return std::nullopt;
}

}  // namespace veltrane
