// Asks DOS to open a file (21h/3Dh), a service the programs here never need.
        .code16
        .text
        .globl start
start:
        movw %cs, %ax
        movw %ax, %ds
        movw $0x3D00, %ax               // open for reading
        movw $name, %dx
        int $0x21
        movw $0x4C00, %ax
        int $0x21

        .data
name:
        .asciz "PICTURE.DAT"

        .section .note.GNU-stack, "", @progbits
