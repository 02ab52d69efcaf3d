# origin 0xC000
        .text
BEGIN:  ldx     #BUF
        ldab    0,x
        stab    *0x80
        ldd     #0x4142
        std     *0x82
        ldaa    *0x81
        cpy     #BUF+4
        cpd     2,x
        cpx     #BUF+4
        ldaa    *0x14
        ldaa    #9
        oraa    #15
        anda    #15
        bset    0,x,#1
        ldab    #0x7F
        stab    1,x
        orab    #0x80
        cpy     #BUF
        inx
        brclr   4,x,#0x80,BEGIN
        jmp     BEGIN
BUF:    .byte   0x4D,0x43,0x50,0
        .ascii  "Ready\r\n\0"
        .ascii  "done"
        .byte   1,2
        .word   BEGIN
