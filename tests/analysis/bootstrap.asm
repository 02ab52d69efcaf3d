****************************************************************
* BOOTLDR - a program for the 256 bytes of internal RAM, loaded by
* the HC11's bootstrap ROM and started at $0000.  In bootstrap mode
* the interrupt vectors lead into the pseudo-vector slots at $00C4
* to $00FF, so the program keeps JMPs to its handlers there.
****************************************************************
PORTB    EQU     $1004
TFLG2    EQU     $1025
TMSK2    EQU     $1024
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F

         ORG     $0000
BEGIN    LDS     #$00BF
         LDAA    #$40
         STAA    TMSK2
         LDAA    #$2C
         STAA    SCCR2
         CLI
IDLE     WAI
         BRA     IDLE

* a byte from the SCI: echo it and show it on port B
RXISR    LDAA    SCSR
         LDAA    SCDR
         STAA    PORTB
RXWAIT   LDAB    SCSR
         BPL     RXWAIT
         STAA    SCDR
         RTI

* the real-time interrupt blinks bit 7 of port B
RTIISR   LDAA    #$40
         STAA    TFLG2
         DEC     BLINK
         BNE     RTI9
         LDAA    #30
         STAA    BLINK
         LDAA    PORTB
         EORA    #$80
         STAA    PORTB
RTI9     RTI

SWIISR   LDAA    #'!
         STAA    SCDR
         RTI

BLINK    FCB     30

         ORG     $00C4
         JMP     RXISR           SCI
         ORG     $00EB
         JMP     RTIISR          real-time interrupt
         ORG     $00F4
         JMP     SWIISR          SWI
         END
