// The program in a real VTE terminal (the widget of GNOME Terminal,
// xfce4-terminal, LXTerminal, Sakura and Terminator) on a private X
// server, read back through VTE's text API: the screens it shows, and
// what its scrollback holds after the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "expected_screens.hpp"
#include "program_in_emulator.hpp"
#include "pty_session.hpp"
#include "tmux_session.hpp"

namespace veltrane::emulators {
namespace {

using e2e::closingScreen;
using e2e::padded;
using e2e::rowsOf;
using e2e::titleScreen;
using screen_texts::againPrompt;
using screen_texts::desiredPrompt;
using screen_texts::knownPrompt;
using screen_texts::pressAnyKey;

// What the user had on the terminal before starting the program.
constexpr const char* lineBefore = "a line of the shell before the program";

// What one "snapshot" in the driver's output holds. A history row is kept just as the driver wrote
// it, while a screen row shorter than 80 is filled up with blanks.
struct Snapshot {
    std::vector<std::string> history;  // the scrollback, oldest first
    std::vector<std::string> screen;   // the visible rows, padded to 80 columns
};

// A run counts as failed until proved otherwise: driverStatus starts at -1 and programStatus
// empty, and ranToTheEnd() wants 0 in both. A non-empty `skipped` means the run says nothing about
// the program, so the tests look at it first.
struct VteRun {
    std::string skipped;
    int driverStatus = -1;
    std::map<std::string, Snapshot> snapshots;
    std::optional<int> programStatus;
    std::string timedOutAt;
    std::string driverOutput;
};

std::string screenText(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows) text += "[" + row + "]\n";
    return text;
}

// Each line is a keyword, a blank and the rest. "history 2" or "screen 25" is followed by that
// many raw rows, taken by count, so a row that itself begins with "status" is not mistaken for a
// keyword. A line with an unknown keyword is passed over.
VteRun parseDriverOutput(const std::string& text) {
    VteRun run;
    std::istringstream lines(text);
    std::string line;
    // Points into the map. std::map keeps its elements in place when others are added, so the
    // pointer stays good until the next "snapshot" line moves it on.
    Snapshot* current = nullptr;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "snapshot") {
            // A name used twice would add its rows to those of the first snapshot, so the steps
            // must give each snapshot its own name.
            current = &run.snapshots[rest];
        } else if ((word == "history" || word == "screen") && current != nullptr) {
            auto& rows = word == "history" ? current->history : current->screen;
            // The count is tested before getline, so "history 0" takes no line. A file that breaks
            // off early just gives fewer rows.
            for (int count = std::stoi(rest); count > 0 && std::getline(lines, line); --count) {
                rows.push_back(word == "screen" && line.size() < 80 ? padded(line) : line);
            }
        } else if (word == "status") {
            run.programStatus = std::stoi(rest);
        } else if (word == "timeout") {
            run.timedOutAt = rest;
        }
    }
    return run;
}

// One run: the title, one calculation, a second one after "a", and the
// closing screen, with a snapshot at each.
VteRun runInVte() {
    VteRun run;
    const std::string python = programOnPath("python3").value_or("");
    const std::string systemPython = "/usr/bin/python3";  // the one Debian's python3-gi is for
    const std::string interpreter = access(systemPython.c_str(), X_OK) == 0 ? systemPython : python;
    if (interpreter.empty()) {
        run.skipped = "python3 is not installed";
        return run;
    }
    // Declared before the server and so destroyed after it: Xvfb has its log and home in this
    // folder.
    WorkFolder folder;
    XServer server(folder);
    if (!server.missing().empty()) {
        run.skipped = server.missing();
        return run;
    }
    const std::string binary = e2e::programUnderTest();
    // Centred on 80 columns: the prompt has 22 characters, and (80 - 22) / 2 leaves 29 blanks
    // before it.
    const std::string title = std::string(29, ' ') + pressAnyKey;
    // Rows and columns count from 1. The cursor columns follow from the prompts' lengths: 65
    // characters put it at 66, 61 at 62 and 53 at 54. Each number is fed after a step that names
    // the cursor's place behind its prompt, so input does not run ahead of the program.
    const std::vector<std::string> steps{
        "row:20:" + title,     "snap:title",
        "feed:k",              "row:14:" + std::string(desiredPrompt), "cursor:14:66",
        "feed:1000\r",         "cursor:16:62",
        "feed:1500\r",         "row:23:" + std::string(againPrompt), "cursor:23:54",
        "snap:report",         "feed:a\r",
        "cursor:14:66",        "feed:100\r",
        "cursor:16:62",        "feed:200\r",
        "cursor:23:54",        "snap:second report",
        "feed:b\r",            "exit",
        "snap:closing",
    };
    const std::string output = folder.file("vte.out");
    std::vector<std::string> argv{interpreter, VELTRANE_VTE_DRIVER, output};
    argv.insert(argv.end(), steps.begin(), steps.end());
    // With exec the program takes the shell's place, so the status the command ends with is the
    // program's own.
    argv.insert(argv.end(), {"--", "/bin/sh", "-c",
                             "echo " + shellQuoted(lineBefore) + "; exec " + shellQuoted(binary)});
    const pid_t driver = startChild(argv, server.clientEnvironment(), folder.file("driver.log"));
    const auto status = waitForChild(driver, milliseconds{60000});
    // No status after 60 seconds means the driver still runs. It is stopped before its files are
    // read, and -1 is recorded for it.
    if (!status) stopChild(driver);
    run.driverStatus = status.value_or(-1);
    run.driverOutput = fileText(folder.file("driver.log"));
    // Status 77 is taken as the driver's wish to skip, with its log as the reason.
    if (run.driverStatus == 77) {
        run.skipped = run.driverOutput;
        return run;
    }
    // Parsed after a failure too, because ranToTheEnd() explains one with the timeout line and the
    // "at-timeout" snapshot. The parser returns a fresh VteRun, so the driver's fields are copied
    // over.
    VteRun parsed = parseDriverOutput(fileText(output));
    parsed.driverStatus = run.driverStatus;
    parsed.driverOutput = run.driverOutput;
    return parsed;
}

::testing::AssertionResult ranToTheEnd(const VteRun& run) {
    // An empty programStatus does not equal 0, so output without a status line fails here even if
    // the driver itself ended with 0.
    if (run.driverStatus == 0 && run.programStatus == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the VTE driver ended with " << run.driverStatus;
    if (!run.timedOutAt.empty()) failure << ", waiting in vain for \"" << run.timedOutAt << "\"";
    if (run.programStatus) failure << "; the program's status " << *run.programStatus;
    if (run.snapshots.count("at-timeout") != 0) {
        failure << "; the screen shows:\n" << screenText(run.snapshots.at("at-timeout").screen);
    }
    return failure << "\n" << run.driverOutput;
}

TEST(Vte, ShowsTheTitleACalculationAndTheClosingScreen) {
    const VteRun run = runInVte();
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(ranToTheEnd(run));
    const auto& title = run.snapshots.at("title").screen;
    // The whole screen must match one of the two centrings; a mix of both fails.
    EXPECT_TRUE(title == rowsOf(titleScreen(e2e::Centring::extraSpaceAfter), 25) ||
                title == rowsOf(titleScreen(e2e::Centring::extraSpaceBefore), 25))
        << screenText(title);
    const auto& report = run.snapshots.at("report").screen;
    // Index 13 is row 14 of the steps, since the vector counts from 0.
    EXPECT_EQ(report.at(13), padded(desiredPrompt + std::string("1000"))) << screenText(report);
    EXPECT_EQ(report.at(15), padded(knownPrompt + std::string("1500"))) << screenText(report);
    // To get 1000 ohms from 1500 takes 1 / (1/1000 - 1/1500) = 3000 in parallel. The nearest 1%
    // value is 3010, and 1500 * 3010 / 4510 gives the 1001.109 checked below.
    EXPECT_EQ(report.at(17), padded("The closest standard-value 1% resistor is 3010 ohm(s).")) << screenText(report);
    EXPECT_EQ(report.at(19), padded("This will result in a parallel resistance of 1001.109  ohms"))
        << screenText(report);
    const auto& second = run.snapshots.at("second report").screen;
    // To get 100 from 200 takes exactly 200, which is itself a standard value.
    EXPECT_EQ(second.at(17), padded("The closest standard-value 1% resistor is 200 ohm(s).")) << screenText(second);
    EXPECT_EQ(run.snapshots.at("closing").screen, rowsOf(closingScreen(), 25))
        << "the closing screen does not stand:\n" << screenText(run.snapshots.at("closing").screen);
}

TEST(Vte, KeepsNoEarlierScreenInItsScrollback) {
    const VteRun run = runInVte();
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    ASSERT_TRUE(ranToTheEnd(run));
    // At most what was on the terminal before the program started.
    for (const char* name : {"title", "report", "second report", "closing"}) {
        const auto& history = run.snapshots.at(name).history;
        std::vector<std::string> program;
        for (const auto& row : history) {
            // Blank rows and the shell's own line are allowed however often they occur; any other
            // row counts against the program.
            if (row.find_first_not_of(' ') != std::string::npos && row != padded(lineBefore)) program.push_back(row);
        }
        EXPECT_TRUE(program.empty()) << "at the " << name << ", the scrollback holds " << program.size()
                                     << " rows of the program's screens:\n"
                                     << screenText(history);
    }
}

}  // namespace
}  // namespace veltrane::emulators
