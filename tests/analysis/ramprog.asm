****************************************************************
* RAMTEST - a test program downloaded into external RAM at $2000
* and started by the loader at the address of the end record.
* Its tables and messages come first, the code after them.
****************************************************************
SCSR     EQU     $102E
SCDR     EQU     $102F
MONITOR  EQU     $E000

         ORG     $2000
PATTERNS FCB     $00,$FF,$55,$AA,$0F,$F0,$33,$CC
MSGHEAD  FCC     'RAM TEST $4000-$7FFF'
         FCB     $0D,$0A,0
MSGPASS  FCC     'pass '
         FCB     0
MSGFAIL  FCC     'FAIL at '
         FCB     0
MSGDONE  FCB     $0D,$0A
         FCC     'done'
         FCB     $0D,$0A,0
PASSNO   RMB     1
FAILADR  RMB     2

MAIN     LDS     #$3FFF
         LDX     #MSGHEAD
         JSR     PUTS
         CLR     PASSNO
PASS     LDX     #MSGPASS
         JSR     PUTS
         LDAA    PASSNO
         JSR     PUTHEX
         LDY     #PATTERNS
         LDAB    PASSNO
         ABY
         LDAA    0,Y
         JSR     FILL
         JSR     CHECK
         BCS     FAILED
         INC     PASSNO
         LDAA    PASSNO
         CMPA    #8
         BLO     PASS
         LDX     #MSGDONE
         JSR     PUTS
         JMP     MONITOR
FAILED   STX     FAILADR
         LDX     #MSGFAIL
         JSR     PUTS
         LDD     FAILADR
         JSR     PUTHEX
         TBA
         JSR     PUTHEX
         JMP     MONITOR

* fill $4000-$7FFF with A
FILL     LDX     #$4000
FILL1    STAA    0,X
         INX
         CPX     #$8000
         BNE     FILL1
         RTS

* compare $4000-$7FFF with A; carry and X at the first difference
CHECK    LDX     #$4000
CHECK1   CMPA    0,X
         BNE     CHECK9
         INX
         CPX     #$8000
         BNE     CHECK1
         CLC
         RTS
CHECK9   SEC
         RTS

PUTS     LDAA    0,X
         BEQ     PUTS9
         BSR     PUTCH
         INX
         BRA     PUTS
PUTS9    RTS

PUTHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     PUTNIB
         PULA
PUTNIB   ANDA    #$0F
         ADDA    #$30
         CMPA    #$39
         BLS     PUTCH
         ADDA    #7
PUTCH    TST     SCSR
         BPL     PUTCH
         STAA    SCDR
         RTS
         END
