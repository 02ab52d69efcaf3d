; prog.asm: INCLUDE with -x, and the FILE:LINE messages of -e
        INCLUDE "inc/regs.inc"
        INCLUDE missing.inc
        ORG     0xE000
start:  LDAA    PORTA           ; from inc/regs.inc
        BSET    PORTB,#BIT0     ; from inc/bits.inc, included by regs.inc
        BRA     far
        LDAA    #$100
        RTS
