****************************************************************
* THERMO - a thermostat with a four-line LCD, a keypad and a relay
*
* A task list walked by LDY / LDX 0,Y / JSR 0,X, a key table of bit
* mask and handler, menu lines from a table of message addresses,
* and a routine copied into RAM at reset and run there (its bytes in
* the ROM are reached by no path).
****************************************************************
PORTA    EQU     $1000
PORTB    EQU     $1004
PORTC    EQU     $1003
DDRC     EQU     $1007
TMSK2    EQU     $1024
TFLG2    EQU     $1025
ADCTL    EQU     $1030
ADR1     EQU     $1031
OPTION   EQU     $1039
LCDCMD   EQU     $B000
LCDDAT   EQU     $B001
SETPT    EQU     $0010
TEMPC    EQU     $0011
KEY      EQU     $0012
MENUIX   EQU     $0013
TICKS    EQU     $0014
RAMCODE  EQU     $0040

         ORG     $F800
RESET    LDS     #$00FF
         LDAA    #$80
         STAA    OPTION
         CLR     DDRC
         LDAA    #20
         STAA    SETPT
* copy the fast relay routine into RAM
         LDX     #FASTREL
         LDY     #RAMCODE
COPY     LDAA    0,X
         STAA    0,Y
         INX
         INY
         CPX     #FASTEND
         BNE     COPY
         JSR     LCDINIT
         LDAA    #$40
         STAA    TMSK2
         CLI
* run every task of the list in turn
MAIN     LDY     #TASKLST
MAIN1    LDX     0,Y
         BEQ     MAIN
         PSHY
         JSR     0,X
         PULY
         INY
         INY
         BRA     MAIN1

TASKLST  FDB     TREAD
         FDB     TCTRL
         FDB     TKEYS
         FDB     TSHOW
         FDB     0

TREAD    LDAA    #$01
         STAA    ADCTL
TREAD1   LDAA    ADCTL
         BPL     TREAD1
         LDAA    ADR1
         LSRA
         LSRA
         STAA    TEMPC
         RTS

TCTRL    LDAA    TEMPC
         CMPA    SETPT
         BHS     TCTRL1
         JMP     RAMCODE
TCTRL1   CLR     PORTB
         RTS

* keys: one bit each in PORTC; a table of mask and handler
TKEYS    LDAA    PORTC
         BEQ     TKEYS9
         LDX     #KEYTAB
TKEYS1   LDAB    0,X
         BEQ     TKEYS9
         BITA    0,X
         BNE     TKEYS2
         INX
         INX
         INX
         BRA     TKEYS1
TKEYS2   LDX     1,X
         JMP     0,X
TKEYS9   RTS

KEYTAB   FCB     $01
         FDB     KUP
         FCB     $02
         FDB     KDOWN
         FCB     $04
         FDB     KMENU
         FCB     $08
         FDB     KOK
         FCB     0

KUP      INC     SETPT
         RTS
KDOWN    DEC     SETPT
         RTS
KMENU    LDAA    MENUIX
         INCA
         ANDA    #3
         STAA    MENUIX
         RTS
KOK      CLR     MENUIX
         RTS

* the menu line MENUIX from a table of message addresses
TSHOW    LDAA    #$80
         JSR     LCDCMDW
         LDAB    MENUIX
         ASLB
         LDX     #MENUS
         ABX
         LDX     0,X
         JSR     LCDSTR
         LDAA    #$C0
         JSR     LCDCMDW
         LDAA    TEMPC
         JSR     LCDNUM
         RTS

MENUS    FDB     M1,M2,M3,M4
M1       FCC     'TEMP   SET'
         FCB     0
M2       FCC     'MODE: HEAT'
         FCB     0
M3       FCC     'TIMER  OFF'
         FCB     0
M4       FCC     'VERSION 2.1'
         FCB     0

LCDINIT  LDAA    #$38
         BSR     LCDCMDW
         LDAA    #$0C
         BSR     LCDCMDW
         LDAA    #$01
LCDCMDW  TST     LCDCMD
         BMI     LCDCMDW
         STAA    LCDCMD
         RTS

LCDSTR   LDAA    0,X
         BEQ     LCDSTR9
         BSR     LCDCHR
         INX
         BRA     LCDSTR
LCDSTR9  RTS

LCDCHR   TST     LCDCMD
         BMI     LCDCHR
         STAA    LCDDAT
         RTS

LCDNUM   LDAB    #'0
LCDNUM1  CMPA    #10
         BLO     LCDNUM2
         SUBA    #10
         INCB
         BRA     LCDNUM1
LCDNUM2  PSHA
         TBA
         BSR     LCDCHR
         PULA
         ADDA    #'0
         BRA     LCDCHR

* copied to RAMCODE at reset: switches the relay on and counts
FASTREL  LDAA    #$01
         STAA    PORTB
         LDX     TICKS
         INX
         STX     TICKS
         RTS
FASTEND  EQU     *

RTIISR   LDAA    #$40
         STAA    TFLG2
         INC     TICKS+1
         RTI

* segment patterns for the old LED display
SEGS     FCB     $3F,$06,$5B,$4F,$66,$6D,$7D,$07,$7F,$6F

         ORG     $FFF0
         FDB     RTIISR
         FDB     RESET,RESET,RESET,RESET,RESET,RESET
         FDB     RESET
         END
