****************************************************************
* IRQBOARD - a data logger board: ADC samples on the real-time
* interrupt, a serial receive buffer on the SCI interrupt and a
* pulse counter on input capture 1.  The handlers are installed at
* run time into the pseudo-vectors in RAM, as the boot ROM of the
* board expects: LDAA #$7E / STAA slot, LDD #handler / STD slot+1.
* Only the reset vector is in this ROM.
****************************************************************
PORTA    EQU     $1000
TCTL2    EQU     $1021
TMSK1    EQU     $1022
TFLG1    EQU     $1023
TMSK2    EQU     $1024
TFLG2    EQU     $1025
PACTL    EQU     $1026
BAUD     EQU     $102B
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
ADCTL    EQU     $1030
ADR1     EQU     $1031
OPTION   EQU     $1039
JMPOP    EQU     $7E
SLOTSCI  EQU     $00C4
SLOTIC1  EQU     $00E8
SLOTRTI  EQU     $00EB

         ORG     $0000
RXBUF    RMB     32
RXHEAD   RMB     1
RXTAIL   RMB     1
SAMPLES  RMB     8
SAMPIDX  RMB     1
PULSES   RMB     2
SECONDS  RMB     2
TICKCNT  RMB     1

         ORG     $F800
RESET    LDS     #$00BF
         LDAA    #$80
         STAA    OPTION
         LDAA    #$30
         STAA    BAUD
         LDAA    #$2C
         STAA    SCCR2
         CLR     RXHEAD
         CLR     RXTAIL
         CLR     SAMPIDX
         LDD     #0
         STD     PULSES
         STD     SECONDS
* install the three handlers
         LDAA    #JMPOP
         STAA    SLOTSCI
         STAA    SLOTIC1
         STAA    SLOTRTI
         LDD     #SCIISR
         STD     SLOTSCI+1
         LDX     #IC1ISR
         STX     SLOTIC1+1
         LDD     #RTIISR
         STD     SLOTRTI+1
         LDAA    #$10
         STAA    TCTL2
         LDAA    #$04
         STAA    TMSK1
         LDAA    #$40
         STAA    TMSK2
         CLI
MAINLP   JSR     GETRX
         BCS     MAINLP
         CMPA    #'R
         BNE     MAIN2
         JSR     REPORT
         BRA     MAINLP
MAIN2    CMPA    #'C
         BNE     MAINLP
         SEI
         LDD     #0
         STD     PULSES
         CLI
         BRA     MAINLP

* one character from the receive buffer; carry set when empty
GETRX    LDAB    RXTAIL
         CMPB    RXHEAD
         BEQ     GETRX9
         LDX     #RXBUF
         ABX
         LDAA    0,X
         INCB
         ANDB    #$1F
         STAB    RXTAIL
         CLC
         RTS
GETRX9   SEC
         RTS

REPORT   LDD     PULSES
         JSR     PUTWORD
         LDAA    #' 
         JSR     PUTCH
         LDX     #SAMPLES
         LDAB    #8
REP1     LDAA    0,X
         JSR     PUTBYTE
         INX
         DECB
         BNE     REP1
         LDAA    #$0D
         JMP     PUTCH

PUTWORD  PSHB
         JSR     PUTBYTE
         PULA
PUTBYTE  PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     PUTNIB
         PULA
PUTNIB   ANDA    #$0F
         LDX     #HEXDIG
         PSHB
         TAB
         ABX
         PULB
         LDAA    0,X
PUTCH    LDAB    SCSR
         BPL     PUTCH
         STAA    SCDR
         RTS

HEXDIG   FCC     '0123456789ABCDEF'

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

IC1ISR   LDAA    #$04
         STAA    TFLG1
         LDX     PULSES
         INX
         STX     PULSES
         RTI

RTIISR   LDAA    #$40
         STAA    TFLG2
         LDAA    #$20
         STAA    ADCTL
RTI1     LDAA    ADCTL
         BPL     RTI1
         LDAB    SAMPIDX
         LDX     #SAMPLES
         ABX
         LDAA    ADR1
         STAA    0,X
         INCB
         ANDB    #7
         STAB    SAMPIDX
         INC     TICKCNT
         LDAA    TICKCNT
         CMPA    #244
         BLO     RTI9
         CLR     TICKCNT
         LDX     SECONDS
         INX
         STX     SECONDS
RTI9     RTI

* calibration constants read by the host
CALIB    FDB     1000,250,4096,3300
         FCB     $12,$34,$00,$FF

         ORG     $FFFE
         FDB     RESET
         END
