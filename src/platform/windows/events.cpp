#include "platform/windows/events.hpp"

#include <csignal>
#include <cstdlib>

#include <windows.h>

#include "platform/windows/emergency.hpp"

namespace veltrane {
namespace {

// How long the host has to end by itself after a close event; Windows ends
// the process a few seconds after the event in any case.
constexpr DWORD closeGraceMilliseconds = 2000;

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
void (*previousAbortHandler)(int) = SIG_DFL;
bool installed = false;

void wake() {
    if (emergency.wakeEvent != nullptr) SetEvent(emergency.wakeEvent);
}

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            InterlockedIncrement(&emergency.interrupts);
            wake();
            return TRUE;
        case CTRL_BREAK_EVENT:
            InterlockedIncrement(&emergency.breaks);
            wake();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterlockedIncrement(&emergency.closes);
            wake();
            // A read of a redirected input does not wait for the wake event.
            if (emergency.mainThread != nullptr) CancelSynchronousIo(emergency.mainThread);
            Sleep(closeGraceMilliseconds);
            giveBackAtExit();
            TerminateProcess(GetCurrentProcess(), consoleClosedStatus);
            return TRUE;
        default:
            return FALSE;
    }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* exception) {
    giveBackAtExit();
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
    giveBackAtExit();
    // abort() goes on to end the process as it always does.
}

}  // namespace

void installEvents() {
    EmergencyState& e = emergency;
    if (e.wakeEvent == nullptr) e.wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (e.mainThread == nullptr) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &e.mainThread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    static const bool exitHookSet = std::atexit(giveBackAtExit) == 0;
    (void)exitHookSet;
    SetConsoleCtrlHandler(onControl, TRUE);
    previousFilter = SetUnhandledExceptionFilter(onCrash);
    previousAbortHandler = std::signal(SIGABRT, onAbort);
    installed = true;
}

void removeEvents() {
    if (!installed) return;
    SetConsoleCtrlHandler(onControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter);
    std::signal(SIGABRT, previousAbortHandler == SIG_ERR ? SIG_DFL : previousAbortHandler);
    installed = false;
}

}  // namespace veltrane
