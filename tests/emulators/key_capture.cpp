// What each installed emulator sends for the keys the line input uses,
// captured live: the emulator on a private X server, the keys typed
// through it, and the bytes it writes to its terminal logged by `script`
// with the terminal in raw mode, without and with keypad-transmit mode.
// Writes a Markdown table; not a test, a record to compare the decoder with.
//
//     veltrane_emulator_keys [OUTPUT.md]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "program_in_emulator.hpp"

namespace veltrane::emulators {
namespace {

// The label is both the row heading in the table and the key into Capture::sent, so labels have to
// stay unique: a repeated one would overwrite the bytes of the first.
struct CapturedKey {
    const char* label;
    const char* xName;  // as xdotool names it; keypad keys with NumLock on
};

// Typed in this order by capture() and listed in the same order as the table's rows.
const std::vector<CapturedKey> capturedKeys{
    {"Home", "Home"},           {"End", "End"},
    {"Insert", "Insert"},       {"Delete", "Delete"},
    {"Backspace", "BackSpace"}, {"F5", "F5"},
    {"F12", "F12"},
    {"Ctrl+Left", "ctrl+Left"}, {"Ctrl+End", "ctrl+End"},
    {"Shift+Tab", "shift+Tab"}, {"Up", "Up"},
    {"keypad 0", "KP_0"},       {"keypad 1", "KP_1"},
    {"keypad 2", "KP_2"},       {"keypad 3", "KP_3"},
    {"keypad 4", "KP_4"},       {"keypad 5", "KP_5"},
    {"keypad 6", "KP_6"},       {"keypad 7", "KP_7"},
    {"keypad 8", "KP_8"},       {"keypad 9", "KP_9"},
    {"keypad Enter", "KP_Enter"}, {"keypad +", "KP_Add"},
    {"keypad .", "KP_Decimal"},
    {"F1", "F1"},  // last: some emulators open their help on it and lose the keys after it
};

// Typed after every key (Ctrl+G, BEL); no key above sends it.
constexpr char marker = '\x07';
// The key that makes the emulator send `marker`; the two have to be changed together, since
// capture() types this one and searches the log for the other.
constexpr const char* markerKey = "ctrl+g";

// The folder arrives as the first argument. The exec puts `script` in the shell's place, and
// capture.sh runs inside `script`, so its stty acts on the terminal whose input is being logged.
constexpr const char* captureEmulatorScript =
    "folder=\"$1\"\n"
    "echo \"${WINDOWID:-none}\" > \"$folder/window\"\n"
    "echo \"$TERM\" > \"$folder/term\"\n"
    "exec script -q -f -I \"$folder/keys\" -c \"sh '$folder/capture.sh'\"\n";

// The ready file is written only after stty and the mode sequence, so its presence means that keys
// typed now arrive raw and without echo. The loop reads no input; it only holds the terminal open
// until capture() writes the done file.
std::string captureScript(const std::string& folder, bool keypadMode) {
    return std::string("stty raw -echo\n") + (keypadMode ? "printf '\\033[?1h\\033='\n" : "") +
           "echo ready > " + shellQuoted(folder) + "/ready\n"
           "while [ ! -e " + shellQuoted(folder) + "/done ]; do sleep 0.05; done\n";
}

// Bytes as they are read in the notes: ESC, CR, TAB, DEL by name, other
// control bytes in hex, printable ones as themselves, one token each.
std::string spelled(const std::string& bytes) {
    // For example, the four bytes 1B 5B 33 7E come out as ESC [ 3 ~ between backquotes.
    std::string out;
    // Read as unsigned, so that a byte such as 0xC3 is above 126 and is spelled in hex instead of
    // turning negative where char is signed.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        if (c == 0x1B) {
            out += "ESC";
        } else if (c == '\r') {
            out += "CR";
        } else if (c == '\t') {
            out += "TAB";
        } else if (c == 0x7F) {
            out += "DEL";
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            out += hex;
        } else if (c == '|') {
            // A bare bar would end the Markdown table cell, even between backquotes.
            out += "\\|";
        } else {
            out += static_cast<char>(c);
        }
    }
    // No bytes at all means that the marker came through but the key before it sent nothing.
    return out.empty() ? "(nothing)" : "`" + out + "`";
}

// The bytes logged after `script`'s own first line.
std::string loggedKeys(const WorkFolder& folder) {
    const std::string log = fileText(folder.file("keys"));
    // Until the first line is complete there is nothing to return, so callers can poll this from
    // the moment the emulator starts.
    const auto start = log.find('\n');
    return start == std::string::npos ? "" : log.substr(start + 1);
}

struct Capture {
    std::string term;
    // Empty when the capture ran to its end. Keys captured before an exception stay in `sent`
    // beside the message.
    std::string problem;
    std::map<std::string, std::string> sent;  // label -> spelled bytes
};

// Runs one emulator in one keypad mode from start to close. A std::exception ends up in `problem`
// instead of leaving the function, so one failing emulator does not cost run() the results of the
// others.
Capture capture(const EmulatorKind& kind, bool keypadMode) {
    Capture result;
    try {
        WorkFolder folder;
        XServer server(folder);
        if (!server.missing().empty()) {
            result.problem = server.missing();
            return result;
        }
        // Both scripts have to be in the folder before the window is created, because the emulator
        // is started on emulator.sh.
        writeFile(folder.file("emulator.sh"), captureEmulatorScript);
        writeFile(folder.file("capture.sh"), captureScript(folder.path(), keypadMode));
        EmulatorWindow window(server, kind, folder, folder.file("emulator.sh"));
        if (!window.focus()) {
            result.problem = window.problem();
            return result;
        }
        // Gives up after 500 waits of 20 ms, ten seconds in all, and then goes on to type the keys
        // anyway.
        for (int wait = 0; fileText(folder.file("ready")).empty() && wait < 500; ++wait) {
            std::this_thread::sleep_for(milliseconds{20});
        }
        std::this_thread::sleep_for(milliseconds{300});  // the mode set reaches the emulator first
        result.term = fileText(folder.file("term"));
        // Drops the newline that echo added. For an empty text find_last_not_of gives npos, npos +
        // 1 wraps to 0, and erasing from there is harmless.
        result.term.erase(result.term.find_last_not_of('\n') + 1);
        std::size_t markersSeen = 0;
        for (const auto& key : capturedKeys) {
            // Key and marker go out in one call, so even a key that sends nothing is closed off by
            // its marker.
            window.press({key.xName, markerKey});
            std::string keys;
            for (int wait = 0; wait < 100; ++wait) {
                keys = loggedKeys(folder);
                // Waits at most two seconds for one marker more than those already assigned to
                // earlier keys.
                if (static_cast<std::size_t>(std::count(keys.begin(), keys.end(), marker)) > markersSeen) break;
                std::this_thread::sleep_for(milliseconds{20});
            }
            std::size_t start = 0;
            // Steps past the markers of earlier keys. With ESC [ H BEL ESC [ F BEL logged and one
            // marker seen, start becomes 4 and end 7, which leaves the three bytes ESC [ F.
            for (std::size_t seen = 0; seen < markersSeen; ++seen) start = keys.find(marker, start) + 1;
            const auto end = keys.find(marker, start);
            if (end == std::string::npos) {
                result.sent[key.label] = "(no marker after it: the window lost the keys)";
                // The focus is taken back for the next key, and markersSeen stays as it is because
                // no marker was found for this one.
                window.focus();
                continue;
            }
            ++markersSeen;
            result.sent[key.label] = spelled(keys.substr(start, end - start));
        }
        // The emulator closes, and takes whatever it started with it.
        writeFile(folder.file("done"), "");
        window.waitForExit(milliseconds{5000});
    } catch (const std::exception& error) {
        result.problem = error.what();
    }
    return result;
}

std::string packageVersion(const std::string& package) {
    // The single quotes keep the shell from expanding ${Version}, which is meant for dpkg-query.
    // Its error output is dropped, and a package it does not know ends up as a question mark.
    std::string command = "dpkg-query -W -f='${Version}' " + shellQuoted(package) + " 2>/dev/null";
    std::string version;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) version += buffer;
        pclose(pipe);
    }
    return version.empty() ? "?" : version;
}

int run(int argc, char** argv) {
    std::vector<EmulatorKind> installed;
    for (const auto& kind : capturedEmulators()) {
        if (programOnPath(kind.executable)) installed.push_back(kind);
    }
    const std::string tools = missingTools({"Xvfb", "xdotool", "script"});
    if (!tools.empty() || installed.empty()) {
        std::cerr << "nothing to capture: " << (tools.empty() ? "no emulator installed" : tools) << "\n";
        return 77;
    }
    // Every emulator and mode at once, each on its own X server.
    std::vector<std::future<Capture>> raw, keypad;
    // The futures are started and collected in the order of `installed`, so index i means the same
    // emulator in all the vectors below. launch::async gives each capture its own thread; a
    // deferred one would run only at get(), one after another.
    for (const auto& kind : installed) {
        raw.push_back(std::async(std::launch::async, capture, kind, false));
        keypad.push_back(std::async(std::launch::async, capture, kind, true));
    }
    std::vector<Capture> rawCaptures, keypadCaptures;
    for (auto& done : raw) rawCaptures.push_back(done.get());
    for (auto& done : keypad) keypadCaptures.push_back(done.get());

    std::ostringstream table;
    table << "# What real emulators send, captured live\n\n"
          << "Captured by `veltrane_emulator_keys` (tests/emulators/key_capture.cpp): each emulator started at "
             "80x25 with its default profile (a fresh HOME) on a private Xvfb, the keys typed through the X "
             "server with `xdotool` (XTEST, into the focused window), the bytes the emulator wrote to its "
             "terminal logged by `script -I` with the terminal in raw mode (`stty raw -echo`). Keypad keys with "
             "NumLock on. `ESC`, `CR`, `TAB`, `DEL` name those bytes; other control bytes are in hex.\n\n"
          << "| emulator | Debian package, version | TERM it sets |\n|---|---|---|\n";
    for (std::size_t i = 0; i < installed.size(); ++i) {
        table << "| " << installed[i].name << " | " << installed[i].package << " " << packageVersion(installed[i].package)
              << " | " << (rawCaptures[i].term.empty() ? "?" : "`" + rawCaptures[i].term + "`") << " |\n";
    }
    // Writes one table with a row for each key and a column for each emulator. `captures` has to
    // be in the order of `installed`, since the headings come from one and the cells from the
    // other.
    const auto writeMode = [&](const std::string& title, const std::vector<Capture>& captures) {
        table << "\n## " << title << "\n\n| key |";
        for (const auto& kind : installed) table << ' ' << kind.name << " |";
        table << "\n|---|";
        for (std::size_t i = 0; i < installed.size(); ++i) table << "---|";
        table << "\n";
        for (const auto& key : capturedKeys) {
            table << "| " << key.label << " |";
            for (const auto& captured : captures) {
                const auto found = captured.sent.find(key.label);
                // Differs from "(nothing)": here the run ended before this key was reached, so
                // nothing is known about it.
                table << ' ' << (found != captured.sent.end() ? found->second : "(not captured)") << " |";
            }
            table << "\n";
        }
        for (std::size_t i = 0; i < installed.size(); ++i) {
            // The leading newline leaves a blank line, which keeps the message from being read as
            // another table row.
            if (!captures[i].problem.empty()) table << "\n" << installed[i].name << ": " << captures[i].problem << "\n";
        }
    };
    writeMode("Raw mode, no keypad mode (as the program runs today)", rawCaptures);
    writeMode("Raw mode with keypad-transmit mode (`ESC [ ? 1 h ESC =`, as `smkx` sends it)", keypadCaptures);

    if (argc > 1) {
        std::ofstream out(argv[1]);
        out << table.str();
        // Goes to the error stream, as the message about nothing to capture does, so standard
        // output carries only the table.
        std::cerr << "written to " << argv[1] << "\n";
    } else {
        std::cout << table.str();
    }
    return 0;
}

}  // namespace
}  // namespace veltrane::emulators

int main(int argc, char** argv) { return veltrane::emulators::run(argc, argv); }
