# origin 0xE000
        .text
Start:  lds     #0x00FF
        ldx     #0x1000
        clra
        staa    *3
        ldaa    #128
        staa    *2
        ldab    #0x0F
MainLoop: brclr 0x25,x,#0x40,MainLoop
        bclr    0x25,x,#0xBF
        ldd     *0
        addd    #1
        std     *0
        bra     MainLoop
Banner: ldx     #0xE800
Print:  ldaa    0,x
        beq     Done
        inx
        bra     Print
Done:   rts
