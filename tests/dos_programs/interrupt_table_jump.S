// Jumps into the interrupt table, at the vector of INT 20h.
        .code16
        .text
        .globl start
start:
        ljmp $0x0000, $0x0080

        .section .note.GNU-stack, "", @progbits
