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

// INT 1Ch during the timed wait. The tick may come while DOS or the BIOS
// runs on a stack of its own, so the entry keeps every register, loads the
// image's segments, runs the handler on the bottom of the stack area (the
// main flow only spins high above it while the handler is in place), and
// puts everything back. Interrupts are off on entry, as the BIOS calls it.
        .section .start, "ax"
        .globl tickEntry
tickEntry:
        pushal
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        movw %ss, %bx
        movl %esp, %ecx
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %ss
        movl $tickStackTop, %esp
        pushw %bx
        pushl %ecx
        cld
        calll dosTickHandler
        cli
        popl %ecx
        popw %bx
        movw %bx, %ss
        movl %ecx, %esp
        popw %gs
        popw %fs
        popw %es
        popw %ds
        popal
        iret

        .section .note.GNU-stack, "", @progbits
