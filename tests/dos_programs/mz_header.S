// The MZ header every program here carries: no relocations, the image right
// behind the 64 header bytes, entry at `start`, the stack at the image's end.
// The largest block DOS has is asked for (maximum extra FFFFh), as linkers
// of the time did, so a program that allocates memory has to shrink first.
        .section .header, "a"
        .ascii "MZ"
        .word mzLastPageBytes
        .word mzPages
        .word 0                         // relocations
        .word 4                         // header paragraphs
        .word 0                         // minimum extra paragraphs
        .word 0xFFFF                    // maximum extra paragraphs
        .word 0                         // SS, relative to the image
        .word stackTop                  // SP
        .word 0                         // checksum
        .word start                     // IP
        .word 0                         // CS, relative to the image
        .word 0x40                      // relocation table offset
        .word 0                         // overlay
        .space 64 - 0x1C

        .section .note.GNU-stack, "", @progbits
