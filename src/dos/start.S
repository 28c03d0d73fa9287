// The front of the load image and the code that DOS enters.
//
// DOS jumps to image offset 0 with CS = the image's segment and DS = ES = the
// program segment prefix. The compiled C++ expects one flat 64 KB segment
// shared by code, data and stack, with the upper halves of ESP and of every
// pointer zero, so the start-up makes DS, ES and SS equal to CS and puts the
// stack into the 512 bytes behind the viewer, where the MZ header's SS:SP
// also points.
        .code16

        .section .entry, "ax"
        .globl entryJump, pictureHeader, picturePalette
entryJump:
        .byte 0xE9                      // near jump, 16-bit displacement from 3
        .word startViewerProgram - (entryJump + 3)
// The picture file's writer fills these in; the viewer only reads them.
pictureHeader:
        .space 51
picturePalette:
        .space 768

        .section .start, "ax"
        .globl startViewerProgram
startViewerProgram:
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        cli
        movw %ax, %ss
        movl $stackTop, %esp
        sti
        cld
        calll startViewer               // 32-bit return address, as gcc's code expects

        .section .note.GNU-stack, "", @progbits
