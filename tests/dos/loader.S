// LOADER.BIN: a test machine for one .COM program on a PC emulator with a real BIOS and no
// DOS. Written to the start of a floppy image, the program's sectors after it (see
// tests/harness/qemu.py, for QEMU and Bochs), it boots, loads the program at 1000:0100 after
// a program segment prefix, and gives it the DOS it needs: int 21h functions 09h, 25h, 35h,
// 2Ch and 4Ch, and int 20h. Any other function is reported and failed (carry set, AX = 1).
// Everything it has to say goes to the emulator's debug port 0xE9, one line each:
//   start 09=SSSS:OOOO 1b=SSSS:OOOO 23=SSSS:OOOO   the vectors the program finds
//   print TEXT                                     what int 21h AH=09h wrote on the screen
//   unknown int 21h ax=XXXX                        a function it does not give
//   set mode XX at TIME                            int 10h AH=00h, before the BIOS sets the mode
//   key XXXX at TIME                               int 16h AH=00h or 10h, with the key read
//   watch at TIME                                  first seen in the watched code
//   exit XX at TIME                                int 21h AH=4Ch (int 20h: 00), then
//   after 09=... 1b=... 23=...,  mode XX,  cursor RR CC,  in text mode 25 lines "row RR" and
//   the row's 80 cells as hex (character, attribute), and  end
// TIME is the BIOS tick count, channel 0's read-back status and its count, all in hex. After
// the report the machine halts with the screen as the program left it.
// Sector 0 is the boot sector; sectors 1 to 3 hold the rest; the program starts at sector 4.
// The harness writes the program's length in sectors at offset 0x1F0, and at 0x1F2 and 0x1F4
// the offsets where code to watch begins and ends (0, 0: none). The watch samples where the
// program is 1,024 times a second on the real-time clock's periodic interrupt, until the first
// sample inside: the program itself is not touched.

    .code16
    .intel_syntax noprefix
    .text
    .globl _start
_start:
    ljmp    0x07C0, offset boot
boot:
    cli
    xor     ax, ax
    mov     ss, ax
    mov     sp, 0x7C00
    mov     ax, cs
    mov     ds, ax
    sti
    cld
    mov     byte ptr [drive], dl
    mov     ax, 1                        // the rest of the loader, to 07C0:0200
    mov     cx, 3
    mov     dx, 0x07E0
    call    read_sectors
    mov     ax, 4                        // the program, to 1000:0100
    mov     cx, word ptr [program_sectors]
    mov     dx, 0x1010
    call    read_sectors
    jmp     setup

// read_sectors: CX sectors from LBA AX on, one at a time, to DX:0000 on (DX goes up 20h a
// sector). A 1.44 MB floppy: 18 sectors a track, 2 heads.
read_sectors:
    jcxz    3f
    push    ax
    push    cx
    push    dx
    mov     es, dx
    xor     dx, dx
    mov     bx, 18
    div     bx                           // AX = track, DX = sector - 1
    mov     cl, dl
    inc     cl
    mov     dh, al
    and     dh, 1                        // head
    shr     ax, 1
    mov     ch, al                       // cylinder
    mov     dl, byte ptr [drive]
    mov     si, 4                        // tries
1:  mov     ax, 0x0201
    xor     bx, bx
    int     0x13
    jnc     2f
    xor     ah, ah
    int     0x13
    dec     si
    jnz     1b
    mov     si, offset disk_error
    call    put_line
    jmp     halt
2:  pop     dx
    pop     cx
    pop     ax
    inc     ax
    add     dx, 0x20
    loop    read_sectors
3:  ret

// put_text: the text at DS:SI, ending in 0, to the debug port. put_line adds a line feed.
put_line:
    call    put_text
    mov     al, 10
    out     0xE9, al
    ret
put_text:
    lodsb
    test    al, al
    jz      1f
    out     0xE9, al
    jmp     put_text
1:  ret

drive:
    .byte   0
disk_error:
    .asciz  "disk error"

    .org    0x1F0
program_sectors:
    .word   0
watch_start:
    .word   0
watch_end:
    .word   0
    .org    0x1FE
    .byte   0x55, 0xAA

// ---- Set-up, after the boot sector -------------------------------------------------------

program_segment = 0x1000

setup:
    mov     ax, 0x0003                   // an empty text screen, as at a DOS prompt
    int     0x10
    int     0x12                         // memory in KB: the first segment past it at PSP:2
    shl     ax, 6
    mov     bx, program_segment
    mov     es, bx
    mov     word ptr es:[0], 0x20CD      // int 20h
    mov     word ptr es:[2], ax
    mov     word ptr es:[0x80], 0x0D00   // an empty command tail

    cli
    xor     ax, ax
    mov     es, ax
    mov     eax, dword ptr es:[0x10 * 4]
    mov     dword ptr [old_video], eax
    mov     word ptr es:[0x10 * 4], offset video_hook
    mov     word ptr es:[0x10 * 4 + 2], cs
    mov     word ptr es:[0x20 * 4], offset int20
    mov     word ptr es:[0x20 * 4 + 2], cs
    mov     word ptr es:[0x21 * 4], offset int21
    mov     word ptr es:[0x21 * 4 + 2], cs
    mov     word ptr es:[0x23 * 4], offset just_iret   // DOS's Ctrl-C exit, as a DOS would have it
    mov     word ptr es:[0x23 * 4 + 2], cs
    mov     eax, dword ptr es:[0x16 * 4]
    mov     dword ptr [old_keyboard], eax
    mov     word ptr es:[0x16 * 4], offset keyboard_hook
    mov     word ptr es:[0x16 * 4 + 2], cs
    cmp     word ptr [watch_end], 0
    je      1f
    mov     word ptr es:[0x70 * 4], offset clock_sample
    mov     word ptr es:[0x70 * 4 + 2], cs
    mov     al, 0x0A                     // register A: 1,024 Hz periodic rate
    out     0x70, al
    in      al, 0x71
    and     al, 0xF0
    or      al, 0x06
    out     0x71, al
    mov     al, 0x0B                     // register B: periodic interrupt on
    out     0x70, al
    in      al, 0x71
    or      al, 0x40
    out     0x71, al
    mov     al, 0x0C                     // register C read: nothing pending
    out     0x70, al
    in      al, 0x71
    in      al, 0xA1                     // IRQ 8 let through at the second PIC, IRQ 2 at the first
    and     al, 0xFE
    out     0xA1, al
    in      al, 0x21
    and     al, 0xFB
    out     0x21, al
1:  sti

    mov     si, offset start_text
    call    put_text
    call    put_vectors

    cli
    mov     ax, program_segment
    mov     ds, ax
    mov     es, ax
    mov     ss, ax
    mov     sp, 0xFFFE
    mov     word ptr [0xFFFE], 0         // RET from the program goes to PSP:0, int 20h
    sti
    xor     ax, ax
    xor     bx, bx
    mov     cx, 0x00FF
    mov     dx, program_segment
    ljmp    program_segment, 0x100

// ---- DOS ----------------------------------------------------------------------------------

int20:
    xor     al, al
    jmp     exit_program

// int 21h: AH selects the function.
int21:
    cmp     ah, 0x09
    je      dos_print
    cmp     ah, 0x25
    je      dos_set_vector
    cmp     ah, 0x35
    je      dos_get_vector
    cmp     ah, 0x2C
    je      dos_time
    cmp     ah, 0x4C
    je      exit_program
    push    ds
    push    si
    push    ax
    push    cs
    pop     ds
    mov     si, offset unknown_text
    call    put_text
    pop     ax
    call    put_hex_word
    mov     al, 10
    out     0xE9, al
    pop     si
    pop     ds
    mov     ax, 1
    push    bp
    mov     bp, sp
    or      byte ptr [bp + 6], 1         // carry set in the caller's flags
    pop     bp
just_iret:
    iret

// AH=09h: DS:DX up to '$' on the screen through the BIOS teletype, and to the debug port.
dos_print:
    pusha
    mov     si, offset print_text
    push    ds
    push    cs
    pop     ds
    call    put_text
    pop     ds
    mov     si, dx
1:  lodsb
    cmp     al, '$'
    je      2f
    out     0xE9, al
    mov     ah, 0x0E
    mov     bx, 0x0007
    int     0x10
    jmp     1b
2:  mov     al, 10
    out     0xE9, al
    popa
    iret

// AH=25h: vector AL := DS:DX.
dos_set_vector:
    push    es
    push    bx
    xor     bx, bx
    mov     es, bx
    mov     bl, al
    shl     bx, 2
    cli
    mov     word ptr es:[bx], dx
    mov     word ptr es:[bx + 2], ds
    pop     bx
    pop     es
    iret

// AH=35h: ES:BX := vector AL.
dos_get_vector:
    push    ds
    xor     bx, bx
    mov     ds, bx
    mov     bl, al
    shl     bx, 2
    les     bx, dword ptr [bx]
    pop     ds
    iret

// AH=2Ch: the time of day from the BIOS tick count, as DOS gives it: CH hours, CL minutes,
// DH seconds, DL hundredths. Hundredths since midnight = ticks * 1,000,000 / 182,065.
dos_time:
    push    eax
    push    ebx
    push    ds
    xor     ax, ax
    mov     ds, ax
    mov     eax, dword ptr ds:[0x46C]
    pop     ds
    mov     ebx, 1000000
    mul     ebx
    mov     ebx, 182065
    div     ebx
    xor     edx, edx
    mov     ebx, 100
    div     ebx
    push    dx                           // hundredths
    xor     edx, edx
    mov     ebx, 60
    div     ebx
    push    dx                           // seconds
    xor     edx, edx
    div     ebx                          // EAX hours, EDX minutes
    mov     ch, al
    mov     cl, dl
    pop     ax
    mov     dh, al
    pop     ax
    mov     dl, al
    pop     ebx
    pop     eax
    xor     al, al
    iret

// AH=4Ch (AL the exit code), and int 20h: the report, then the machine halts.
exit_program:
    cli
    mov     bx, cs
    mov     ds, bx
    xor     bx, bx                       // the loader's own stack, below 0000:7C00
    mov     ss, bx
    mov     sp, 0x7C00
    sti
    mov     byte ptr [exit_code], al
    mov     si, offset exit_text
    call    put_text
    mov     al, byte ptr [exit_code]
    call    put_hex_byte
    call    put_time
    mov     si, offset after_text
    call    put_text
    call    put_vectors
    mov     ah, 0x0F
    int     0x10
    mov     byte ptr [mode], al
    mov     si, offset mode_text
    call    put_text
    mov     al, byte ptr [mode]
    and     al, 0x7F
    call    put_hex_byte
    mov     al, 10
    out     0xE9, al
    mov     si, offset cursor_text
    call    put_text
    mov     ah, 0x03
    xor     bh, bh
    int     0x10
    mov     al, dh
    call    put_hex_byte
    mov     al, ' '
    out     0xE9, al
    mov     al, dl
    call    put_hex_byte
    mov     al, 10
    out     0xE9, al
    mov     al, byte ptr [mode]
    and     al, 0x7F
    cmp     al, 3
    jne     3f
    mov     ax, 0xB800
    mov     es, ax
    xor     di, di
    xor     cx, cx                       // CL: row
1:  mov     si, offset row_text
    call    put_text
    mov     al, cl
    call    put_hex_byte
    mov     al, ' '
    out     0xE9, al
    mov     dx, 160
2:  mov     al, byte ptr es:[di]
    inc     di
    call    put_hex_byte
    dec     dx
    jnz     2b
    mov     al, 10
    out     0xE9, al
    inc     cl
    cmp     cl, 25
    jb      1b
3:  mov     si, offset end_text
    call    put_line
halt:
    sti
    hlt
    jmp     halt

// ---- Hooks --------------------------------------------------------------------------------

// int 10h: a mode switch is reported with its time, then the BIOS goes on as called.
video_hook:
    test    ah, ah
    jnz     1f
    push    ds
    push    si
    push    ax
    push    cs
    pop     ds
    mov     si, offset set_mode_text
    call    put_text
    pop     ax
    push    ax
    call    put_hex_byte
    call    put_time
    pop     ax
    pop     si
    pop     ds
1:  jmp     dword ptr cs:[old_video]

// int 16h: a key read is reported with the key and its time.
keyboard_hook:
    cmp     ah, 0x00
    je      1f
    cmp     ah, 0x10
    je      1f
    jmp     dword ptr cs:[old_keyboard]
1:  pushf
    call    dword ptr cs:[old_keyboard]
    push    ds
    push    si
    push    ax
    push    cs
    pop     ds
    mov     si, offset key_text
    call    put_text
    pop     ax
    push    ax
    call    put_hex_word
    call    put_time
    pop     ax
    pop     si
    pop     ds
    iret

// int 70h, the real-time clock's periodic interrupt: where the program was interrupted. The
// first time that is inside the watched code, the time is reported and the interrupt stopped.
clock_sample:
    push    bp
    mov     bp, sp
    push    ax
    push    ds
    push    si
    push    cs
    pop     ds
    mov     al, 0x0C                     // register C read: the interrupt taken
    out     0x70, al
    in      al, 0x71
    cmp     word ptr [bp + 4], program_segment
    jne     1f
    mov     ax, word ptr [bp + 2]
    cmp     ax, word ptr [watch_start]
    jb      1f
    cmp     ax, word ptr [watch_end]
    jae     1f
    mov     al, 0x0B                     // register B: periodic interrupt off
    out     0x70, al
    in      al, 0x71
    and     al, 0xBF
    out     0x71, al
    mov     si, offset watch_text
    call    put_text
    call    put_time
1:  mov     al, 0x20                     // end of interrupt at both PICs
    out     0xA0, al
    out     0x20, al
    pop     si
    pop     ds
    pop     ax
    pop     bp
    iret

// ---- Report -------------------------------------------------------------------------------

// put_vectors: " 09=SSSS:OOOO 1b=... 23=..." and a line feed. DS = CS.
put_vectors:
    push    es
    xor     ax, ax
    mov     es, ax
    mov     al, 0x09
    call    put_vector
    mov     al, 0x1B
    call    put_vector
    mov     al, 0x23
    call    put_vector
    mov     al, 10
    out     0xE9, al
    pop     es
    ret
put_vector:
    push    bx
    push    ax
    mov     al, ' '
    out     0xE9, al
    pop     ax
    push    ax
    call    put_hex_byte
    mov     al, '='
    out     0xE9, al
    pop     ax
    movzx   bx, al
    shl     bx, 2
    mov     ax, word ptr es:[bx + 2]
    call    put_hex_word
    mov     al, ':'
    out     0xE9, al
    mov     ax, word ptr es:[bx]
    call    put_hex_word
    pop     bx
    ret

// put_time: " at TTTTTTTT SS CCCC" and a line feed: the tick count and channel 0's status and
// count, read together: the tick count is read again after the timer, with interrupts let
// in, until it has not changed, so that the two belong to one tick.
put_time:
    push    eax
    push    ebx
    push    cx
    push    es
    xor     ax, ax
    mov     es, ax
    pushf
1:  sti
    nop
    nop
    mov     ebx, dword ptr es:[0x46C]
    cli
    mov     al, 0xC2                     // read back channel 0: status and count
    out     0x43, al
    in      al, 0x40
    mov     ch, al
    in      al, 0x40
    mov     ah, al
    in      al, 0x40
    xchg    al, ah
    sti
    mov     cl, 8
2:  nop
    dec     cl
    jnz     2b
    cmp     ebx, dword ptr es:[0x46C]
    jne     1b
    popf
    push    ax
    mov     si, offset at_text
    call    put_text
    mov     eax, ebx
    shr     eax, 16
    call    put_hex_word
    mov     ax, bx
    call    put_hex_word
    mov     al, ' '
    out     0xE9, al
    mov     al, ch
    call    put_hex_byte
    mov     al, ' '
    out     0xE9, al
    pop     ax
    call    put_hex_word
    mov     al, 10
    out     0xE9, al
    pop     es
    pop     cx
    pop     ebx
    pop     eax
    ret

put_hex_word:
    push    ax
    mov     al, ah
    call    put_hex_byte
    pop     ax
put_hex_byte:
    push    ax
    shr     al, 4
    call    put_hex_digit
    pop     ax
    push    ax
    and     al, 0x0F
    call    put_hex_digit
    pop     ax
    ret
put_hex_digit:
    add     al, '0'
    cmp     al, '9'
    jbe     1f
    add     al, 'a' - '9' - 1
1:  out     0xE9, al
    ret

old_video:
    .long   0
old_keyboard:
    .long   0
exit_code:
    .byte   0
mode:
    .byte   0
start_text:
    .asciz  "start"
after_text:
    .asciz  "after"
print_text:
    .asciz  "print "
unknown_text:
    .asciz  "unknown int 21h ax="
exit_text:
    .asciz  "exit "
mode_text:
    .asciz  "mode "
set_mode_text:
    .asciz  "set mode "
cursor_text:
    .asciz  "cursor "
row_text:
    .asciz  "row "
watch_text:
    .asciz  "watch"
key_text:
    .asciz  "key "
at_text:
    .asciz  " at "
end_text:
    .asciz  "end"

    .org    0x800
    .section .note.GNU-stack, "", @progbits
