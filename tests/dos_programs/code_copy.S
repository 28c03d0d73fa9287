// Copies a routine to the memory just past its image (its own block, never
// written before) and jumps to it there; the routine ends with code 67.
        .code16
        .text
        .globl start
start:
        movw %ds, %ax                   // DS = the PSP at entry
        addw $programParagraphs, %ax
        movw %ax, %es
        movw %cs, %ax
        movw %ax, %ds
        movw $routine, %si
        xorw %di, %di
        movw $routineEnd - routine, %cx
        cld
        rep movsb
        pushw %es
        pushw $0
        lret

routine:
        movw $0x4C43, %ax
        int $0x21
routineEnd:

        .section .note.GNU-stack, "", @progbits
