// Jumps to the first paragraph past its image, in its own memory block,
// where nothing was loaded or written: zeros, which hold no code.
        .code16
        .text
        .globl start
start:
        movw %ds, %ax                   // DS = the PSP at entry
        addw $programParagraphs, %ax
        pushw %ax
        pushw $0
        lret

        .section .note.GNU-stack, "", @progbits
