/*
 * Drives a terminal session to a known point and judges what is seen there, for the end-to-end
 * tests to share. The steps that reach a prompt build on one another: each waits until the program
 * is ready before it types the next answer, and hands back the first failure unchanged, so the
 * message tells where the run got stuck. The checks on the cursor, the modes, the exit and the
 * bytes look once and do not wait, so the caller must first bring the session to rest.
 */
#include "e2e_steps.hpp"

#include <algorithm>
#include <chrono>

namespace veltrane::e2e {

namespace {

// Where `actual` first departs from `expected`, or npos when they match.
std::size_t firstDifference(const std::string& actual, const std::string& expected) {
    // With both ends given, the comparison stops at the shorter text instead of running past it.
    const auto [inActual, inExpected] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    // Both must be used up: "abc" against "abcd" is a difference at 3, not a match.
    if (inActual == actual.end() && inExpected == expected.end()) return std::string::npos;
    return static_cast<std::size_t>(inActual - actual.begin());
}

// Shows up to 120 bytes before `at` and 80 from it on; at 50 there are only 50 to show in front.
// `at` may equal the length, which leaves the second part empty, but a larger one makes substr
// throw.
std::string around(const std::string& text, std::size_t at) {
    const std::size_t from = at > 120 ? at - 120 : 0;
    return visible(text.substr(from, at - from)) + "<<HERE>>" + visible(text.substr(at, 80));
}

}  // namespace

// Columns count from 1, so column 1 gives the whole row; column 0 would wrap round to a huge
// offset and throw.
std::string rowFrom(const PtySession& session, int row, int column) {
    return session.rowText(row).substr(static_cast<std::size_t>(column - 1));
}

::testing::AssertionResult reachTitle(PtySession& session) {
    if (session.waitForRowContaining(20, pressAnyKey, patience)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the title screen did not appear; screen:\n"
                                         << session.screenText() << "bytes: " << visible(session.received());
}

::testing::AssertionResult promptWaits(PtySession& session, int row, std::string_view prompt) {
    // A prompt of 20 characters fills columns 1 to 20, so the cursor waits in column 21.
    const int column = static_cast<int>(prompt.size()) + 1;
    const bool shown = session.waitUntil(
        [&] {
            // Text and cursor are tested together in one look, as the prompt may be drawn before
            // the cursor arrives. Only the start of the row counts; what follows the prompt is
            // ignored.
            return session.rowText(row).compare(0, prompt.size(), prompt) == 0 && session.cursorRow() == row &&
                   session.cursorColumn() == column && session.cursorVisible();
        },
        patience);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no prompt \"" << prompt << "\" waiting on row " << row << " column "
                                         << column << "; cursor at row " << session.cursorRow() << " column "
                                         << session.cursorColumn() << (session.cursorVisible() ? "" : " (hidden)")
                                         << "; screen:\n"
                                         << session.screenText();
}

::testing::AssertionResult reachFirstPrompt(PtySession& session) {
    auto title = reachTitle(session);
    if (!title) return title;
    // Sent only once the title is up; the prompt is then awaited, so that no answer is typed while
    // the screens change.
    session.send("k");
    return promptWaits(session, 14, desiredPrompt);
}

::testing::AssertionResult reachAgainPrompt(PtySession& session, std::string_view desired, std::string_view known) {
    auto first = reachFirstPrompt(session);
    if (!first) return first;
    session.send(std::string(desired) + keys::enter);
    auto second = promptWaits(session, 16, knownPrompt);
    // Returns here so that the report speaks of row 16, not of an again prompt that could never
    // come.
    if (!second) return second;
    session.send(std::string(known) + keys::enter);
    return promptWaits(session, 23, againPrompt);
}

::testing::AssertionResult cursorAt(const PtySession& session, int row, int column) {
    if (session.cursorRow() == row && session.cursorColumn() == column) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cursor at row " << session.cursorRow() << " column "
                                         << session.cursorColumn() << ", wanted row " << row << " column " << column;
}

::testing::AssertionResult cursorShown(const PtySession& session, int shape) {
    static const char* const names[] = {"?", "block", "underline", "bar"};
    // Any number outside 1 to 3 is named "?", which keeps the lookup inside the array.
    auto name = [](int s) { return s >= 1 && s <= 3 ? names[s] : names[0]; };
    if (session.cursorVisible() && session.cursorShape() == shape) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cursor " << (session.cursorVisible() ? "visible" : "hidden") << " as "
                                         << name(session.cursorShape()) << ", wanted visible as " << name(shape);
}

::testing::AssertionResult modesRestored(const PtySession& session) {
    // Meant for after the run: while the program holds the keyboard, its own modes would show up
    // as differences.
    const auto differences = termiosDifferences(session.modesAtStart(), session.modesNow());
    if (differences.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "terminal modes differ from those before the run:";
    for (const auto& difference : differences) failure << "\n  " << difference;
    return failure;
}

// Watches the modes rather than the screen: the terminal delivers input by whole lines until
// ICANON is cleared, and that can be seen before anything is drawn.
bool waitForKeyboardTaken(PtySession& session, milliseconds timeout) {
    return session.waitUntil([&] { return (session.modesNow().modes.c_lflag & ICANON) == 0; }, timeout);
}

::testing::AssertionResult exitedWithStatus(const std::optional<ExitInfo>& info, int status) {
    if (!info) return ::testing::AssertionFailure() << "the program did not end";
    // The status counts only for an ordinary exit, so a run ended by a signal fails whatever
    // number it carries.
    if (info->exited && info->status == status) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program ended with " << describeExit(*info) << ", wanted exit status "
                                         << status;
}

// Presses again every 150 ms, as a single key might come too early. The deadline is checked only
// between presses, so the last wait can run past it by up to about 150 ms; a timeout of zero
// presses nothing.
std::optional<ExitInfo> pressKeysUntilExit(PtySession& session, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        session.send("k");
        if (auto info = session.waitForExit(milliseconds{150})) return info;
    }
    return std::nullopt;
}

::testing::AssertionResult isFailureReportLine(const std::string& rowText, std::string_view reportLine) {
    std::string trimmed = rowText;
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    if (trimmed == reportLine) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted \"" << reportLine << "\", row is \"" << rowText << "\"";
}

::testing::AssertionResult bytesMatch(const std::string& actual, const std::vector<std::string>& variants) {
    std::size_t best = 0;
    std::size_t bestVariant = 0;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const std::size_t at = firstDifference(actual, variants[v]);
        if (at == std::string::npos) return ::testing::AssertionSuccess();
        // Keeps the variant that agrees longest, the likeliest one meant: with differences at 12
        // and 40 the report shows 40. On a tie the later variant wins.
        if (at >= best) {
            best = at;
            bestVariant = v;
        }
    }
    // Needs at least one variant, since the closest one is quoted here.
    return ::testing::AssertionFailure() << "output differs at byte " << best << " (of " << actual.size()
                                         << "):\n  wanted ..." << around(variants[bestVariant], best)
                                         << "\n  output ..." << around(actual, best) << "\nwhole output:\n"
                                         << visible(actual);
}

}  // namespace veltrane::e2e
