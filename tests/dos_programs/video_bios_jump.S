// Jumps into the middle of the video BIOS, where no entry point is.
        .code16
        .text
        .globl start
start:
        ljmp $0xC000, $0x0123

        .section .note.GNU-stack, "", @progbits
