#!/usr/bin/env python3
"""Looks through the viewer's code for the instruction forms that the
simulated PC's processor (libx86emu 3.5) gets wrong, as the DOS build runs
them (CS = DS = ES = SS, set by start.S).

Faulty, and the check fails on them: shifts and rotates by an immediate count
of 0 or of 32 and more; shld/shrd by CL or by 16; loop, loopz, loopnz, jcxz
and jecxz whose operand size differs from their address size; enter with a
32-bit operand; bt, bts, btr and btc with a register offset into memory, or
an immediate offset beyond the operand; bsf.

Harmless here, and only listed: [ebp+disp8] with 32-bit addressing, which
the library takes relative to DS instead of SS.

Usage: check_emulated_forms.py OBJDUMP NM VIEWER.ELF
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


def classify(text, code):
    """'faulty', 'harmless' or None, with the reason."""
    mnemonic, _, operands = text.partition(" ")
    operands = operands.strip()
    p = prefixes(code)
    if re.fullmatch(SHIFTS, mnemonic):
        m = re.match(r"\$0x([0-9a-f]+),", operands)
        if m and (int(m.group(1), 16) == 0 or int(m.group(1), 16) >= 32):
            return "faulty", "shift or rotate count 0 or 32 and more"
    if re.fullmatch(r"sh[lr]d[wl]?", mnemonic):
        if "%cl" in operands or operands.startswith("$0x10,"):
            return "faulty", "shld/shrd by CL or by 16"
    if re.fullmatch(LOOPS, mnemonic) and (("66" in p) != ("67" in p)):
        return "faulty", "loop or jcxz with operand size unlike address size"
    if re.fullmatch(r"enter[wl]?", mnemonic) and "66" in p:
        return "faulty", "enter with a 32-bit operand"
    if re.fullmatch(r"bt[src]?[wl]?", mnemonic) and "(" in operands:
        m = re.match(r"\$0x([0-9a-f]+),", operands)
        bits = 32 if "66" in p else 16
        if not m or int(m.group(1), 16) >= bits:
            return "faulty", "bit test into memory beyond the operand"
    if re.fullmatch(r"bsf[wl]?", mnemonic):
        return "faulty", "bsf (of 0 the library differs)"
    if "67" in p and re.search(r"(^|[,\s])-?0x[0-9a-f]{1,2}\(%ebp\)", operands):
        return "harmless", "[ebp+disp8] with 32-bit addressing (SS = DS here)"
    return None


def main():
    objdump, nm, elf = sys.argv[1:4]
    start, end = code_range(nm, elf)
    if start is None or end <= start:
        print(f"{elf}: no start-up code or compiled functions found")
        return 1
    faulty = 0
    for address, text, code in instructions(objdump, elf, start, end):
        verdict = classify(text, code)
        if verdict:
            kind, reason = verdict
            faulty += kind == "faulty"
            print(f"{kind}: {address:04x}: {' '.join(code)}  {text}  ({reason})")
    print(f"{elf}: code {start:04x}-{end:04x}, {faulty} faulty form(s)")
    return 1 if faulty else 0


if __name__ == "__main__":
    sys.exit(main())
