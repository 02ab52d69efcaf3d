****************************************************************
* LOGGER - a four channel data logger with a serial menu.
* 16 KiB EPROM at $C000.  Buffalo-style pseudo vectors in RAM,
* EEPROM writes done from a routine copied into RAM, inline
* text ended by EOT ($04) after the calls of OUTSTR, a delay
* that reads its count from the word after its call, a command
* table of (key, handler) records, a menu of (text, handler)
* records and a state machine whose state is a routine address.
****************************************************************
REGS     EQU     $1000
PORTA    EQU     $1000
PORTB    EQU     $1004
PORTC    EQU     $1003
TCNT     EQU     $100E
TOC1     EQU     $1016
TMSK1    EQU     $1022
TFLG1    EQU     $1023
TMSK2    EQU     $1024
BAUD     EQU     $102B
SCCR1    EQU     $102C
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
ADCTL    EQU     $1030
ADR1     EQU     $1031
OPTION   EQU     $1039
COPRST   EQU     $103A
PPROG    EQU     $103B
EOT      EQU     $04
CR       EQU     $0D
LF       EQU     $0A

* direct page
TICKS    EQU     $00
STATE    EQU     $02
CHAN     EQU     $04
SAMPLE   EQU     $05
COUNT    EQU     $07
PTR      EQU     $09
TMP      EQU     $0B
RXHEAD   EQU     $0D
RXTAIL   EQU     $0E
RXBUF    EQU     $10
LOGPTR   EQU     $30
EEROUT   EQU     $0060
SCIJMP   EQU     $00C4
OC1JMP   EQU     $00DF
EEPROM   EQU     $B600

         ORG     $C000
RESET    LDS     #$01FF
         LDX     #REGS
         LDAA    #$93
         STAA    OPTION-REGS,X
         LDAA    #$30
         STAA    BAUD-REGS,X
         CLR     SCCR1-REGS,X
         LDAA    #$2C
         STAA    SCCR2-REGS,X
* the pseudo vectors
         LDAA    #$7E
         STAA    SCIJMP
         STAA    OC1JMP
         LDD     #SCIISR
         STD     SCIJMP+1
         LDD     #TICKISR
         STD     OC1JMP+1
* the EEPROM writer runs from RAM
         LDX     #EEWR
         LDY     #EEROUT
COPY     LDAA    0,X
         STAA    0,Y
         INX
         INY
         CPX     #EEWREND
         BNE     COPY
         CLR     RXHEAD
         CLR     RXTAIL
         LDX     #LOGBUF
         STX     LOGPTR
         LDX     #IDLE
         STX     STATE
         LDAA    #$80
         STAA    TMSK1
         CLI
         JSR     OUTSTR
         FCC     'LOGGER 2.04'
         FCB     CR,LF,EOT
         JSR     DELAY
         FDB     500
         JSR     MENU
MAIN     LDAA    #$55
         STAA    COPRST
         COMA
         STAA    COPRST
         LDX     STATE
         JSR     0,X
         JSR     RXGET
         BCS     MAIN
         JSR     COMMAND
         BRA     MAIN

* OUTSTR - the text after the call, up to EOT, then on after it
OUTSTR   PULX
OUTS1    LDAA    0,X
         INX
         CMPA    #EOT
         BEQ     OUTS2
         JSR     OUTCH
         BRA     OUTS1
OUTS2    JMP     0,X

* OUTCH - send A
OUTCH    PSHB
OUTC1    LDAB    SCSR
         BITB    #$80
         BEQ     OUTC1
         STAA    SCDR
         PULB
         RTS

* DELAY - waits the number of ticks in the word after the call
DELAY    PULY
         LDD     0,Y
         INY
         INY
         PSHY
         ADDD    TICKS
DEL1     CPD     TICKS
         BHI     DEL1
         RTS

* RXGET - a character from the receive ring, C set when empty
RXGET    SEI
         LDAB    RXTAIL
         CMPB    RXHEAD
         BEQ     RXG1
         LDX     #RXBUF
         ABX
         LDAA    0,X
         INCB
         ANDB    #$1F
         STAB    RXTAIL
         CLI
         CLC
         RTS
RXG1     CLI
         SEC
         RTS

* COMMAND - look the key up in the table and run its handler
COMMAND  CMPA    #'a
         BLO     CMD0
         SUBA    #$20
CMD0     LDX     #CMDTAB
CMD1     LDAB    0,X
         BEQ     CMDBAD
         CBA
         BEQ     CMD2
         INX
         INX
         INX
         BRA     CMD1
CMD2     LDX     1,X
         JMP     0,X
CMDBAD   JSR     OUTSTR
         FCC     '?'
         FCB     CR,LF,EOT
         RTS

CMDTAB   FCB     'S
         FDB     START
         FCB     'P
         FDB     STOP
         FCB     'D
         FDB     DUMP
         FCB     'M
         FDB     MENU
         FCB     'C
         FDB     CLEAR
         FCB     'E
         FDB     SAVE
         FCB     0

START    LDX     #SAMPLING
         STX     STATE
         JSR     OUTSTR
         FCC     'started'
         FCB     CR,LF,EOT
         RTS
STOP     LDX     #IDLE
         STX     STATE
         JSR     OUTSTR
         FCC     'stopped'
         FCB     CR,LF,EOT
         RTS
CLEAR    LDX     #LOGBUF
         STX     LOGPTR
         RTS

* MENU - each record is the text, EOT, then the address of its handler
MENU     LDX     #MENUTAB
MEN1     LDAA    0,X
         BEQ     MEN3
MEN2     LDAA    0,X
         INX
         CMPA    #EOT
         BEQ     MEN4
         JSR     OUTCH
         BRA     MEN2
MEN4     INX
         INX
         LDAA    #CR
         JSR     OUTCH
         LDAA    #LF
         JSR     OUTCH
         BRA     MEN1
MEN3     RTS

MENUTAB  FCC     'S start'
         FCB     EOT
         FDB     START
         FCC     'P stop'
         FCB     EOT
         FDB     STOP
         FCC     'D dump'
         FCB     EOT
         FDB     DUMP
         FCC     'E save to EEPROM'
         FCB     EOT
         FDB     SAVE
         FCB     0

* the states
IDLE     RTS
SAMPLING LDD     TICKS
         ANDB    #$0F
         BNE     SAMP9
         LDAB    CHAN
         ASLB
         LDX     #CHANJMP
         ABX
         LDX     0,X
         PSHX
         RTS
SAMP9    RTS

CHANJMP  FDB     CHAN0
         FDB     CHAN1
         FDB     CHAN2
         FDB     CHAN3

CHAN0    LDAA    #$10
         BRA     CONV
CHAN1    LDAA    #$11
         BRA     CONV
CHAN2    LDAA    #$12
         BRA     CONV
CHAN3    LDAA    #$13
CONV     STAA    ADCTL
         LDX     #REGS
CONV1    BRCLR   ADCTL-REGS,X $80 CONV1
         LDAA    ADR1
         LDX     LOGPTR
         STAA    0,X
         INX
         CPX     #LOGEND
         BLO     CONV2
         LDX     #FULL
         STX     STATE
         LDX     #LOGBUF
CONV2    STX     LOGPTR
         LDAA    CHAN
         INCA
         ANDA    #$03
         STAA    CHAN
         RTS

FULL     JSR     OUTSTR
         FCC     'log full'
         FCB     CR,LF,EOT
         LDX     #IDLE
         STX     STATE
         RTS

* DUMP - the log in hex, 16 bytes a line
DUMP     LDX     #LOGBUF
DUMP1    CPX     LOGPTR
         BHS     DUMP9
         LDAB    #16
DUMP2    LDAA    0,X
         JSR     OUTHEX
         INX
         DECB
         BNE     DUMP2
         JSR     OUTSTR
         FCB     CR,LF,EOT
         BRA     DUMP1
DUMP9    RTS

OUTHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     OUTNIB
         PULA
OUTNIB   ANDA    #$0F
         LDY     #HEXDIG
         PSHB
         TAB
         ABY
         PULB
         LDAA    0,Y
         JMP     OUTCH
HEXDIG   FCC     '0123456789ABCDEF'

* SAVE - the calibration into EEPROM through the routine in RAM
SAVE     LDX     #CALIB
         LDY     #EEPROM
SAVE1    LDAA    0,X
         JSR     EEROUT
         INX
         INY
         CPX     #CALEND
         BNE     SAVE1
         JSR     CHKSUM
         CMPA    EEPROM+15
         BEQ     SAVE2
         JSR     FATAL
         FCC     'EEPROM'
         FCB     EOT
SAVE2    RTS

* CHKSUM - the sum of the calibration table
CHKSUM   PSHX
         TSX
         CLRA
         LDY     #CALIB
CHK1     ADDA    0,Y
         INY
         CPY     #CALEND
         BNE     CHK1
         PULX
         RTS

* FATAL - the text after the call, then waits for the watchdog
FATAL    JSR     OUTSTR
         FCC     'FATAL: '
         FCB     EOT
         PULX
FAT1     LDAA    0,X
         INX
         CMPA    #EOT
         BEQ     FAT2
         JSR     OUTCH
         BRA     FAT1
FAT2     SEI
FAT3     BRA     FAT3

* EEWR - copied to RAM: one byte of A into 0,Y
EEWR     LDAB    #$16
         STAB    PPROG
         STAA    0,Y
         LDAB    #$17
         STAB    PPROG
         PSHX
         LDX     #2700
EEW1     DEX
         BNE     EEW1
         PULX
         LDAB    #$02
         STAB    PPROG
         STAA    0,Y
         LDAB    #$03
         STAB    PPROG
         PSHX
         LDX     #2700
EEW2     DEX
         BNE     EEW2
         PULX
         CLR     PPROG
         RTS
EEWREND  EQU     *

* the interrupts
SCIISR   LDAA    SCSR
         LDAA    SCDR
         LDAB    RXHEAD
         LDX     #RXBUF
         ABX
         STAA    0,X
         INCB
         ANDB    #$1F
         STAB    RXHEAD
         RTI

TICKISR  LDD     TOC1
         ADDD    #2000
         STD     TOC1
         LDAA    #$80
         STAA    TFLG1
         LDX     TICKS
         INX
         STX     TICKS
         RTI

BADINT   RTI

* calibration: gain and offset of each channel, and words of limits
CALIB    FDB     $0100,$0000,$0102,$FFF8,$00FE,$0004,$0101,$0000
CALEND   EQU     *
LIMITS   FDB     $C000,$C800,$D000,$D800,$E000,$E800,$F000,$F800
SINE     FCB     $80,$8C,$98,$A5,$B0,$BC,$C6,$D0,$DA,$E2,$EA,$F0,$F5,$FA,$FD,$FE
         FCB     $FF,$FE,$FD,$FA,$F5,$F0,$EA,$E2,$DA,$D0,$C6,$BC,$B0,$A5,$98,$8C
LOGBUF   EQU     $0100
LOGEND   EQU     $01C0

         ORG     $FFD6
         FDB     SCIJMP,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT
         FDB     BADINT,OC1JMP,BADINT,BADINT,BADINT,BADINT,BADINT,BADINT
         FDB     BADINT,BADINT,BADINT,BADINT
         FDB     RESET
         END
