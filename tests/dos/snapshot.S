// SNAPSHOT.COM: writes the text screen and the interrupt vectors as they stand to a file,
// for a test to read. Run after a program, it shows what the program left behind.
//   SNAPSHOT FILE   4,000 bytes of B800:0000, or B000:0000 in the monochrome mode 7
//                   (80 x 25 cells: character, attribute), the
//                   cursor's row and column and the video mode (one byte each), then the
//                   1,024 bytes of the interrupt vector table at 0000:0000
// Exit code 0, or 1 when the file cannot be written.

#include "com.inc"

    com_program
    mov     ah, 0x03                 // cursor of page 0: DH row, DL column
    xor     bh, bh
    int     0x10
    mov     byte ptr [tail], dh
    mov     byte ptr [tail + 1], dl
    mov     ah, 0x0F                 // video mode in AL
    int     0x10
    mov     byte ptr [tail + 2], al
    mov     si, 0x81                 // the file name: the command tail, blanks trimmed
.Lskip:
    lodsb
    cmp     al, ' '
    je      .Lskip
    lea     dx, [si - 1]
.Lname:
    cmp     al, ' '
    je      .Lend_name
    cmp     al, 0x0D
    je      .Lend_name
    lodsb
    jmp     .Lname
.Lend_name:
    mov     byte ptr [si - 1], 0

    mov     ah, 0x3C                 // create the file
    xor     cx, cx
    int     0x21
    jc      .Lfail
    mov     bx, ax
    push    ds
    mov     ax, 0xB800
    cmp     byte ptr [tail + 2], 7
    jne     1f
    mov     ah, 0xB0
1:  mov     ds, ax
    xor     dx, dx
    mov     cx, 4000
    call    write_block
    pop     ds
    jc      .Lfail
    mov     dx, offset tail
    mov     cx, 3
    call    write_block
    jc      .Lfail
    push    ds
    xor     ax, ax
    mov     ds, ax
    xor     dx, dx
    mov     cx, 1024
    call    write_block
    pop     ds
    jc      .Lfail
    mov     ah, 0x3E
    int     0x21
    jc      .Lfail
    exit_with 0
.Lfail:
    exit_with 1

// write_block: CX bytes from DS:DX to the file BX. Carry set unless DOS wrote them all.
write_block:
    mov     ah, 0x40
    int     0x21
    jc      1f
    cmp     ax, cx                   // fewer written: carry from the comparison
1:  ret

    .data
tail:
    .byte   0, 0, 0

    .section .note.GNU-stack, "", @progbits
