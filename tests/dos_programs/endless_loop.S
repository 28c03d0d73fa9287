// Never ends: a jump to itself (EBh FEh) at the image's offset 0.
        .code16
        .text
        .globl start
start:
        jmp start

        .section .note.GNU-stack, "", @progbits
