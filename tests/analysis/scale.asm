****************************************************************
* KEYLCD - the keypad and display board of a weighing scale.
* System calls through SWI with the function number in the byte
* after the SWI, a keypad decoded through a table of routines that
* is called (not jumped), the address of a table taken with the
* BSR-over-data trick, a timer interrupt through its vector and an
* XIRQ handler for the power-fail line.
****************************************************************
PORTA    EQU     $1000
PORTB    EQU     $1004
PORTC    EQU     $1003
DDRC     EQU     $1007
PORTD    EQU     $1008
TCNT     EQU     $100E
TOC2     EQU     $1018
TMSK1    EQU     $1022
TFLG1    EQU     $1023
COPRST   EQU     $103A
LCDCMD   EQU     $4000
LCDDAT   EQU     $4001

KEY      EQU     $0040
LASTKEY  EQU     $0041
WEIGHT   EQU     $0042
TARE     EQU     $0044
DIGITS   EQU     $0046
TICK     EQU     $004C
UNITS    EQU     $004D

         ORG     $F800
RESET    LDS     #$00FF
         LDAA    #$F0
         STAA    DDRC
         CLR     TARE
         CLR     TARE+1
         CLR     UNITS
         LDAA    #$40
         STAA    TMSK1
         CLI
         SWI
         FCB     0
         SWI
         FCB     2
         FDB     BANNER
IDLE     LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         BSR     SCAN
         CMPA    LASTKEY
         BEQ     IDLE
         STAA    LASTKEY
         CMPA    #16
         BHS     IDLE
         LDX     #KEYTAB
         TAB
         ABX
         ABX
         LDX     0,X
         JSR     0,X
         BSR     SHOW
         BRA     IDLE

* SCAN - the key pressed, 0-15, or 16 for none
SCAN     LDAB    #$10
         LDAA    #$E0
SCN1     STAA    PORTC
         LDAA    PORTC
         ANDA    #$0F
         CMPA    #$0F
         BNE     SCN2
         LDAA    PORTC
         ANDA    #$F0
         SEC
         ROLA
         BCC     SCN3
         SUBB    #4
         BRA     SCN1
SCN2     BSR     COLTAB
         FCB     $FF,$FF,$FF,$FF,$FF,$FF,$FF,3
         FCB     $FF,$FF,$FF,2,$FF,1,0,$FF
COLTAB   PULX
         TAB
         ABX
         LDAA    0,X
         RTS
SCN3     LDAA    #16
         RTS

* SHOW - the weight on the display through the system calls
SHOW     LDD     WEIGHT
         SUBD    TARE
         SWI
         FCB     3
         LDAB    UNITS
         BEQ     SHW1
         SWI
         FCB     2
         FDB     TXTLB
         RTS
SHW1     SWI
         FCB     2
         FDB     TXTKG
         RTS

* the keys
KDIGIT   LDAB    LASTKEY
         ADDB    #'0
         SWI
         FCB     1
         RTS
KTARE    LDD     WEIGHT
         STD     TARE
         RTS
KZERO    CLR     TARE
         CLR     TARE+1
         RTS
KUNITS   LDAA    UNITS
         EORA    #1
         STAA    UNITS
         RTS
KCLEAR   SWI
         FCB     0
         RTS

KEYTAB   FDB     KDIGIT,KDIGIT,KDIGIT,KDIGIT,KDIGIT,KDIGIT,KDIGIT,KDIGIT
         FDB     KDIGIT,KDIGIT,KTARE,KZERO,KUNITS,KCLEAR,KCLEAR,KCLEAR

* SWI - the system call: the function number follows the SWI;
* functions 2 takes the address of a text in the next word.
SWIHND   TSX
         LDY     7,X
         LDAB    0,Y
         INY
         STY     7,X
         CMPB    #NCALLS
         BHS     SWI9
         ASLB
         LDY     #CALLTAB
         ABY
         LDY     0,Y
         JMP     0,Y
SWI9     RTI

CALLTAB  FDB     LCDCLR,LCDCHR,LCDSTR,LCDNUM
NCALLS   EQU     4

* each call runs with X at the stacked registers
LCDCLR   LDAA    #$01
         BSR     LCDW
         RTI
LCDCHR   LDAA    2,X
         STAA    LCDDAT
         RTI
LCDSTR   LDY     7,X
         PSHY
         LDY     0,Y
LST1     LDAA    0,Y
         BEQ     LST2
         STAA    LCDDAT
         INY
         BRA     LST1
LST2     PULY
         INY
         INY
         STY     7,X
         RTI
LCDNUM   LDAA    2,X
         LDAB    1,X
         LDY     #DIGITS+5
LNM1     LDX     #10
         IDIV
         ADDB    #'0
         STAB    0,Y
         DEY
         XGDX
         CPY     #DIGITS
         BHS     LNM1
         LDY     #DIGITS
LNM2     LDAA    0,Y
         STAA    LCDDAT
         INY
         CPY     #DIGITS+6
         BNE     LNM2
         RTI
LCDW     STAA    LCDCMD
         LDAB    #40
LCW1     DECB
         BNE     LCW1
         RTS

* the timer: a tick every 10 ms
OC2ISR   LDD     TOC2
         ADDD    #20000
         STD     TOC2
         LDAA    #$40
         STAA    TFLG1
         INC     TICK
         RTI

* XIRQ: power fails, keep the tare in the clock chip and stop
PWRFAIL  LDD     TARE
         STD     $6000
PWF1     BRA     PWF1

BADINT   RTI

BANNER   FCC     'SCALE 3.1'
         FCB     0
TXTKG    FCC     ' kg'
         FCB     0
TXTLB    FCC     ' lb'
         FCB     0

         ORG     $FFD6
         FDB     BADINT,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT
         FDB     OC2ISR,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT,PWRFAIL
         FDB     SWIHND,BADINT,BADINT,BADINT
         FDB     RESET
         END
