// A DOS program that is not a picture: it writes through every output
// service a program is likely to use, code page 437 characters among the
// text, asks the DOS version, works its memory block and returns 42.
// tests/dos_programs/expected_output.h holds the bytes it writes, written out
// by hand. A service that fails prints "failed: " and its number and ends
// with code 1.
        .code16
        .text
        .globl start
start:
        movw %cs, %ax
        movw %ax, %ds                   // ES keeps the PSP, for 4Ah

        movb $0x09, %ah                 // a '$'-terminated string
        movw $banner, %dx
        int $0x21

        movw $1, %bx                    // a handle write to standard output
        movw $accents, %dx
        movw $accentsEnd - accents, %cx
        call writeHandle

        movw $2, %bx                    // and one to standard error
        movw $toError, %dx
        movw $toErrorEnd - toError, %cx
        call writeHandle

        movw $throughCharacterOutput, %si
        movb $0x02, %ah
        call writeEachCharacter

        movw $throughDirectOutput, %si
        movb $0x06, %ah                 // DL is never FFh (that would read a key)
        call writeEachCharacter

        movw $0x3000, %ax               // DOS 1 leaves AL 0
        int $0x21
        movw $failedVersion, %dx
        cmpb $2, %al
        jb fail

        movb $0x4A, %ah                 // keep the PSP and the image
        movw $programParagraphs, %bx
        int $0x21
        movw $failedShrink, %dx
        jc fail

        movb $0x48, %ah                 // no DOS has 1 MB free: refused
        movw $0xFFFF, %bx
        int $0x21
        movw $failedRefusal, %dx
        jnc fail

        movb $0x48, %ah                 // 256 bytes
        movw $0x10, %bx
        int $0x21
        movw $failedAllocation, %dx
        jc fail

        // The message is copied into the new block and printed from there,
        // so the block must be memory the program can use.
        movw %ax, %es
        movw $fromBlock, %si
        xorw %di, %di
        movw $fromBlockEnd - fromBlock, %cx
        cld
        rep movsb
        pushw %ds
        movw %es, %ax
        movw %ax, %ds
        movb $0x09, %ah
        xorw %dx, %dx
        int $0x21
        popw %ds

        movb $0x49, %ah                 // ES: the block
        int $0x21
        movw $failedFree, %dx
        jc fail

        movw $0x4C2A, %ax
        int $0x21

// Writes CX bytes at DS:DX to handle BX through 40h; all of them or fail.
writeHandle:
        pushw %cx
        movb $0x40, %ah
        int $0x21
        popw %cx
        movw $failedWrite, %dx
        jc fail
        cmpw %cx, %ax
        jne fail
        ret

// Each byte of the zero-terminated string at SI in DL through service AH.
writeEachCharacter:
        movb %ah, %bh
1:      lodsb
        testb %al, %al
        jz 2f
        movb %al, %dl
        movb %bh, %ah
        int $0x21
        jmp 1b
2:      ret

// Prints the '$'-terminated name at DX after "failed: " and ends with 1.
fail:
        pushw %dx
        movb $0x09, %ah
        movw $failed, %dx
        int $0x21
        popw %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4C01, %ax
        int $0x21

        .data
// A box drawn with the single and double lines of code page 437.
banner:
        .byte 0xC9, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xBB, 13, 10
        .byte 0xBA
        .ascii " hello "
        .byte 0xBA, 13, 10
        .byte 0xC8, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xBC, 13, 10
        .ascii "$"
accents:
        .ascii "caf"
        .byte 0x82                      // e acute
        .ascii " "
        .byte 0x81                      // u diaeresis
        .ascii "ber 40h"
        .byte 13, 10
accentsEnd:
toError:
        .ascii "to standard error"
        .byte 13, 10
toErrorEnd:
throughCharacterOutput:
        .ascii "02h "
        .byte 0xB0, 0xB1, 0xB2, 0xDB, 13, 10, 0
throughDirectOutput:
        .ascii "06h "
        .byte 0xDA, 0xC4, 0xBF, 0xC0, 0xD9, 13, 10, 0
fromBlock:
        .ascii "from the block of 48h"
        .byte 13, 10
        .ascii "$"
fromBlockEnd:
failed:
        .ascii "failed: $"
failedWrite:
        .ascii "40h$"
failedVersion:
        .ascii "30h$"
failedShrink:
        .ascii "4Ah$"
failedRefusal:
        .ascii "48h of FFFFh$"
failedAllocation:
        .ascii "48h$"
failedFree:
        .ascii "49h$"

        .section .note.GNU-stack, "", @progbits
