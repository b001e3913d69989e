#pragma once
// A real terminal emulator (libvterm) for the tests that read bytes back as
// a terminal shows them: made, given its callbacks and reset the one way,
// read by row and column from 1 as the program counts them, freed at the end.
#include <string_view>

#include <vterm.h>

namespace veltrane::test_support {

class VtermTerminal {
public:
    VtermTerminal(int rows, int columns, bool utf8 = true) : terminal_(vterm_new(rows, columns)) {
        vterm_set_utf8(terminal_, utf8 ? 1 : 0);
    }
    ~VtermTerminal() { vterm_free(terminal_); }
    VtermTerminal(const VtermTerminal&) = delete;
    VtermTerminal& operator=(const VtermTerminal&) = delete;

    VTerm* terminal() const { return terminal_; }
    VTermScreen* screen() const { return vterm_obtain_screen(terminal_); }
    VTermState* state() const { return vterm_obtain_state(terminal_); }

    // The screen layer with these callbacks (which must outlive it), and
    // the alternate screen where a test watches for it; then reset.
    void useScreen(const VTermScreenCallbacks& callbacks, void* user, bool alternateScreen = false) {
        VTermScreen* screenLayer = screen();
        if (alternateScreen) vterm_screen_enable_altscreen(screenLayer, 1);
        vterm_screen_set_callbacks(screenLayer, &callbacks, user);
        vterm_screen_reset(screenLayer, 1);
    }
    // The state layer alone, without a screen, with these callbacks; then reset.
    void useState(const VTermStateCallbacks& callbacks, void* user) {
        vterm_state_set_callbacks(state(), &callbacks, user);
        vterm_state_reset(state(), 1);
    }

    void feed(std::string_view bytes) {
        if (!bytes.empty()) vterm_input_write(terminal_, bytes.data(), bytes.size());
    }
    void resize(int rows, int columns) { vterm_set_size(terminal_, rows, columns); }

    // From row 1, column 1; false outside the screen.
    bool cellAt(int row, int column, VTermScreenCell& cell) const {
        return vterm_screen_get_cell(screen(), VTermPos{row - 1, column - 1}, &cell) != 0;
    }
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell found{};
        cellAt(row, column, found);
        return found;
    }
    // From 0, as libvterm counts.
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(state(), &position);
        return position;
    }

private:
    VTerm* terminal_;
};

}  // namespace veltrane::test_support
