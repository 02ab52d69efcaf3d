****************************************************************
* IGN4 - ignition and idle control for a four cylinder engine.
* 8 KiB at $E000.  The state of the idle controller is the address
* of its routine, set by each state; a table of byte offsets
* from a base selects the handler of each diagnostic request;
* maps of 8 x 8 bytes, a table of dwell words; the watchdog is fed
* from the main loop; a soft reset jumps through the reset vector.
****************************************************************
PORTA    EQU     $1000
PORTB    EQU     $1004
PACTL    EQU     $1026
TCNT     EQU     $100E
TIC1     EQU     $1010
TOC2     EQU     $1018
TOC3     EQU     $101A
TCTL1    EQU     $1020
TCTL2    EQU     $1021
TMSK1    EQU     $1022
TFLG1    EQU     $1023
TMSK2    EQU     $1024
TFLG2    EQU     $1025
BAUD     EQU     $102B
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
ADCTL    EQU     $1030
ADR1     EQU     $1031
ADR2     EQU     $1032
ADR3     EQU     $1033
OPTION   EQU     $1039
COPRST   EQU     $103A

RPM      EQU     $0000
LOAD     EQU     $0002
ADV      EQU     $0003
DWELL    EQU     $0004
LASTCAP  EQU     $0006
PERIOD   EQU     $0008
IDLEST   EQU     $000A
IDLEPOS  EQU     $000C
COOLANT  EQU     $000D
REQ      EQU     $000E
FLAGS    EQU     $000F
TMPW     EQU     $0010

         ORG     $E000
COLD     SEI
         LDS     #$00FF
         LDAA    #$B3
         STAA    OPTION
         LDX     #$0000
CLR1     CLR     0,X
         INX
         CPX     #$0040
         BNE     CLR1
         LDAA    #$10
         STAA    TCTL2
         LDAA    #$05
         STAA    TMSK1
         LDAA    #$30
         STAA    BAUD
         LDAA    #$2C
         STAA    SCCR2
         LDD     #IDLEOFF
         STD     IDLEST
         CLI
LOOP     LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         JSR     SENSORS
         JSR     ADVANCE
         LDX     IDLEST
         JSR     0,X
         TST     REQ
         BEQ     LOOP
         JSR     DIAG
         BRA     LOOP

* the sensors: coolant on AN1, load on AN2
SENSORS  LDAA    #$10
         STAA    ADCTL
SEN1     TST     ADCTL
         BPL     SEN1
         LDAA    ADR2
         STAA    COOLANT
         LDAA    ADR3
         STAA    LOAD
         RTS

* ADVANCE - the map at RPM / 512 by LOAD / 32
ADVANCE  LDD     RPM
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         CMPB    #7
         BLS     ADV1
         LDAB    #7
ADV1     LDAA    #8
         MUL
         STAB    TMPW
         LDAB    LOAD
         LSRB
         LSRB
         LSRB
         LSRB
         LSRB
         ADDB    TMPW
         LDX     #ADVMAP
         ABX
         LDAA    0,X
         STAA    ADV
         LDAB    COOLANT
         LSRB
         LSRB
         LSRB
         LSRB
         LSRB
         ASLB
         LDX     #DWELLTB
         ABX
         LDD     0,X
         STD     DWELL
         RTS

* the idle states
IDLEOFF  LDD     RPM
         CPD     #1200
         BHI     IDO9
         LDD     #IDLECTL
         STD     IDLEST
IDO9     RTS
IDLECTL  LDD     RPM
         CPD     #1400
         BLO     IDC1
         LDD     #IDLEOFF
         STD     IDLEST
         RTS
IDC1     CPD     #800
         BHI     IDC2
         INC     IDLEPOS
         BNE     IDC2
         LDD     #IDLESTL
         STD     IDLEST
IDC2     LDAA    IDLEPOS
         STAA    PORTB
         RTS
IDLESTL  CLR     IDLEPOS
         CLR     PORTB
         LDD     RPM
         BEQ     IDS1
         LDD     #IDLECTL
         STD     IDLEST
IDS1     RTS

* DIAG - the request byte selects a handler by its offset from DBASE
DIAG     LDAB    REQ
         CLR     REQ
         CMPB    #5
         BHS     DBAD
         LDX     #DOFFS
         ABX
         LDAB    0,X
         LDX     #DBASE
         ABX
         JMP     0,X
DBAD     LDAA    #$15
         BRA     SEND

DOFFS    FCB     D0-DBASE,D1-DBASE,D2-DBASE,D3-DBASE,D4-DBASE

DBASE    EQU     *
D0       LDAA    #$06
         BRA     SEND
D1       LDD     RPM
         BSR     SEND
         TBA
         BRA     SEND
D2       LDAA    ADV
         BRA     SEND
D3       LDAA    COOLANT
         BRA     SEND
D4       SEI
         LDX     $FFFE
         JMP     0,X

SEND     LDAB    SCSR
         BITB    #$80
         BEQ     SEND
         STAA    SCDR
         RTS

* IC1: a spark event; the period gives the RPM
IC1ISR   LDD     TIC1
         SUBD    LASTCAP
         STD     PERIOD
         LDD     TIC1
         STD     LASTCAP
         LDD     #0
         LDX     PERIOD
         BEQ     IC19
         LDD     #30000
         IDIV
         STX     RPM
IC19     LDD     TIC1
         ADDD    DWELL
         STD     TOC2
         LDAA    #$04
         STAA    TFLG1
         RTI

* OC2: the coil fires
OC2ISR   LDAA    #$40
         STAA    TFLG1
         RTI

* SCI: a request byte
SCIISR   LDAA    SCSR
         LDAA    SCDR
         STAA    REQ
         RTI

UNUSED   RTI

ADVMAP   FCB     10,12,14,16,18,20,22,24
         FCB     12,14,16,18,20,22,24,26
         FCB     14,16,18,20,22,24,26,28
         FCB     16,18,20,22,24,26,28,30
         FCB     18,20,22,24,26,28,30,32
         FCB     20,22,24,26,28,30,32,34
         FCB     22,24,26,28,30,32,34,36
         FCB     24,26,28,30,32,34,36,38
DWELLTB  FDB     $0BB8,$0A28,$0960,$0898,$07D0,$0708,$0640,$0578
CALSUM   FDB     $E1C4

         ORG     $FFD6
         FDB     SCIISR,UNUSED,UNUSED,UNUSED,UNUSED,UNUSED,UNUSED,UNUSED
         FDB     OC2ISR,UNUSED,UNUSED,UNUSED,IC1ISR,UNUSED,UNUSED,UNUSED
         FDB     UNUSED,UNUSED,COLD,UNUSED
         FDB     COLD
         END
