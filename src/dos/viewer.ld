/* The viewer's load image: offset 0 is the image's first byte and the value
 * of every near pointer, since CS = DS = SS at run time.
 *
 *   0000h  entryJump        E9h, displacement to the start-up code
 *   0003h  pictureHeader    51 bytes
 *   0036h  picturePalette   768 bytes
 *   0336h  start-up code, then the viewer's code, constants and variables
 *          (the zero-filled ones too: the image holds everything)
 *          viewerEnd, padding to a paragraph
 *
 * The picture file's writer appends the 512-byte stack and the pixel data. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(entryJump)

SECTIONS
{
    . = 0;
    .image : {
        KEEP(*(.entry))
        KEEP(*(.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.*)
        *(COMMON)
        viewerEnd = .;
        . = ALIGN(16);
    } = 0
    stackTop = ALIGN(viewerEnd, 16) + 512;
    /* The tick handler's stack: the bottom half of the stack area. */
    tickStackTop = ALIGN(viewerEnd, 16) + 256;

    /DISCARD/ : {
        *(.comment)
        *(.note*)
        *(.eh_frame*)
    }
}
