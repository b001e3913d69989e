#include "calculator/program_flow.hpp"

#include <chrono>
#include <new>
#include <variant>

#include "calculator/entry_evaluation.hpp"
#include "calculator/result_report.hpp"
#include "calculator/screens.hpp"
#include "console/failure_report.hpp"
#include "console/line_input.hpp"
#include "console/outside_text.hpp"
#include "console/run_end.hpp"
#include "console/startup_checks.hpp"
#include "calculator/colours.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

enum class FlowState { title, entry, evaluation, report, again, closing };

// What one calculation carries from state to state.
struct Calculation {
    Text desiredAnswer;
    Text knownAnswer;
    SearchResult result;
};

bool isExitAnswer(std::string_view answer) { return textEquals(answer, "X") || textEquals(answer, "x"); }
bool isAgainAnswer(std::string_view answer) { return textEquals(answer, "a") || textEquals(answer, "A"); }

// The title stays up, drawn over itself, until a key comes; that key is
// taken and goes nowhere. A redirected output is not a screen: drawing over
// it would append the title again on every poll, so it gets the title once.
void showTitleUntilKey(Console& console) {
    clearScreen(console);
    drawTitleScreen(console);
    while (textEquals(pollKey(console), "")) {
        if (console.modes.outputIsTerminal) drawTitleScreen(console);
    }
}

// Both questions; gives the next state.
FlowState askForEntries(Console& console, Calculation& calculation) {
    drawEntryScreen(console);
    setColour(console, colour::lightGreen, RaiseSite::entryQuestionsColour);
    calculation.desiredAnswer = readLine(console, prompt::desired);
    printText(console, "", true);
    if (isExitAnswer(calculation.desiredAnswer)) return FlowState::closing;
    calculation.knownAnswer = readLine(console, prompt::known);
    printText(console, "", true);
    if (isExitAnswer(calculation.knownAnswer)) return FlowState::closing;
    return FlowState::evaluation;
}

FlowState evaluate(Console& console, Calculation& calculation) {
    const EntryOutcome outcome = evaluateEntries(console, calculation.desiredAnswer, calculation.knownAnswer);
    if (std::holds_alternative<Restart>(outcome)) return FlowState::entry;
    calculation.result = std::get<SearchResult>(outcome);
    return FlowState::report;
}

FlowState askAgain(Console& console) {
    setColour(console, colour::lightRed, RaiseSite::againPromptColour);
    positionCursor(console, 23, 1, RaiseSite::againPromptPosition);
    return isAgainAnswer(readLine(console, prompt::again)) ? FlowState::entry : FlowState::closing;
}

// From the title to the closing screen; leaves only through endProgram or a
// failure, the break stop or the end of redirected input.
[[noreturn]] void runCalculator(Console& console) {
    Calculation calculation;
    FlowState state = FlowState::title;
    for (;;) {
        switch (state) {
            case FlowState::title:
                showTitleUntilKey(console);
                state = FlowState::entry;
                break;
            case FlowState::entry:
                state = askForEntries(console, calculation);
                break;
            case FlowState::evaluation:
                state = evaluate(console, calculation);
                break;
            case FlowState::report:
                printReport(console, calculation.result);
                state = FlowState::again;
                break;
            case FlowState::again:
                state = askAgain(console);
                break;
            case FlowState::closing:
                drawClosingScreen(console);
                endProgram(console);
        }
    }
}

// The NO87 value goes out before anything else, its control bytes shown as
// text. On a full screen it is a frame of its own, which the title screen
// then replaces.
void showNo87Message(Console& console, std::string_view message) {
    writeTeletype(console, withControlsShown(message));
    writeTeletype(console, "\r\n");
    refreshDisplay(console);
    if (console.modes.outputIsTerminal) console.host.pause(std::chrono::milliseconds::zero());
}

int runOnConsole(Console& console, const char* const* environment) {
    if (const auto message = no87Message(environment)) showNo87Message(console, *message);
    if (const StartupOutcome startup = runStartupChecks(console); !startup.canRun) {
        refreshDisplay(console);
        return startup.exitStatus;
    }

    // The one place a run's failures, its break stop and its end arrive.
    try {
        runCalculator(console);
    } catch (const RunFailure& failure) {
        reportFailure(console, failure);
        closeRun(console);
    } catch (const BreakStop&) {
        reportBreak(console);
        closeRun(console);
    } catch (const ProgramEnd&) {
    }
    refreshDisplay(console);
    return 0;
}

}  // namespace

int runProgram(HostPort& host, HostModes modes, const char* const* environment) {
    try {
        Console console = makeConsole(host, modes);
        return runOnConsole(console, environment);
    } catch (const std::bad_alloc&) {
        Console console = makeConsole(host, modes);
        writeTeletype(console, "\r\nOut of memory\r\n");
        refreshDisplay(console);
        return 0;
    }
}

}  // namespace veltrane
