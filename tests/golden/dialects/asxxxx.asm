;  ASxxxx (as6811) style: areas, local labels, dot directives
        .module echo
        .title  serial echo
        .area   CODE (ABS)

        PORTA   = 0x1000
        SCSR    = 0x2E
        SCDR    = 0x2F
        RDRF    = 0x20
        TDRE    = 0x80

        .org    0xE000
start::
        lds     #0x00FF
        ldx     #PORTA
1$:     brclr   SCSR,x,#RDRF,1$
        ldaa    SCDR,x
        cmpa    #'\r'
        bne     2$
        bsr     crlf
        bra     1$
2$:     bsr     putc
        bra     1$

crlf:   ldaa    #'\r'
        bsr     putc
        ldaa    #'\n'
putc:
1$:     brclr   SCSR,x,#TDRE,1$
        staa    SCDR,x
        rts

banner: .ascii  "echo\r\n"
        .asciz  "ok"
        .db     0b1010, 0x1F, 'A'
        .dw     start, banner
        .ifdef  DEBUG
        .db     0xEE
        .else
        .db     0x55
        .endif

        .org    0xFFFE
        .dw     start
        .end    start
