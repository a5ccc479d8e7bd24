// FAKEVGA.COM: stays resident and answers int 10h AX=1A00h as a VGA BIOS does (AL=1Ah, an
// active colour VGA, BX=0008h), passing every other video call on. On a machine without a VGA
// it lets a program past its VGA check, to show what the program does where the retrace
// never comes.

#include "com.inc"

    com_program
    jmp     install

handler:
    cmp     ax, 0x1A00
    jne     1f
    mov     ax, 0x001A
    mov     bx, 0x0008
    iret
1:  jmp     dword ptr cs:[old_handler]

old_handler:
    .long   0

install:
    mov     ax, 0x3510               // the old int 10h vector in ES:BX
    int     0x21
    mov     word ptr [old_handler], bx
    mov     word ptr [old_handler + 2], es
    mov     dx, offset handler       // int 10h := DS:DX
    mov     ax, 0x2510
    int     0x21
    // Keep the PSP and the code up to install, in paragraphs, rounded up.
    mov     dx, offset install + 15
    shr     dx, 4
    mov     ax, 0x3100               // terminate and stay resident, exit code 0
    int     0x21

    .section .note.GNU-stack, "", @progbits
