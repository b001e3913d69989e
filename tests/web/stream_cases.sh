#!/usr/bin/env bash
# Redirected runs of the web build (scripts/web-stream, under node) against
# the native program: for every case the same output bytes and the same exit
# status, with the input given at once and given one byte per turn of node's
# event loop. Prints one "ok" or "FAILED" line a case and mode.
#
#   tests/web/stream_cases.sh NATIVE_PROGRAM
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:?usage: stream_cases.sh NATIVE_PROGRAM}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

long=$(printf '1%.0s' $(seq 300))
# name | printf format of the input | environment entry (or empty)
cases=(
  "whole calculation, then the closing screen|k1000\r\n1500\r\nb\r\n|"
  "lines ended by CR alone|k1000\r1500\rb\r|"
  "another calculation, then exit|k1000\r\n1500\r\na\r\n100\r\n200\r\nA\r\n1E7\r\n1.5e7\r\nq\r\n|"
  "exit at the first question|kx\r\n|"
  "exit at the second question|k1000\r\nX\r\n|"
  "empty input|%s|"
  "input ends at the title|k|"
  "input ends inside an answer|k1000\r\n15|"
  "input ends at the again prompt|k1000\r\n1500\r\n|"
  "a lone line feed ends no answer|k1000\n1500\n|"
  "break key in the first answer|k10\003|"
  "break key in the second answer|k1000\r\n15\003 ignored after the break|"
  "redo from start|k1,000\r\n\"1000\"\r\n1500\r\nb\r\n|"
  "known not above desired, asked again|k1000\r\n500\r\n1000\r\n1500\r\nb\r\n|"
  "desired too small and too large|k0.01\r\n1\r\n1E9\r\n2E9\r\n10\r\n20\r\nb\r\n|"
  "overflow failure|k1e40\r\n|"
  "bytes above 127 and control codes in an answer|k\351\260\333\001\004\r\n|"
  "bytes 0, 253 and 254 and backspace|k1\000\375\3760001\010\r\n1500\r\nb\r\n|"
  "an answer longer than 255 characters|k${long}\r\n|"
  "NO87 text first|k1000\r\n1500\r\nb\r\n|NO87=  no coprocessor here"
)

passed=0
failed=0
check() {  # name, mode, input file, environment entry
  local name=$1 mode=$2 input=$3 environment=$4 wanted got
  local -a envs=()
  [ -n "$environment" ] && envs=("$environment")
  env "${envs[@]}" "$native" < "$input" > "$scratch/native.out" 2> "$scratch/native.err"
  wanted=$?
  local -a flags=()
  [ "$mode" = "one byte per turn" ] && flags=(--byte-per-turn)
  env "${envs[@]}" "$root/scripts/web-stream" "${flags[@]}" < "$input" > "$scratch/web.out" 2> "$scratch/web.err"
  got=$?
  if [ "$wanted" = "$got" ] && cmp -s "$scratch/native.out" "$scratch/web.out"; then
    echo "ok: $name ($mode)"
    passed=$((passed + 1))
  else
    echo "FAILED: $name ($mode): status $got, native $wanted; $(cmp "$scratch/native.out" "$scratch/web.out" 2>&1 | head -1)"
    sed 's/^/  web stderr: /' "$scratch/web.err" | head -5
    failed=$((failed + 1))
  fi
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name format environment <<< "$entry"
  if [ "$format" = "%s" ]; then : > "$scratch/input"; else printf "$format" > "$scratch/input"; fi
  check "$name" "all at once" "$scratch/input" "$environment"
  check "$name" "one byte per turn" "$scratch/input" "$environment"
done
# A long run that never waits, its whole input at hand: output that outgrows
# any buffer goes out as it comes (the title's key, then 10,000 calculations).
"$root/bench/calculations_input" > "$scratch/input"
check "10,000 calculations" "all at once" "$scratch/input" ""
echo "stream cases: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
