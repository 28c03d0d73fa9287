// The instruction forms that libx86emu 3.5 runs unlike a 386: what the
// library does, what a 386 does, and what the simulated PC does about it.
// The processor takes the forms it refuses or runs in pieces from here, and
// the viewer's build check (src/dos/check_emulated_forms.py) reads the rows
// of this file for the forms the viewer's code must not hold: each row is
// one brace of four string literals and a handling.
#pragma once
#include <string_view>

namespace pc {

enum class FormHandling {
    // Stopped before the library runs it: the run ends with the 386's
    // exception, as its message names it.
    Refused,
    // The library runs it in pieces, which ends as the 386 does.
    RunInPieces,
    // The library runs it wrongly; the viewer's build fails if its code
    // holds one.
    RunWrongly,
    // The library runs it wrongly, to no effect under the viewer's segments
    // (CS = DS = ES = SS); the viewer's build lists it.
    RunWronglyHarmlessToViewer,
};

struct X86Form {
    std::string_view key;  // how the processor and the viewer's check name it
    std::string_view form;
    std::string_view libx86emu;  // what the library does with it
    std::string_view on386;      // what a 386 does; for a refused form, the run's message
    FormHandling handling;       // how the simulated PC deals with it today
};

inline constexpr X86Form X86Forms[] = {
    {"shift-count", "shl, shr, sal, sar, rol, ror, rcl or rcr by a count of 32 or more",
     "shifts by the whole count", "masks the count to five bits", FormHandling::RunWrongly},
    {"shift-by-zero", "a shift or rotate by 0", "clears OF after a shift (a rotate keeps it)",
     "leaves the flags as they were", FormHandling::RunWrongly},
    {"shld-16", "shld or shrd by 16, or by CL, which may hold 16", "sets another CF",
     "sets CF to the last bit shifted out", FormHandling::RunWrongly},
    {"loop-size", "loop, loopz, loopnz, jcxz or jecxz whose operand size differs from its address size",
     "counts CX or ECX by the operand size", "counts CX or ECX by the address size", FormHandling::RunWrongly},
    {"enter-32", "enter with a 32-bit operand", "builds another frame",
     "pushes EBP and sets the frame pointer in 32 bits", FormHandling::RunWrongly},
    {"bt-memory", "bt, bts, btr or btc on memory with a register offset, or an immediate one past the operand",
     "stays in the addressed word", "reaches the bit that far from the address", FormHandling::RunWrongly},
    {"bsf", "bsf (of 0)", "differs when the source is 0", "sets ZF and leaves the destination as it was",
     FormHandling::RunWrongly},
    {"ebp-disp8", "[ebp+disp8] with 32-bit addressing", "takes DS", "takes SS",
     FormHandling::RunWronglyHarmlessToViewer},
    {"aam-0", "aam with an operand of 0", "divides on the host, which traps",
     "divide error (a divisor of 0 or a quotient too large)", FormHandling::Refused},
    {"least-dividend", "idiv of DX:AX 8000:0000h or EDX:EAX 80000000:00000000h, whatever the divisor",
     "divides on the host, which traps", "divide error (a divisor of 0 or a quotient too large)",
     FormHandling::Refused},
    {"fifteen-prefixes", "an instruction of fifteen prefixes", "decodes repeat prefixes past the end of a buffer",
     "general protection fault (an instruction longer than 15 bytes)", FormHandling::Refused},
    {"long-repeat", "a repeated string instruction with a 32-bit count",
     "runs the whole count in one call, for minutes", "takes interrupts between iterations and goes on after them",
     FormHandling::RunInPieces},
};

// Whether the table handles the form `key` as `handling`: a key the table
// lacks, or a row handled otherwise, does not compile.
consteval bool handledAs(std::string_view key, FormHandling handling) {
    for (const X86Form& form : X86Forms)
        if (form.key == key) {
            if (form.handling != handling) throw "the table handles this form otherwise";
            return true;
        }
    throw "no such form in the table";
}

// The row of `key`, which the caller handles as `handling`.
consteval const X86Form& x86Form(std::string_view key, FormHandling handling) {
    handledAs(key, handling);
    for (const X86Form& form : X86Forms)
        if (form.key == key) return form;
    throw "no such form in the table";
}

}  // namespace pc
