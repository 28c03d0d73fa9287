// Moves the VESA window through the window function, whose far address the
// mode information of mode 101h gives (at 0Ch), reads the window back the
// same way and ends with its position (3) as the return code; 1 if the
// BIOS gives no mode information.
        .code16
        .text
        .globl start
start:
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw $0x4F01, %ax
        movw $0x0101, %cx
        movw $modeInfo, %di
        int $0x10
        cmpw $0x004F, %ax
        jne failed

        movw $0x0000, %bx               // set window A
        movw $3, %dx
        lcall *modeInfo + 0x0C
        movw $0x0100, %bx               // get window A
        xorw %dx, %dx
        lcall *modeInfo + 0x0C
        movb %dl, %al
        movb $0x4C, %ah
        int $0x21
failed:
        movw $0x4C01, %ax
        int $0x21

        .data
modeInfo:
        .space 256

        .section .note.GNU-stack, "", @progbits
