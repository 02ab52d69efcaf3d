# origin 0x0000
        .text
RESET:  lds     #0x00FF
        jsr     *INIT
        ldx     #PROMPT
        jsr     *PUTS
MAIN:   jsr     *GETC
        cmpa    #10
        beq     MAIN
        staa    *LAST
        jsr     *PUTC
        bra     MAIN
PUTS:
L1:     ldaa    0,x
        beq     L2
        jsr     *PUTC
        inx
        bra     L1
L2:     rts
GETC:
L3:     ldab    0x102E
        bitb    #0x20
        beq     L3
        ldaa    0x102F
        rts
PUTC:
L4:     ldab    0x102E
        andb    #0x80
        beq     L4
        staa    0x102F
        rts
INIT:   clr     LAST
        ldd     #0x302C
        std     0x102B
        rts
PROMPT: .ascii  "MON> \0"
COUNT:  .word   0

LAST    = .
