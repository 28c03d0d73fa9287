// Jumps into the BIOS data area, at its keyboard ring.
        .code16
        .text
        .globl start
start:
        ljmp $0x0040, $0x001E

        .section .note.GNU-stack, "", @progbits
