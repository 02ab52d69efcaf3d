# origin 0xE000
        .text
start:  lds     #0x00FF
        ldx     #0x1000
        bset    0x24,x,#0x40
        ldaa    #0x12
        staa    *0x40
        ldab    #0xBF
        cli
loop:   wai
        bra     loop
isr:    ldx     #0x1000
        bclr    0x25,x,#0xBF
        inc     0x0040
        rti
table:  .word   start,isr
        .byte   0x0D,0x0A,0
        .fill   12,1,0xFF
