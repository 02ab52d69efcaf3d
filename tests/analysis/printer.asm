****************************************************************
* PANEL - the front panel controller of a bench power supply.
* Its messages follow the calls that print them: ended by a
* character with bit 7 set, by $00, or counted by a length byte
* before them.  SETREG reads two parameter bytes after its call
* and returns past them; FATAL never comes back.
****************************************************************
REGS     EQU     $1000
PORTB    EQU     $1004
BAUD     EQU     $102B
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
COPRST   EQU     $103A
BUFPTR   EQU     $0040
CMDREG   EQU     $0042
VOLTS    EQU     $0043
BUFFER   EQU     $0080
BUFEND   EQU     $00C0

         ORG     $F000
START    LDS     #$01FF
         LDX     #BUFFER
         STX     BUFPTR
         LDAA    #$30
         STAA    BAUD
         LDAA    #$0C
         STAA    SCCR2
         JSR     SETREG
         FCB     $04,$00
         JSR     PRINTCR
         FCC     'PANEL V2.1'
         FCB     $A1
         JSR     PUTZ
         FCC     'Ready'
         FCB     $0D,$0A,$00
LOOP     JSR     GETC
         CMPA    #$56
         BNE     LOOP1
         JSR     SHOWV
         BRA     LOOP
LOOP1    CMPA    #$43
         BNE     LOOP2
         CLR     VOLTS
         JSR     PRINTSP
         FCC     'Cleared'
         FCB     $A1
         BRA     LOOP
LOOP2    CMPA    #$58
         BNE     LOOP3
         JSR     FATAL
* the table of set points, read by nobody after FATAL
         FCB     $10,$20,$30,$40,$80,$C0,$E0,$FF
LOOP3    JSR     PRINTBEL
         FCC     '?'
         FCB     $BF
         JSR     SETREG
         FCB     $04,$FF
         BRA     LOOP

* the voltage as two hex digits, then a counted text
SHOWV    JSR     PUTN
         FCB     8
         FCC     'Output: '
         LDAA    VOLTS
         PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     HEXDIG
         PULA
         ANDA    #$0F
         BSR     HEXDIG
         JSR     PRINT
         FCC     ' V'
         FCB     $8D
         RTS
HEXDIG   ADDA    #$30
         CMPA    #$39
         BLS     HEXDIG1
         ADDA    #7
HEXDIG1  JMP     PUTC

* print the text after the call, ended by a byte with bit 7 set;
* PRINTCR, PRINTSP and PRINTBEL send a character first
PRINTCR  LDAA    #$0D
         BSR     PUTC
         BRA     PRTAIL
PRINTSP  LDAA    #$20
         BSR     PUTC
         BRA     PRTAIL
PRINTBEL LDAA    #$07
         BSR     PUTC
         BRA     PRTAIL
PRINT    LDX     BUFPTR
         LDAA    #1
         STAA    CMDREG
         CPX     #BUFEND
         BLO     PRTAIL
         LDX     #BUFFER
         STX     BUFPTR
PRTAIL   PULY
PRLOOP   LDAA    0,Y
         INY
         PSHA
         ANDA    #$7F
         BSR     PUTC
         PULA
         TSTA
         BPL     PRLOOP
         PSHY
         RTS

* print the text after the call, ended by $00
PUTZ     PSHA
         TSX
         LDX     1,X
PUTZ1    LDAA    0,X
         INX
         TSTA
         BEQ     PUTZ2
         BSR     PUTC
         BRA     PUTZ1
PUTZ2    PULA
         INS
         INS
         PSHX
         RTS

* print the text after the call, its length in the byte before it
PUTN     PULX
         LDAB    0,X
         INX
PUTN1    LDAA    0,X
         INX
         BSR     PUTC
         DECB
         BNE     PUTN1
         JMP     0,X

* send A
PUTC     PSHB
PUTC1    LDAB    SCSR
         BITB    #$80
         BEQ     PUTC1
         STAA    SCDR
         PULB
         RTS

* wait for a character
GETC     LDAA    SCSR
         ANDA    #$20
         BEQ     GETC
         LDAA    SCDR
         RTS

* store the second byte after the call into the register the first
* one names, and return past both
SETREG   TSY
         LDX     0,Y
         LDAB    0,X
         LDAA    1,X
         INX
         INX
         STX     0,Y
         LDX     #REGS
         ABX
         STAA    0,X
         RTS

* say so and wait for the watchdog
FATAL    PULX
         LDAA    #$21
         JSR     PUTC
FATAL1   LDAA    #$55
         STAA    COPRST
         BRA     FATAL1

         ORG     $FFFE
         FDB     START
