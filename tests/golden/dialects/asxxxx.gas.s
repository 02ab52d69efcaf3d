# origin 0xE000
        .text
start:  lds     #0x00FF
        ldx     #0x1000
L1:     brclr   0x2E,x,#0x20,L1
        ldaa    0x2F,x
        cmpa    #13
        bne     L2
        bsr     crlf
        bra     L1
L2:     bsr     putc
        bra     L1
crlf:   ldaa    #13
        bsr     putc
        ldaa    #10
putc:
L3:     brclr   0x2E,x,#0x80,L3
        staa    0x2F,x
        rts
banner: .ascii  "echo\r\n"
        .asciz  "ok"
        .byte   10, 0x1F, 0x41
        .word   start, banner
        .byte   0x55
