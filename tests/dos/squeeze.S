// SQUEEZE.COM: stays resident in all the free memory but the top 40 KB, so that the next
// program DOS loads gets less than the 64 KB segment a .COM program expects.

    .code16
    .intel_syntax noprefix
    .text
    .globl _start
_start:
    mov     dx, word ptr ds:[2]      // PSP:0002, the first segment past our memory
    mov     ax, cs
    sub     dx, ax
    sub     dx, 40 * 1024 / 16       // paragraphs to keep
    mov     ax, 0x3100               // terminate and stay resident, exit code 0
    int     0x21

    .section .note.GNU-stack, "", @progbits
