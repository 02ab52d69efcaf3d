****************************************************************
* LOGGER - a data logger.  Its interrupts go through jump slots
* in RAM that reset fills in, its EEPROM writer runs from RAM
* (it is copied there first), and the board's variant byte picks
* the set-up routine from a table.
****************************************************************
PORTA    EQU     $1000
TCNT     EQU     $100E
TOC2     EQU     $1018
TMSK1    EQU     $1022
TFLG1    EQU     $1023
PPROG    EQU     $103B
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
SLOTS    EQU     $0100
RAMPROG  EQU     $0040
TICKS    EQU     $0010
LASTCH   EQU     $0012
EEPTR    EQU     $0014

         ORG     $E000
VARIANT  FCB     2
NAMES    FCC     'LOGGER'
         FCB     0
SETUPS   FDB     SETUPA,SETUPB,SETUPC
SCALE    FCB     $01,$02,$04,$08,$10,$20,$40,$80

* the EEPROM byte writer, run from RAM: A into the byte at X
EEWRITE  LDAB    #$16
         STAB    PPROG
         STAA    0,X
         LDAB    #$17
         STAB    PPROG
         BSR     EEWAIT
         LDAB    #$02
         STAB    PPROG
         STAA    0,X
         LDAB    #$03
         STAB    PPROG
         BSR     EEWAIT
         CLR     PPROG
         RTS
EEWAIT   PSHX
         LDX     #2500
EEWAIT1  DEX
         BNE     EEWAIT1
         PULX
         RTS
EEEND    EQU     *

RESET    LDS     #$01FF
* the slots: a JMP and its address each
         LDY     #SLOTS
         LDAA    #$7E
         STAA    0,Y
         STAA    3,Y
         LDX     #TICK
         STX     1,Y
         LDX     #SERIAL
         STX     4,Y
* the writer into RAM
         LDX     #EEWRITE
         LDY     #RAMPROG
COPY     LDAA    0,X
         STAA    0,Y
         INX
         INY
         CPX     #EEEND
         BNE     COPY
* the set-up of this board
         LDAB    VARIANT
         ASLB
         LDX     #SETUPS
         ABX
         LDX     0,X
         JSR     0,X
         CLR     TICKS
         LDAA    #$40
         STAA    TMSK1
         LDAA    #$2C
         STAA    SCCR2
         CLI
IDLE     LDAA    TICKS
         CMPA    #100
         BLO     IDLE
         CLR     TICKS
         LDAA    PORTA
         LDX     EEPTR
         JSR     RAMPROG
         INX
         CPX     #$B800
         BLO     IDLE1
         LDX     #$B600
IDLE1    STX     EEPTR
         BRA     IDLE

SETUPA   LDX     #$B600
         STX     EEPTR
         RTS
SETUPB   LDX     #$B680
         STX     EEPTR
         RTS
SETUPC   LDX     #$B700
         STX     EEPTR
         LDAA    #$FF
         STAA    PORTA
         RTS

* the output compare 2 interrupt, through the slot at $0100
TICK     LDD     TOC2
         ADDD    #20000
         STD     TOC2
         LDAA    #$40
         STAA    TFLG1
         INC     TICKS
         RTI

* the SCI interrupt, through the slot at $0103
SERIAL   LDAA    SCSR
         ANDA    #$20
         BEQ     SERIAL1
         LDAA    SCDR
         STAA    LASTCH
         STAA    SCDR
SERIAL1  RTI

         ORG     $FFD6
         FDB     $0103
         ORG     $FFE6
         FDB     $0100
         ORG     $FFFE
         FDB     RESET
