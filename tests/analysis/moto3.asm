****************************************************************
* MOTO3 - a stepper motor controller with a text command line.
* Commands are matched by STRCMP, which compares the input line
* with the text after its call and returns with Z set on a match.
* Published entry points as a table of JMP instructions at $FF00,
* an internal JMP table entered by index * 3, a timer callback
* that the commands install, and a table of message pointers.
****************************************************************
TMSK1    EQU     $1022
TFLG1    EQU     $1023
TOC1     EQU     $1016
SCSR     EQU     $102E
SCDR     EQU     $102F
SCCR2    EQU     $102D
BAUD     EQU     $102B
PORTB    EQU     $1004
COPRST   EQU     $103A

LINE     EQU     $0080
LINEND   EQU     $00A0
LPTR     EQU     $00A0
CALLBK   EQU     $00A2
STEPS    EQU     $00A4
PHASE    EQU     $00A6
SPEED    EQU     $00A7
ERRNO    EQU     $00A8

         ORG     $F000
INIT     LDS     #$007F
         LDAA    #$30
         STAA    BAUD
         LDAA    #$0C
         STAA    SCCR2
         LDD     #0
         STD     CALLBK
         STD     STEPS
         CLR     PHASE
         LDAA    #$80
         STAA    TMSK1
         CLI
PROMPT   LDAB    #0
         JSR     MESSAGE
         JSR     GETLINE
         JSR     STRCMP
         FCC     'GO'
         FCB     0
         BEQ     DOGO
         JSR     STRCMP
         FCC     'STOP'
         FCB     0
         BEQ     DOSTOP
         JSR     STRCMP
         FCC     'SPEED'
         FCB     0
         BEQ     DOSPEED
         LDAB    #1
         JSR     MESSAGE
         BRA     PROMPT
DOGO     LDX     #STEPPER
         STX     CALLBK
         BRA     PROMPT
DOSTOP   LDD     #0
         STD     CALLBK
         LDAB    #2
         JSR     MESSAGE
         BRA     PROMPT
DOSPEED  LDAA    LINE+6
         SUBA    #'0
         CMPA    #3
         BHI     BADSPD
         LDAB    #3
         MUL
         LDX     #SPDTAB
         ABX
         JMP     0,X
BADSPD   LDAB    #3
         JSR     MESSAGE
         BRA     PROMPT

SPDTAB   JMP     SPD0
         JMP     SPD1
         JMP     SPD2
         JMP     SPD3
SPD0     LDAA    #200
         BRA     SPDSET
SPD1     LDAA    #100
         BRA     SPDSET
SPD2     LDAA    #50
         BRA     SPDSET
SPD3     LDAA    #25
SPDSET   STAA    SPEED
         JMP     PROMPT

* STRCMP - Z set when LINE holds the text after the call; returns
* after the text either way
STRCMP   PULY
         LDX     #LINE
SC1      LDAA    0,Y
         BEQ     SC3
         CMPA    0,X
         BNE     SC2
         INX
         INY
         BRA     SC1
SC2      INY
         LDAA    0,Y
         BNE     SC2
         INY
         PSHY
         LDAA    #1
         RTS
SC3      INY
         PSHY
         CLRA
         RTS

* MESSAGE - the message of number B
MESSAGE  LDX     #MSGS
         ABX
         ABX
         LDX     0,X
MSG1     LDAA    0,X
         BEQ     MSG2
         JSR     PUTC
         INX
         BRA     MSG1
MSG2     RTS

* GETLINE - a line into LINE, upper case, ended by $00
GETLINE  LDX     #LINE
GL1      JSR     GETC
         CMPA    #$0D
         BEQ     GL3
         CMPA    #'a
         BLO     GL2
         SUBA    #$20
GL2      STAA    0,X
         INX
         CPX     #LINEND-1
         BNE     GL1
GL3      CLR     0,X
         RTS

PUTC     PSHB
PC1      LDAB    SCSR
         BPL     PC1
         STAA    SCDR
         PULB
         RTS
GETC     LDAA    SCSR
         ANDA    #$20
         BEQ     GETC
         LDAA    SCDR
         RTS

* STEPPER - called from the timer while a motor runs
STEPPER  LDAA    PHASE
         INCA
         ANDA    #3
         STAA    PHASE
         LDX     #PHASES
         TAB
         ABX
         LDAA    0,X
         STAA    PORTB
         LDX     STEPS
         INX
         STX     STEPS
         RTS

* OC1: every SPEED ticks the callback, if one is set
OC1ISR   LDD     TOC1
         ADDD    #1000
         STD     TOC1
         LDAA    #$80
         STAA    TFLG1
         LDX     CALLBK
         BEQ     OC19
         JSR     0,X
OC19     RTI

NOINT    RTI

PHASES   FCB     $09,$0C,$06,$03
MSGS     FDB     M0,M1,M2,M3
M0       FCC     '> '
         FCB     0
M1       FCC     'what?'
         FCB     13,10,0
M2       FCC     'stopped'
         FCB     13,10,0
M3       FCC     'speed 0-3'
         FCB     13,10,0

* the published entry points, for programs loaded into RAM
         ORG     $FF00
         JMP     PUTC
         JMP     GETC
         JMP     MESSAGE
         JMP     GETLINE

         ORG     $FFE8
         FDB     OC1ISR,NOINT,NOINT,NOINT,NOINT,NOINT,NOINT,NOINT
         FDB     NOINT,NOINT,NOINT,INIT
         END
