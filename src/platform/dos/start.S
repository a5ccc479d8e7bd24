// The .COM program's start-up code and interrupt handlers, in 16-bit real-mode assembly.
//
// DOS loads a .COM at offset 0x100 of one segment (CS = DS = ES = SS) after its 256-byte
// program segment prefix and jumps there. Before any 386 instruction runs, this code checks
// the CPU, that DOS gave the program its whole 64 KB segment and that the display is a VGA,
// and otherwise writes one line and exits with code 1. Then it clears the uninitialised data, puts the stack at the
// top of the segment with ESP's upper half clear (the compiler's code addresses the stack
// through ESP), loads FS with the canvas segment and calls main.

    .code16
    .intel_syntax noprefix

    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // An 8086 or 80186 keeps FLAGS bits 12..15 set; an 80286 in real mode keeps them clear.
    pushf
    pop     cx
    mov     ax, cx
    and     ax, 0x0FFF
    push    ax
    popf
    pushf
    pop     ax
    and     ax, 0xF000
    cmp     ax, 0xF000
    je      .Lneeds_386
    mov     ax, cx
    or      ax, 0x7000
    push    ax
    popf
    pushf
    pop     ax
    push    cx
    popf
    test    ax, 0x7000
    jz      .Lneeds_386

    // PSP:0002 is the first segment past the memory DOS gave the program.
    mov     ax, cs
    add     ax, 0x1000
    jc      .Lneeds_memory
    cmp     ax, word ptr ds:[2]
    ja      .Lneeds_memory

    // int 10h AX=1A00h, the display combination: a BIOS that knows it returns AL=1Ah and the
    // active display's code in BL. Taken: 7 and 8 (VGA, mono and colour) and 0Bh and 0Ch
    // (MCGA with an analog display, mono and colour), whose mode 13h, DAC ports and retrace
    // bit are the VGA's. Refused: no answer (MDA, Hercules, CGA, EGA BIOSes) and every other
    // code, the MCGA's digital display (0Ah) among them. BL - 7 is one of 0, 1, 4, 5 exactly
    // when no bit of 0FAh is set in it.
    mov     ax, 0x1A00
    int     0x10
    cmp     al, 0x1A
    jne     .Lneeds_vga
    sub     bl, 7
    test    bl, 0xFA
    jnz     .Lneeds_vga

    mov     di, offset __bss_start
    mov     cx, offset __bss_end
    sub     cx, di
    xor     al, al
    rep     stosb

    cli
    xor     sp, sp
    movzx   esp, sp
    sti
    mov     ax, 0xA000
    mov     fs, ax
    .att_syntax prefix
    calll   main
    .intel_syntax noprefix
    mov     ah, 0x4C
    int     0x21

.Lneeds_386:
    mov     dx, offset needs_386
    jmp     .Lrefuse
.Lneeds_memory:
    mov     dx, offset needs_memory
    jmp     .Lrefuse
.Lneeds_vga:
    mov     dx, offset needs_vga
.Lrefuse:
    mov     ah, 0x09
    int     0x21
    mov     ax, 0x4C01
    int     0x21

// ---- Interrupt handlers -------------------------------------------------------------------
// Entered with the program's own CS; their data is reached through CS.

    .text

// int 1Bh, called by the BIOS keyboard handler on Ctrl-Break (after it has queued the key
// 0000): only records the break. DOS's own handler, which would end the program through
// int 23h at its next console call, is never reached.
    .globl dos_break_handler
dos_break_handler:
    mov     byte ptr cs:dos_break_flag, 1
    iret

// int 23h: DOS's Ctrl-C exit. An IRET tells DOS to carry on.
    .globl dos_control_c_handler
dos_control_c_handler:
    iret

// int 09h, ahead of the BIOS keyboard handler: Ctrl-Break made the same on every PC. A PC's
// BIOS takes Ctrl with scan code 46 (Break, which the keyboard sends as E0 46 when Ctrl is
// held, or Scroll Lock) as Ctrl-Break; the BIOS of some emulators takes neither, and sees
// Pause pressed with Ctrl held as E1 1D 45. This handler takes both as a Ctrl-Break, as the
// BIOS would (the key 0000 queued, int 1Bh's record made), and keeps their bytes from the
// BIOS, so that none is acted on twice. Every other byte goes on to the BIOS, which reads
// port 0x60 again.
    .globl dos_keyboard_handler
dos_keyboard_handler:
    push    ax
    push    ds
    in      al, 0x60
    cmp     byte ptr cs:pause_bytes_left, 0
    jne     .Lin_pause
    cmp     al, 0xE1
    je      .Lpause
    cmp     al, 0x46
    jne     .Lchain
    call    .Lctrl_held
    jz      .Lchain
    jmp     .Lbreak
.Lpause:
    call    .Lctrl_held
    jz      .Lchain
    mov     byte ptr cs:pause_bytes_left, 2
    jmp     .Lswallow
.Lin_pause:
    dec     byte ptr cs:pause_bytes_left
    jnz     .Lswallow
    cmp     al, 0x45                      // the make code (0xC5 ends the release half)
    jne     .Lswallow
.Lbreak:
    mov     byte ptr cs:dos_break_flag, 1
    push    cx
    mov     ah, 0x05                      // store the key 0000 in the BIOS buffer
    xor     cx, cx
    int     0x16
    pop     cx
.Lswallow:
    mov     al, 0x20                      // end of interrupt at the PIC
    out     0x20, al
    pop     ds
    pop     ax
    iret
.Lchain:
    pop     ds
    pop     ax
    jmp     dword ptr cs:dos_old_keyboard_handler

// Zero flag clear when a Ctrl key is down (bit 2 of the BIOS shift flags at 0040:0017).
.Lctrl_held:
    push    ds
    push    ax
    mov     ax, 0x40
    mov     ds, ax
    test    byte ptr ds:[0x17], 0x04
    pop     ax
    pop     ds
    ret

    .data
    .globl dos_break_flag, dos_old_keyboard_handler
dos_old_keyboard_handler:
    .long   0
dos_break_flag:
    .byte   0
pause_bytes_left:
    .byte   0

    .section .rodata
needs_386:
    .ascii  "This program needs an 80386 or newer processor.\r\n$"
needs_memory:
    .ascii  "This program needs 64 KB of free memory.\r\n$"
needs_vga:
    .ascii  "This program needs a VGA display.\r\n$"
    .section .note.GNU-stack, "", @progbits
