/* A small DOS program as an MZ file: the 64-byte header, then the load image.
 * The image's offset 0 is the value of every near pointer: the programs run
 * with CS = DS = SS = the image's segment. The header's size fields come from
 * the symbols defined here, so they always describe the file.
 *
 *   header  64 bytes (mz_header.S)
 *   image   code and data, padded to a paragraph, then a 512-byte stack */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(start)

SECTIONS
{
    .header 0 : AT(0) {
        KEEP(*(.header))
    }
    .image 0 : AT(64) {
        KEEP(*(.text .text.*))
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(16);
        . += 512;
        stackTop = .;
    } = 0
    imageBytes = SIZEOF(.image);
    mzLastPageBytes = (64 + imageBytes) % 512;
    mzPages = (64 + imageBytes + 511) / 512;
    /* What the program keeps of its block: the PSP and the image. */
    programParagraphs = 16 + imageBytes / 16;

    /DISCARD/ : {
        *(.note*)
        *(.comment)
    }
}
