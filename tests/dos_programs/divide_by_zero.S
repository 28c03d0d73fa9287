// Divides by zero: the CPU faults at the DIV (F6h F3h), image offset 0005h.
        .code16
        .text
        .globl start
start:
        movw $100, %ax
        xorb %bl, %bl
        divb %bl
        movw $0x4C00, %ax
        int $0x21

        .section .note.GNU-stack, "", @progbits
