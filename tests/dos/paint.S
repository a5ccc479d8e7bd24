// PAINT.COM: gives the cell under the cursor other colours, as a program before might have.
//   PAINT XX    XX: the attribute in hex, background << 4 | foreground (bit 7: blink)
// Exit code 0, or 1 when the argument is not two hex digits.

#include "com.inc"

    com_program
    mov     si, 0x81
.Lskip:
    lodsb
    cmp     al, ' '
    je      .Lskip
    dec     si
    mov     cx, 2
    call    read_hex
    jc      .Lfail
    mov     bl, dl
    mov     ah, 0x08                 // the character under the cursor, page 0
    xor     bh, bh
    int     0x10
    mov     ah, 0x09                 // written back in attribute BL, the cursor staying
    mov     cx, 1
    int     0x10
    exit_with 0
.Lfail:
    exit_with 1

#include "hex.inc"

    .section .note.GNU-stack, "", @progbits
