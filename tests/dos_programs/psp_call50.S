// Ends with return code 5 through the far call at PSP:0050h, where DOS
// keeps INT 21h and a RETF: the CP/M-style call of old programs.
        .code16
        .text
        .globl start
start:
        movw %ds, %cs:callAt + 2        // DS = the PSP at entry
        movw $0x4C05, %ax
        lcall *%cs:callAt

        .data
callAt:
        .word 0x0050, 0

        .section .note.GNU-stack, "", @progbits
