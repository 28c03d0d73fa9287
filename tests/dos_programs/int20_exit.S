// Prints a line and ends through INT 20h, as programs did before 4Ch: with
// CS = the PSP, by a far return to PSP:0000, where DOS keeps an INT 20h.
// The return code is then 0.
        .code16
        .text
        .globl start
start:
        pushw %ds                       // DS = the PSP at entry
        pushw $0
        movw %cs, %ax
        movw %ax, %ds
        movb $0x09, %ah
        movw $line, %dx
        int $0x21
        lret

        .data
line:
        .ascii "ending through INT 20h"
        .byte 13, 10
        .ascii "$"

        .section .note.GNU-stack, "", @progbits
