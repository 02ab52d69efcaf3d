****************************************************************
* VALVECTL - a valve controller at $8000: a state machine whose
* states are dispatched through a table of JMP instructions, and a
* command interpreter that jumps through a table of addresses
* indexed by the command number (LDX #table / ABX / LDX 0,X /
* JMP 0,X).  Vectors at the top of the 32 KiB ROM.
****************************************************************
PORTB    EQU     $1004
PORTC    EQU     $1003
DDRC     EQU     $1007
TCNT     EQU     $100E
SCSR     EQU     $102E
SCDR     EQU     $102F
STATE    EQU     $0040
TIMER    EQU     $0041
CMDNUM   EQU     $0043
VALVE    EQU     $0044
ERRCNT   EQU     $0045

         ORG     $8000
START    LDS     #$01FF
         LDAA    #$FF
         STAA    DDRC
         CLR     STATE
         CLR     VALVE
         CLR     ERRCNT
LOOP     JSR     STEP
         JSR     POLLCMD
         BRA     LOOP

* one step of the state machine: JMP table entry STATE*3
STEP     LDAB    STATE
         LDAA    #3
         MUL
         LDX     #STATES
         ABX
         JMP     0,X

STATES   JMP     SIDLE
         JMP     SOPEN
         JMP     SHOLD
         JMP     SCLOSE
         JMP     SFAULT

SIDLE    LDAA    PORTC
         BITA    #$01
         BEQ     SIDLE9
         LDAA    #1
         STAA    STATE
SIDLE9   RTS

SOPEN    LDAA    #$01
         STAA    PORTB
         STAA    VALVE
         LDD     TCNT
         ADDD    #5000
         STD     TIMER
         LDAA    #2
         STAA    STATE
         RTS

SHOLD    LDD     TCNT
         SUBD    TIMER
         BMI     SHOLD9
         LDAA    #3
         STAA    STATE
SHOLD9   LDAA    PORTC
         BITA    #$80
         BEQ     SHOLD8
         LDAA    #4
         STAA    STATE
SHOLD8   RTS

SCLOSE   CLR     PORTB
         CLR     VALVE
         CLR     STATE
         RTS

SFAULT   CLR     PORTB
         INC     ERRCNT
         LDAA    ERRCNT
         CMPA    #10
         BHS     SFAULT1
         CLR     STATE
         RTS
SFAULT1  SEI
SFAULT2  BRA     SFAULT2

* commands '0' to '5' from the SCI
POLLCMD  LDAA    SCSR
         ANDA    #$20
         BEQ     POLL9
         LDAB    SCDR
         SUBB    #'0
         CMPB    #5
         BHI     POLL9
         STAB    CMDNUM
         ASLB
         LDX     #CMDS
         ABX
         LDX     0,X
         JMP     0,X
POLL9    RTS

CMDS     FDB     CSTAT
         FDB     COPEN
         FDB     CCLOSE
         FDB     CRESET
         FDB     CERRS
         FDB     CVERS

CSTAT    LDAA    STATE
         ADDA    #'0
         JMP     SEND
COPEN    LDAA    #1
         STAA    STATE
         RTS
CCLOSE   LDAA    #3
         STAA    STATE
         RTS
CRESET   CLR     ERRCNT
         CLR     STATE
         RTS
CERRS    LDAA    ERRCNT
         ADDA    #'0
         JMP     SEND
CVERS    LDX     #VERSION
CVERS1   LDAA    0,X
         BEQ     CVERS9
         BSR     SEND
         INX
         BRA     CVERS1
CVERS9   RTS

SEND     LDAB    SCSR
         BPL     SEND
         STAA    SCDR
         RTS

VERSION  FCC     'VALVECTL 1.3'
         FCB     $0D,0

* pulse widths for the five valve sizes
WIDTHS   FDB     $8A00,$9400,$A000,$B400,$C800

IRQ      RTI

         ORG     $FFF0
         FDB     IRQ,IRQ,IRQ,IRQ,IRQ,IRQ,IRQ
         FDB     START
         END
