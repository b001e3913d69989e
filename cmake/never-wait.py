#!/usr/bin/env python3
"""The functions of the web build that can never be on the stack while the
program waits, so ASYNCIFY may leave them as they are (-sASYNCIFY_REMOVE).
By default ASYNCIFY instruments every function that makes an indirect call,
and every caller of one: nearly the whole program, as nearly everything
allocates and operator new calls its new handler indirectly.

    never-wait.py PROBE.wat ADVICE.txt > REMOVE.txt
    never-wait.py --check PROBE.wat ADVICE.txt CHECKED.wat

The second form checks a link made with that list (CHECKED.wat, its names
kept as well): every function that may wait must be instrumented there,
that is, read ASYNCIFY's state.

PROBE.wat is a link of the same objects with its names kept
(--profiling-funcs, disassembled by wasm-dis), ADVICE.txt that link's
-sASYNCIFY_ADVISE output, which names the imports that can suspend.

A function may wait when it calls an import that can suspend or a function
that may wait; when it makes an indirect call (a virtual call, a function
pointer) of a type that some function in the table that may wait has (wasm
traps on a call of another type); or when it calls an invoke_* import
(JavaScript calling a table entry around a call that may throw) whose
target is not a constant, or is one that may wait. Operator new's call of
the new handler is left out while nothing in the program can set one (it
stays null and is never called). Every other function never waits,
whatever it is given; a new way to reach a wait makes its functions
instrumented here, rather than a crash at run time.
"""
import re
import sys

HANDLER_CALLER, HANDLER_SETTER = 'operator new(unsigned long)', 'std::set_new_handler'


def signature(text):
    params = [t for group in re.findall(r'\(param (?:\$\S+ )?([^()]+?)\)', text) for t in group.split()]
    results = [t for group in re.findall(r'\(result ([^()]+?)\)', text) for t in group.split()]
    return tuple(params), tuple(results)


def instrumented_in(wat_path):
    # The functions that read ASYNCIFY's state: the one global that
    # asyncify_stop_unwind sets.
    reads, sets, current = {}, {}, None
    with open(wat_path) as wat:
        for line in wat:
            if line.startswith(' (func '):
                current = unescape(line.split()[1][1:])
                reads[current], sets[current] = set(), set()
            elif line.startswith(' ('):
                current = None
            elif current is not None:
                reads[current].update(re.findall(r'\(global\.get \$([^\s)]+)', line))
                sets[current].update(re.findall(r'\(global\.set \$([^\s)]+)', line))
    state = sets.get('asyncify_stop_unwind', set())
    if len(state) != 1:
        sys.exit('never-wait: the checked link has no asyncify_stop_unwind that sets one global')
    return {name for name, read in reads.items() if state & read and not name.startswith('asyncify_')}


def advised(lines, saying):
    # The pass writes from several threads at once: a message may start
    # mid-line, after another one's "[asyncify] ". One that cannot be read
    # is missed, which can only fail the build.
    for line in lines:
        for found in re.finditer(r'(?:^|\] )([^\s\[\]]+) ' + re.escape(saying), line):
            yield unescape(found.group(1))


def unescape(name):
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)


def main():
    if sys.argv[1] == '--check':
        wat_path, advice_path, checked_path = sys.argv[2:5]
    else:
        wat_path, advice_path = sys.argv[1:3]
    suspending = set()
    with open(advice_path) as advice:
        for name in advised(advice, 'is an import that can change the state'):
            if 'invoke_' not in name:
                suspending.add(name)
    if 'veltrane_page_wait' not in suspending:
        sys.exit('never-wait: the probe link names no wait among the imports that can suspend')

    calls, unknown, table, imports = {}, set(), [], set()
    types, signature_of, indirect = {}, {}, {}
    current, invoking = None, False
    with open(wat_path) as wat:
        for line in wat:
            if line.startswith(' (type '):
                types[line.split()[1][1:]] = signature(line)
            elif line.startswith(' (import '):
                found = re.search(r'\(func \$([^\s)]+)', line)
                if found:
                    imports.add(unescape(found.group(1)))
                    signature_of[unescape(found.group(1))] = signature(line[found.end():])
                current = None
            elif line.startswith(' (func '):
                current = unescape(line.split()[1][1:])
                signature_of[current] = signature(line)
                calls[current] = set()
                indirect[current] = set()
            elif line.startswith(' (elem '):
                if table:
                    sys.exit('never-wait: more than one table segment')
                start, entries = re.match(r' \(elem \(i32\.const (\d+)\) (.*)', line).groups()
                if int(start) != 1:
                    sys.exit('never-wait: the table does not start at 1')
                table = [None] + [unescape(n) for n in re.findall(r'\$([^\s)]+)', entries)]
                current = None
            elif line.startswith(' ('):
                current = None
            elif current is not None:
                if invoking:
                    # The invoke's first operand: the table index it calls.
                    found = re.match(r'\s*\(i32\.const (\d+)\)', line)
                    if found:
                        calls[current].add(int(found.group(1)))
                    else:
                        unknown.add(current)
                    invoking = False
                for callee in re.findall(r'\((?:call|return_call) \$([^\s)]+)', line):
                    callee = unescape(callee)
                    if re.fullmatch(r'(legalimport\$)?invoke_\w+', callee):
                        invoking = True
                    else:
                        calls[current].add(callee)
                for kind in re.findall(r'\((?:return_)?call_indirect (?:\$\S+ )?\(type \$([^\s)]+)\)', line):
                    indirect[current].add(types[kind])
                if re.search(r'\((?:return_)?call_ref\b', line):
                    unknown.add(current)
                if re.search(r'\(table\.(?:set|grow|copy|init)\b', line):
                    sys.exit('never-wait: the table changes at run time, in ' + current)
    if not any(name.startswith(HANDLER_SETTER) for name in calls):
        indirect[HANDLER_CALLER] = set()
    if not table:
        sys.exit('never-wait: the probe has no table')
    by_signature = {}
    for entry in table[1:]:
        by_signature.setdefault(signature_of[entry], set()).add(entry)
    for function in calls:
        calls[function] = {table[c] if isinstance(c, int) else c for c in calls[function]}
        # wasm traps on an indirect call to a function of another type.
        for kind in indirect[function]:
            calls[function] |= by_signature.get(kind, set())

    may_wait = set(suspending) | unknown
    callers = {}
    for function, callees in calls.items():
        for callee in callees:
            callers.setdefault(callee, set()).add(function)
    stack = list(may_wait)
    while stack:
        for caller in callers.get(stack.pop(), ()):
            if caller not in may_wait:
                may_wait.add(caller)
                stack.append(caller)
    if 'main' not in may_wait:
        sys.exit('never-wait: main does not reach a wait: the probe is not this program')
    if sys.argv[1] == '--check':
        instrumented = instrumented_in(checked_path)
        missed = sorted(may_wait - instrumented - imports)
        if missed:
            sys.exit('never-wait: the link left these functions uninstrumented, and they may wait:\n  '
                     + '\n  '.join(missed))
        print(f'never-wait: all {len(may_wait - imports)} functions that may wait are instrumented', file=sys.stderr)
        return
    # A '.' cannot be given: emscripten reads it as a space. Such a function
    # stays instrumented.
    never = sorted(name for name in calls
                   if name not in may_wait and '.' not in name and not name.startswith('asyncify_'))
    for name in never:
        print(name)
    print(f'never-wait: {len(never)} of {len(calls)} functions never wait', file=sys.stderr)


if __name__ == '__main__':
    main()
