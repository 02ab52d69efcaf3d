****************************************************************
* DASH - a dashboard gauge driver.  Pages of the display are drawn
* by routines found through a table of byte indices into a table of
* routine addresses; a table of pointers to data records (not code);
* a checksum routine called through a pointer kept in RAM; string
* output by pointer after the call (JSR PRTPTR / FDB text); a fault
* handler entered by JMP through a RAM word that reset sets.
****************************************************************
PORTA    EQU     $1000
PORTB    EQU     $1004
SCSR     EQU     $102E
SCDR     EQU     $102F
BAUD     EQU     $102B
SCCR2    EQU     $102D
TFLG2    EQU     $1025
TMSK2    EQU     $1024
PACTL    EQU     $1026
COPRST   EQU     $103A

PAGE     EQU     $0040
SPEEDV   EQU     $0041
RPMV     EQU     $0042
FUELV    EQU     $0044
TEMPV    EQU     $0045
TICK     EQU     $0046
CSUMFN   EQU     $0048
FAULTV   EQU     $004A
RECPTR   EQU     $004C

         ORG     $8000
START    LDS     #$00FF
         LDAA    #$30
         STAA    BAUD
         LDAA    #$08
         STAA    SCCR2
         LDX     #CSUM16
         STX     CSUMFN
         LDX     #FAULT
         STX     FAULTV
         CLR     PAGE
         LDAA    #$40
         STAA    TMSK2
         CLI
         LDX     CSUMFN
         JSR     0,X
         CPD     ROMSUM
         BEQ     MAIN
         LDX     FAULTV
         JMP     0,X
MAIN     LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         LDAB    PAGE
         ANDB    #$07
         LDX     #PAGEIDX
         ABX
         LDAB    0,X
         LDX     #PAGEFN
         ABX
         LDX     0,X
         JSR     0,X
         BRA     MAIN

* the pages; PAGEIDX maps the page number to an entry of PAGEFN
PAGEIDX  FCB     0,2,4,6,0,2,8,8
PAGEFN   FDB     PGSPEED,PGRPM,PGFUEL,PGTEMP,PGALL

PGSPEED  LDAA    SPEEDV
         JSR     BAR
         RTS
PGRPM    LDD     RPMV
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         TBA
         JSR     BAR
         RTS
PGFUEL   LDAA    FUELV
         JSR     BAR
         JSR     PRTPTR
         FDB     TXFUEL
         RTS
PGTEMP   LDAA    TEMPV
         CMPA    #110
         BLO     PGT1
         JSR     PRTPTR
         FDB     TXHOT
PGT1     JSR     BAR
         RTS
PGALL    LDX     #RECTAB
PGA1     LDY     0,X
         BEQ     PGA9
         STX     RECPTR
         LDAA    0,Y
         JSR     BAR
         LDX     RECPTR
         INX
         INX
         BRA     PGA1
PGA9     RTS

* BAR - A as a bar of lamps on port B
BAR      LDAB    #$FF
BAR1     LSRB
         SUBA    #32
         BHI     BAR1
         COMB
         STAB    PORTB
         RTS

* PRTPTR - the text whose address is the word after the call
PRTPTR   PULY
         LDX     0,Y
         INY
         INY
         PSHY
PRP1     LDAA    0,X
         BEQ     PRP2
PRP3     LDAB    SCSR
         BPL     PRP3
         STAA    SCDR
         INX
         BRA     PRP1
PRP2     RTS

* CSUM16 - the 16-bit sum of the ROM from $8000 to ROMSUM
CSUM16   LDX     #$8000
         CLRA
         CLRB
CS1      ADDB    0,X
         ADCA    #0
         INX
         CPX     #ROMSUM
         BNE     CS1
         RTS

* FAULT - the checksum failed: blink port A for ever
FAULT    LDAA    #$FF
FLT1     STAA    PORTA
         LDX     #$FFFF
FLT2     DEX
         BNE     FLT2
         COMA
         BRA     FLT1

* RTI: the timer tick, and the page turns every 256 ticks
RTIISR   LDAA    #$40
         STAA    TFLG2
         INC     TICK
         BNE     RTI9
         INC     PAGE
RTI9     RTI

NOISR    RTI

* data records: pointers to records of (value, limit, flags)
RECTAB   FDB     REC1,REC2,REC3,0
REC1     FCB     $41,$80,$01
REC2     FCB     $44,$C0,$02
REC3     FCB     $45,$A0,$03
TXFUEL   FCC     ' fuel'
         FCB     0
TXHOT    FCC     'HOT!'
         FCB     0
ROMSUM   FDB     $3A5C

         ORG     $FFF0
         FDB     RTIISR,NOISR,NOISR,NOISR,NOISR,NOISR,NOISR
         FDB     START
         END
