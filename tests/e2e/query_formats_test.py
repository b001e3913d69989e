#!/usr/bin/env python3
"""The program's query answers read back by real parsers (Python's csv and
json modules): single queries, batches through a pipe with bad, blank,
comment and header lines, answers that come while the writer waits, the exit
statuses, and the first candidate against the screens' own transcript."""
import csv
import io
import json
import os
import random
import select
import subprocess
import sys
import unittest

PROGRAM = None


def run(arguments, stdin=b"", **options):
    return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, timeout=60, **options)


def json_lines(output):
    return [json.loads(line) for line in output.decode("utf-8").splitlines()]


class SingleQueries(unittest.TestCase):
    def test_json_holds_every_field_with_the_screens_digits(self):
        result = run(["-f", "json", "-n", "3", "1000", "1500"])
        self.assertEqual(result.returncode, 0, result.stderr)
        [answer] = json_lines(result.stdout)
        self.assertEqual(answer["desired"], 1000)
        self.assertEqual(answer["known"], 1500)
        self.assertEqual(answer["series"], "E96")
        self.assertEqual(answer["connection"], "parallel")
        self.assertEqual(answer["tolerance"], 1)
        self.assertEqual(answer["known_tolerance"], 1)
        self.assertNotIn("line", answer)
        first, second, third = answer["candidates"]
        self.assertEqual(first, {"rank": 1, "partner": 3010, "marking": "3k01", "combined": 1001.109,
                                 "error_percent": 0.11, "range": [991.0975, 1011.12], "covers": True})
        self.assertEqual((second["partner"], second["error_percent"]), (2940, -0.68))
        self.assertEqual(third["partner"], 3090)
        for candidate in answer["candidates"]:
            low, high = candidate["range"]
            self.assertLessEqual(low, candidate["combined"])
            self.assertLessEqual(candidate["combined"], high)

    def test_json_numbers_in_exponent_and_below_one(self):
        [answer] = json_lines(run(["-f", "json", "10000000", "15000000"]).stdout)
        self.assertEqual(answer["candidates"][0]["partner"], 3.01e7)
        self.assertEqual(answer["candidates"][0]["combined"], 1.001109e7)
        [answer] = json_lines(run(["-f", "json", "0.1", "1"]).stdout)
        self.assertEqual(answer["candidates"][0]["partner"], 0.11)
        self.assertEqual(answer["candidates"][0]["marking"], "R11")
        self.assertEqual(answer["candidates"][0]["error_percent"], -0.9)

    def test_csv_has_a_header_and_a_row_a_candidate(self):
        result = run(["-f", "csv", "-n", "4", "-s", "E24", "--connect", "series", "4k7", "3k3"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith(b"\r\n"))
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
        self.assertEqual(len(rows), 4)
        self.assertEqual([row["rank"] for row in rows], ["1", "2", "3", "4"])
        # 1300 and 1500 beside 3300 miss 4700 by 100 each, 1200 and 1600 by 200: the lower first.
        self.assertEqual([row["partner"] for row in rows], ["1300", "1500", "1200", "1600"])
        self.assertEqual([row["combined"] for row in rows], ["4600", "4800", "4500", "4900"])
        self.assertEqual(rows[0]["series"], "E24")
        self.assertEqual(rows[0]["connection"], "series")
        self.assertEqual(rows[0]["error"], "")
        self.assertEqual(rows[0]["line"], "")
        self.assertEqual({row["covers"] for row in rows} - {"true", "false"}, set())

    def test_text_json_and_csv_say_the_same(self):
        arguments = ["-n", "5", "-s", "E12", "--tolerance", "10", "--known-tolerance", "1", "470", "1k"]
        text = run(arguments).stdout.decode().splitlines()
        [answer] = json_lines(run(["-f", "json", *arguments]).stdout)
        rows = list(csv.DictReader(io.StringIO(run(["-f", "csv", *arguments]).stdout.decode(), newline="")))
        self.assertEqual(len(text), 5)
        for line, candidate, row in zip(text, answer["candidates"], rows):
            fields = line.split("  ")
            self.assertEqual(len(fields), 6, line)
            partner, marking, combined, error, span, verdict = fields
            low, high = span.split(" to ")
            self.assertEqual(float(partner), candidate["partner"])
            self.assertEqual(marking, candidate["marking"])
            self.assertEqual(float(combined), candidate["combined"])
            self.assertEqual(float(error.rstrip("%")), candidate["error_percent"])
            self.assertEqual([float(low), float(high)], candidate["range"])
            self.assertEqual(verdict == "covers", candidate["covers"])
            self.assertEqual(float(row["partner"]), candidate["partner"])
            self.assertEqual(float(row["low"]), candidate["range"][0])


class Batches(unittest.TestCase):
    LINES = [
        "# resistors for the filter",
        "desired,known",
        "1000 1500",
        "",
        "abc 1500",
        "   ",
        "47,100",
        "3300 , 4700",
        "1 2 3",
        "1500 1000",
        "\t4k7\t10k\t",
        "DESIRED, KNOWN",
        "1,5k 100",
        "9.77 1000000",
    ]
    # Line number of each answered or refused line, in order.
    EXPECTED = [(3, True), (5, False), (7, True), (8, True), (9, False), (10, False), (11, True), (13, False), (14, True)]

    def batch(self, fmt, lines=None, arguments=()):
        data = "\n".join(lines if lines is not None else self.LINES).encode() + b"\n"
        return run(["--batch", "-f", fmt, *arguments], stdin=data)

    def test_json_lines_keep_order_and_count_and_each_bad_line_gets_its_error(self):
        result = self.batch("json")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"")
        answers = json_lines(result.stdout)
        self.assertEqual([(a["line"], "error" not in a) for a in answers], self.EXPECTED)
        self.assertEqual(answers[0]["candidates"][0]["partner"], 3010)
        self.assertEqual(answers[1]["input"], "abc 1500")
        self.assertIn("DESIRED 'abc' is not a resistance", answers[1]["error"])
        self.assertEqual(answers[3]["candidates"][0]["partner"], 11000)
        self.assertIn("--connect series", answers[5]["error"])
        self.assertEqual(answers[6]["desired"], 4700)

    def test_csv_rows_keep_order_and_count_with_quoted_errors(self):
        result = self.batch("csv", arguments=["-n", "2"])
        self.assertEqual(result.returncode, 1)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
        lines = []
        for row in rows:
            if not lines or lines[-1][0] != int(row["line"]):
                lines.append((int(row["line"]), row["error"] == ""))
        self.assertEqual(lines, self.EXPECTED)
        self.assertEqual(len(rows), 2 * 5 + 4)  # two candidates a good line, one row a bad one
        bad = [row for row in rows if row["error"]]
        self.assertEqual([row["desired"] for row in bad], ["abc", "1", "1500", "1"])
        self.assertTrue(all(row["rank"] == "" and row["partner"] == "" for row in bad))
        self.assertIn(",", bad[0]["error"])  # a quoted field, read back whole

    def test_text_lines_start_with_their_query(self):
        result = self.batch("text")
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(len(lines), len(self.EXPECTED))
        self.assertTrue(lines[0].startswith("1000 1500: 3010  3k01  1001.109  +.11%  "), lines[0])
        self.assertTrue(lines[1].startswith("abc 1500: error: DESIRED 'abc'"), lines[1])
        self.assertTrue(lines[4].startswith("1 2 3: error: "), lines[4])
        self.assertTrue(lines[6].startswith("4k7 10k: 8870  8k87  4700.583  +.01%  "), lines[6])

    def test_a_batch_of_good_lines_ends_with_status_0_and_a_file_works_as_a_pipe(self):
        lines = ["1000 1500", "47 100", "# done"]
        piped = self.batch("json", lines)
        self.assertEqual(piped.returncode, 0)
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"veltrane-batch-{os.getpid()}.txt")
        with open(path, "w") as f:
            f.write("\r\n".join(lines))  # CR LF line ends, no final one
        try:
            from_file = run(["--batch", path, "-f", "json"])
            dash = run(["-f", "json", "--batch", "-"], stdin="\n".join(lines).encode())
            equals = run(["-f", "json", "--batch=" + path])
        finally:
            os.unlink(path)
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        self.assertEqual(from_file.stdout, piped.stdout)
        self.assertEqual(dash.stdout, piped.stdout)
        self.assertEqual(equals.stdout, piped.stdout)

    def test_awkward_bytes_still_make_valid_json_and_csv(self):
        lines = ["\x1b[2J 1000", "caf\u00e9 100"]
        data = "\n".join(lines).encode() + b"\n\xff\xfe 12\n"
        result = run(["--batch", "-f", "json"], stdin=data)
        answers = json_lines(result.stdout)  # strict UTF-8 and JSON
        self.assertEqual([a["line"] for a in answers], [1, 2, 3])
        self.assertEqual(answers[0]["input"], "\x1b[2J 1000")
        self.assertEqual(answers[2]["input"], "\ufffd\ufffd 12")
        self.assertNotIn(b"\x1b", run(["--batch"], stdin=data).stdout)

    def test_a_line_too_long_is_answered_as_such_and_the_next_ones_still_are(self):
        for long_line in [b"1" * 10000 + b" 2", b"2" * 200000]:
            data = b"1000 1500\n" + long_line + b"\n47 100\n" + b"x" * 5000
            result = run(["--batch", "-f", "json"], stdin=data)
            answers = json_lines(result.stdout)
            self.assertEqual(result.returncode, 1)
            self.assertEqual([a["line"] for a in answers], [1, 2, 3, 4])
            self.assertEqual([a.get("error") for a in answers],
                             [None, "the line is too long for a query", None, "the line is too long for a query"])
            self.assertEqual(len(answers[1]["input"]), 4096)

    def test_each_answer_comes_while_the_writer_still_waits(self):
        process = subprocess.Popen([PROGRAM, "--batch", "-f", "json"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for desired, known, partner in [("1000", "1500", 3010), ("100", "200", 200), ("47", "100", 88.7)]:
                process.stdin.write(f"{desired} {known}\n".encode())
                process.stdin.flush()
                ready, _, _ = select.select([process.stdout], [], [], 10)
                self.assertTrue(ready, "no answer while the input stays open")
                answer = json.loads(process.stdout.readline())
                self.assertEqual(answer["candidates"][0]["partner"], partner)
            process.stdin.close()
            self.assertEqual(process.wait(10), 0)
        finally:
            process.kill()
            process.wait()
            process.stdout.close()
            if not process.stdin.closed:
                process.stdin.close()


class ExitStatuses(unittest.TestCase):
    def test_statuses(self):
        cases = [
            (["1000", "1500"], b"", 0),
            (["--batch"], b"1000 1500\n", 0),
            (["--batch"], b"", 0),
            (["--batch"], b"1000 1500\nx y\n", 1),
            (["--bogus", "1000", "1500"], b"", 2),
            (["-s", "E7", "1000", "1500"], b"", 2),
            (["1000", "abc"], b"", 2),
            (["1500", "1000"], b"", 2),
            (["-n", "0", "1000", "1500"], b"", 2),
            (["--tolerance", "100", "1000", "1500"], b"", 2),
            (["--format", "xml", "1000", "1500"], b"", 2),
            (["--stock", "@/nonexistent", "1000", "1500"], b"", 2),
            (["--batch", "a", "b"], b"", 2),
        ]
        for arguments, stdin, status in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments, stdin)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 2:
                    self.assertTrue(result.stderr.startswith(b"veltrane: "), result.stderr)
                    self.assertEqual(result.stdout, b"")

    def test_output_that_cannot_be_written_is_status_1_with_a_message(self):
        with open("/dev/full", "wb") as full:
            for arguments, stdin in [(["1000", "1500"], b""), (["--batch"], b"1000 1500\n" * 5000)]:
                result = subprocess.run([PROGRAM, *arguments], input=stdin, stdout=full, stderr=subprocess.PIPE,
                                        timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, b"veltrane: cannot write standard output: No space left on device\n")

    def test_stock_file(self):
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"veltrane-stock-{os.getpid()}.txt")
        with open(path, "w") as f:
            f.write("# my drawer\n1k\n2k2\n\n3k3\n4k7ohm\n")
        try:
            result = run(["--stock", "@" + path, "-n", "9", "-f", "json", "1000", "1500"])
            bad = path + ".bad"
            with open(bad, "w") as f:
                f.write("1k\n4m7\n")
            refused = run(["--stock", "@" + bad, "1000", "1500"])
            os.unlink(bad)
        finally:
            os.unlink(path)
        [answer] = json_lines(result.stdout)
        self.assertEqual(answer["series"], "stock")
        self.assertEqual([c["partner"] for c in answer["candidates"]], [3300, 2200, 4700, 1000])
        self.assertEqual(refused.returncode, 2)
        self.assertIn(b"'4m7' has a lone m", refused.stderr)
        self.assertIn(b"line 2", refused.stderr)


class AgainstTheScreens(unittest.TestCase):
    def test_first_candidate_is_the_screens_answer_on_random_pairs(self):
        rng = random.Random(21)
        pairs = []
        while len(pairs) < 400:
            desired = float(f"{10 ** rng.uniform(-1, 8):.5g}")
            known = float(f"{desired * (1 + 10 ** rng.uniform(-5, 3)):.6g}")
            if 0.1 <= desired < 1e8 and known > desired * (1 + 1e-6):
                pairs.append((f"{desired:.5g}", f"{known:.6g}"))
        keys = "k" + "a\r".join(f"{d}\r{k}\r" for d, k in pairs) + "b\r"
        screens = run([], keys.encode())
        self.assertEqual(screens.returncode, 0)
        reports = []
        for line in screens.stdout.decode("latin-1").split("\r\n"):
            if line.startswith("The closest standard-value 1% resistor is "):
                reports.append([line[len("The closest standard-value 1% resistor is "):-len(" ohm(s).")], None, "0"])
            elif line.startswith("This will result in a parallel resistance of "):
                reports[-1][1] = line[len("This will result in a parallel resistance of "):-len("  ohms")]
            elif line.startswith("or an error of only "):
                words = line.split()
                reports[-1][2] = ("-" if words[7] == "lower" else "+") + words[5]
        self.assertEqual(len(reports), len(pairs))
        batch = run(["--batch"], "\n".join(f"{d} {k}" for d, k in pairs).encode())
        self.assertEqual(batch.returncode, 0, batch.stderr)
        for (d, k), line, (partner, combined, error) in zip(pairs, batch.stdout.decode().splitlines(), reports):
            fields = line.split(": ", 1)[1].split("  ")
            self.assertEqual(fields[0], partner, line)
            self.assertEqual(fields[2], combined, line)
            self.assertEqual("0" if fields[3] == "0%" else fields[3].rstrip("%"), error, line)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=1)
