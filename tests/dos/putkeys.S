// PUTKEYS.COM: puts keys into the BIOS keyboard buffer before a program runs.
//   PUTKEYS 011B 1C0D ...   each argument a BIOS key word in hex: scan code, character code
// Exit code 0, or 1 when an argument is not four hex digits or the buffer is full.

    .code16
    .intel_syntax noprefix
    .text
    .globl _start
_start:
    cld
    mov     si, 0x81                 // the command tail, ended by a carriage return
.Lnext:
    lodsb
    cmp     al, ' '
    je      .Lnext
    cmp     al, 0x0D
    je      .Ldone
    dec     si
    xor     cx, cx
    mov     bx, 4
.Ldigit:
    lodsb
    cmp     al, '0'
    jb      .Lfail
    cmp     al, '9'
    jbe     .Ldecimal
    or      al, 0x20                 // lower case
    cmp     al, 'a'
    jb      .Lfail
    cmp     al, 'f'
    ja      .Lfail
    sub     al, 'a' - 10
    jmp     .Ladd
.Ldecimal:
    sub     al, '0'
.Ladd:
    shl     cx, 4
    or      cl, al
    dec     bx
    jnz     .Ldigit
    mov     ah, 0x05                 // store the key word CX
    int     0x16
    test    al, al
    jnz     .Lfail
    jmp     .Lnext
.Ldone:
    mov     ax, 0x4C00
    int     0x21
.Lfail:
    mov     ax, 0x4C01
    int     0x21

    .section .note.GNU-stack, "", @progbits
