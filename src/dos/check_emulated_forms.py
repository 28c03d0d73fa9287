#!/usr/bin/env python3
"""Looks through the viewer's code for the instruction forms that the
simulated PC's processor (libx86emu 3.5) gets wrong, as the DOS build runs
them (CS = DS = ES = SS, set by start.S).

The forms are the rows of src/pc/cpu/x86_forms.h: the check fails on those
the library runs wrongly and lists those it runs wrongly to no effect here.
Each has a matcher below, by its key; a row without one, or a matcher for a
row the table no longer runs wrongly, fails the check too.

Usage: check_emulated_forms.py X86_FORMS.H OBJDUMP NM VIEWER.ELF
"""
import re
import subprocess
import sys

SHIFTS = r"(shl|shr|sal|sar|rol|ror|rcl|rcr)[bwl]?"
LOOPS = r"(loop|loope|loopz|loopne|loopnz|jcxz|jecxz)[wl]?"


def code_range(nm, elf):
    """From the start-up code to the end of the last compiled function: the
    linker script puts the constants behind the code."""
    start, end = None, 0
    for line in subprocess.run([nm, "-S", "-n", elf], capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tT":
            end = max(end, int(fields[0], 16) + int(fields[1], 16))
        if fields[-1] == "startViewerProgram":
            start = int(fields[0], 16)
    return start, end


def instructions(objdump, elf, start, end):
    listing = subprocess.run([objdump, "-d", "-mi8086", "--no-show-raw-insn", elf],
                             capture_output=True, text=True, check=True).stdout
    raw = subprocess.run([objdump, "-d", "-mi8086", elf], capture_output=True, text=True, check=True).stdout
    bytes_at = {}
    for line in raw.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)", line)
        if m:
            bytes_at[int(m.group(1), 16)] = m.group(2).split()
    for line in listing.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t(.*)", line)
        if m and start <= int(m.group(1), 16) < end:
            address = int(m.group(1), 16)
            yield address, m.group(2).strip(), bytes_at.get(address, [])


def prefixes(code):
    seen = set()
    for b in code:
        if b not in ("66", "67", "26", "2e", "36", "3e", "64", "65", "f2", "f3", "f0"):
            break
        seen.add(b)
    return seen


def immediate(operands):
    """The immediate first operand, or None."""
    m = re.match(r"\$0x([0-9a-f]+),", operands)
    return int(m.group(1), 16) if m else None


def shift_count(mnemonic, operands, p):
    count = immediate(operands)
    return re.fullmatch(SHIFTS, mnemonic) and count is not None and count >= 32


def shift_by_zero(mnemonic, operands, p):
    return re.fullmatch(SHIFTS, mnemonic) and immediate(operands) == 0


def shld_16(mnemonic, operands, p):
    return re.fullmatch(r"sh[lr]d[wl]?", mnemonic) and ("%cl" in operands or immediate(operands) == 16)


def loop_size(mnemonic, operands, p):
    return re.fullmatch(LOOPS, mnemonic) and (("66" in p) != ("67" in p))


def enter_32(mnemonic, operands, p):
    return re.fullmatch(r"enter[wl]?", mnemonic) and "66" in p


def bt_memory(mnemonic, operands, p):
    if not re.fullmatch(r"bt[src]?[wl]?", mnemonic) or "(" not in operands:
        return False
    offset = immediate(operands)
    return offset is None or offset >= (32 if "66" in p else 16)


def bsf(mnemonic, operands, p):
    return re.fullmatch(r"bsf[wl]?", mnemonic)


def ebp_disp8(mnemonic, operands, p):
    return "67" in p and re.search(r"(^|[,\s])-?0x[0-9a-f]{1,2}\(%ebp\)", operands)


MATCHERS = {
    "shift-count": shift_count,
    "shift-by-zero": shift_by_zero,
    "shld-16": shld_16,
    "loop-size": loop_size,
    "enter-32": enter_32,
    "bt-memory": bt_memory,
    "bsf": bsf,
    "ebp-disp8": ebp_disp8,
}

VERDICTS = {"RunWrongly": "faulty", "RunWronglyHarmlessToViewer": "harmless"}


def forms_to_check(table):
    """(key, form, verdict) for the table's rows that the library runs
    wrongly, in the table's order."""
    rows = re.findall(r'\{"([^"]*)",\s*"([^"]*)",\s*"([^"]*)",\s*"([^"]*)",\s*FormHandling::(\w+)\}',
                      open(table).read())
    if not rows:
        raise SystemExit(f"{table}: no rows found")
    return [(key, form, VERDICTS[handling]) for key, form, _, _, handling in rows if handling in VERDICTS]


def classify(forms, text, code):
    """'faulty' or 'harmless' with the form, or None."""
    mnemonic, _, operands = text.partition(" ")
    p = prefixes(code)
    for key, form, verdict in forms:
        if MATCHERS[key](mnemonic, operands.strip(), p):
            return verdict, form
    return None


def main():
    table, objdump, nm, elf = sys.argv[1:5]
    forms = forms_to_check(table)
    keys = {key for key, _, _ in forms}
    if keys != set(MATCHERS):
        print(f"{table}: forms without a matcher here: {sorted(keys - set(MATCHERS))}; "
              f"matchers for no form the library runs wrongly: {sorted(set(MATCHERS) - keys)}")
        return 1
    start, end = code_range(nm, elf)
    if start is None or end <= start:
        print(f"{elf}: no start-up code or compiled functions found")
        return 1
    faulty = 0
    for address, text, code in instructions(objdump, elf, start, end):
        verdict = classify(forms, text, code)
        if verdict:
            kind, reason = verdict
            faulty += kind == "faulty"
            print(f"{kind}: {address:04x}: {' '.join(code)}  {text}  ({reason})")
    print(f"{elf}: code {start:04x}-{end:04x}, {faulty} faulty form(s)")
    return 1 if faulty else 0


if __name__ == "__main__":
    sys.exit(main())
