// Starts with an opcode no x86 defines (0Fh 0Bh, UD2): the CPU faults at the
// image's offset 0.
        .code16
        .text
        .globl start
start:
        ud2

        .section .note.GNU-stack, "", @progbits
