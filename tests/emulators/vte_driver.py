#!/usr/bin/python3
"""A command in a real VTE terminal (the widget of GNOME Terminal, xfce4-terminal,
LXTerminal, Sakura and Terminator) in a GTK 3 window, driven by steps and read
back through VTE's own text API, scrollback included.

    vte_driver.py OUTPUT STEP... -- COMMAND [ARGUMENT...]

Steps, in order:
    row:N:TEXT   wait until visible row N (from 1) starts with TEXT
    cursor:N:M   wait until the cursor is at visible row N, column M
    feed:TEXT    send TEXT to the command as typed keys
    snap:NAME    write the scrollback rows and the visible rows to OUTPUT
    exit         wait until the command has ended; its status goes to OUTPUT

OUTPUT gets, for each snapshot, "snapshot NAME", "history N" and N rows,
"screen R" and R rows; at the end "status S", or "timeout STEP" with a
snapshot when a wait did not come true. Exit status 0 when every step came
true, 1 after a timeout, 77 when VTE or its binding is not installed.
"""
import os
import sys

try:
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Vte", "2.91")
    from gi.repository import GLib, Gtk, Vte
except (ImportError, ValueError) as missing:
    print("VTE 2.91 with GTK 3 for Python is not installed (Debian packages gir1.2-vte-2.91, python3-gi):",
          missing)
    sys.exit(77)

# The binding always passes VTE 0.70 an attributes array, which it warns about.
GLib.log_set_handler("VTE", GLib.LogLevelFlags.LEVEL_WARNING, lambda *unused: None, None)

COLUMNS, ROWS = 80, 25
STEP_TIMEOUT_MS = 15000
POLL_MS = 20


class Run:
    def __init__(self, output, steps, command):
        self.output = open(output, "w", encoding="utf-8")
        self.steps = steps
        self.next_step = 0
        self.waited_ms = 0
        self.status = None
        self.result = 0
        self.window = Gtk.Window()
        self.terminal = Vte.Terminal()
        self.terminal.set_size(COLUMNS, ROWS)
        self.window.add(self.terminal)
        self.window.show_all()
        self.terminal.connect("child-exited", self.on_exit)
        self.terminal.spawn_async(Vte.PtyFlags.DEFAULT, None, command, ["LANG=C.UTF-8"], GLib.SpawnFlags.DEFAULT,
                                  None, None, -1, None, self.on_spawned, None)

    def on_spawned(self, terminal, pid, error, *unused):
        if error is not None:
            print("could not start the command:", error)
            self.result = 1
            Gtk.main_quit()
            return
        GLib.timeout_add(POLL_MS, self.tick)

    def on_exit(self, terminal, status):
        self.status = status

    # Rows as absolute row numbers of VTE's buffer: the history from the
    # adjustment's lower end, the visible screen the last ROWS rows.
    def row_text(self, row):
        if hasattr(self.terminal, "get_text_range_format"):  # VTE 0.72 and later
            text, _ = self.terminal.get_text_range_format(Vte.Format.TEXT, row, 0, row, COLUMNS - 1)
        else:
            text, _ = self.terminal.get_text_range(row, 0, row, COLUMNS - 1, None)
        # VTE leaves out the blanks at a row's end.
        return (text or "").rstrip("\n").ljust(COLUMNS)

    def screen_start(self):
        return int(self.terminal.get_vadjustment().get_upper()) - ROWS

    def visible_row(self, number):
        return self.row_text(self.screen_start() + number - 1)

    def snapshot(self, name):
        lower = int(self.terminal.get_vadjustment().get_lower())
        start = self.screen_start()
        history = [self.row_text(row) for row in range(lower, start)]
        screen = [self.row_text(row) for row in range(start, start + ROWS)]
        self.output.write("snapshot %s\nhistory %d\n" % (name, len(history)))
        self.output.writelines(row + "\n" for row in history)
        self.output.write("screen %d\n" % len(screen))
        self.output.writelines(row + "\n" for row in screen)
        self.output.flush()

    def came_true(self, step):
        kind, _, rest = step.partition(":")
        if kind == "row":
            number, _, text = rest.partition(":")
            return self.visible_row(int(number)).startswith(text)
        if kind == "cursor":
            row, column = (int(part) for part in rest.split(":"))
            at_column, at_row = self.terminal.get_cursor_position()
            return at_row - self.screen_start() + 1 == row and at_column + 1 == column
        if kind == "exit":
            return self.status is not None
        if kind == "feed":
            self.terminal.feed_child(rest.encode("utf-8"))
        elif kind == "snap":
            self.snapshot(rest)
        else:
            raise ValueError("unknown step " + step)
        return True

    def tick(self):
        while self.next_step < len(self.steps):
            step = self.steps[self.next_step]
            if not self.came_true(step):
                self.waited_ms += POLL_MS
                if self.waited_ms < STEP_TIMEOUT_MS:
                    return True
                self.output.write("timeout %s\n" % step)
                self.snapshot("at-timeout")
                self.result = 1
                break
            self.next_step += 1
            self.waited_ms = 0
        if self.status is not None:
            status = os.WEXITSTATUS(self.status) if os.WIFEXITED(self.status) else 128 + os.WTERMSIG(self.status)
            self.output.write("status %d\n" % status)
        self.output.close()
        Gtk.main_quit()
        return False


def main():
    if "--" not in sys.argv or len(sys.argv) < 4:
        print(__doc__)
        return 2
    split = sys.argv.index("--")
    run = Run(sys.argv[1], sys.argv[2:split], sys.argv[split + 1:])
    Gtk.main()
    return run.result


if __name__ == "__main__":
    sys.exit(main())
