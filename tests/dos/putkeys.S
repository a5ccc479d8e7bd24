// PUTKEYS.COM: puts keys into the BIOS keyboard buffer before a program runs.
//   PUTKEYS 011B 1C0D ...   each argument a BIOS key word in hex: scan code, character code
// Exit code 0, or 1 when an argument is not four hex digits or the buffer is full.

#include "com.inc"

    com_program
    mov     si, 0x81                 // the command tail, ended by a carriage return
.Lnext:
    lodsb
    cmp     al, ' '
    je      .Lnext
    cmp     al, 0x0D
    je      .Ldone
    dec     si
    mov     cx, 4
    call    read_hex
    jc      .Lfail
    mov     cx, dx
    mov     ah, 0x05                 // store the key word CX
    int     0x16
    test    al, al
    jnz     .Lfail
    jmp     .Lnext
.Ldone:
    exit_with 0
.Lfail:
    exit_with 1

#include "hex.inc"

    .section .note.GNU-stack, "", @progbits
