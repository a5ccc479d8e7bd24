// HOLD.COM: waits for ever, CPU halted, leaving the screen as it stands (for screenshots).

    .code16
    .text
    .globl _start
_start:
    sti
1:  hlt
    jmp     1b

    .section .note.GNU-stack, "", @progbits
