#!/usr/bin/env python3
"""The shell completions: every option the usage names is offered by each,
and bash, zsh and fish each complete options and series names."""
import os
import re
import shutil
import subprocess
import sys
import unittest

PROGRAM = None
FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "completions")
FILES = {"bash": "veltrane.bash", "zsh": "_veltrane", "fish": "veltrane.fish"}


def usage_options():
    usage = subprocess.run([PROGRAM, "--help"], capture_output=True, check=True).stdout.decode()
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*[a-z]", usage))


class Completions(unittest.TestCase):
    def test_every_option_of_the_usage_is_offered_by_every_shell(self):
        options = usage_options()
        self.assertIn("--series", options)
        self.assertIn("--plain", options)
        for shell, name in FILES.items():
            with open(os.path.join(FOLDER, name)) as f:
                text = f.read()
            for option in options:
                short = option[2:]
                self.assertTrue(option in text or f"-l {short} " in text or f"-l {short}\n" in text,
                                f"{shell} does not offer {option}")

    def complete_bash(self, *words):
        script = (f"source {os.path.join(FOLDER, FILES['bash'])}; COMP_WORDS=(veltrane {' '.join(words)}); "
                  f"COMP_CWORD={len(words)}; _veltrane; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
        return subprocess.run(["bash", "-c", script], capture_output=True, check=True).stdout.decode().split()

    def test_bash(self):
        self.assertEqual(self.complete_bash("--se"), ["--series"])
        self.assertEqual(self.complete_bash("-s", "E1"), ["E12", "E192"])
        self.assertEqual(self.complete_bash("--format", "j"), ["json"])
        self.assertEqual(self.complete_bash("--connect", ""), ["parallel", "series"])
        self.assertEqual(self.complete_bash("-n", ""), [])

    def test_fish(self):
        if not shutil.which("fish"):
            self.skipTest("fish is not installed")

        def complete(line):
            script = f"source {os.path.join(FOLDER, FILES['fish'])}; complete -C '{line}'"
            result = subprocess.run(["fish", "--no-config", "-c", script], capture_output=True, check=True)
            return [entry.split("\t")[0] for entry in result.stdout.decode().splitlines()]

        self.assertEqual(complete("veltrane --se"), ["--series"])
        self.assertEqual(sorted(complete("veltrane -s E1")), ["E12", "E192"])
        self.assertEqual(sorted(complete("veltrane --format ")), ["csv", "json", "text"])

    def test_zsh(self):
        if not shutil.which("zsh"):
            self.skipTest("zsh is not installed")
        # The completion function itself, run by zsh's completion system for
        # a command line typed into a pseudo-terminal.
        script = f"""
            fpath=({FOLDER} $fpath)
            autoload -Uz compinit && compinit -u -D
            zmodload zsh/zpty
            zpty z zsh -f -i
            zpty -w z 'fpath=({FOLDER} $fpath); autoload -Uz compinit; compinit -u -D; PS1=; zstyle ":completion:*" list-separator ""'
            zpty -w z 'veltrane -s E1'$'\\t'
            sleep 1
            zpty -r z output '*E192*' && print -r -- "$output"
            zpty -d z
        """
        result = subprocess.run(["zsh", "-f", "-c", script], capture_output=True, timeout=30)
        self.assertIn("E12", result.stdout.decode(errors="replace"))
        self.assertIn("E192", result.stdout.decode(errors="replace"))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=1)
