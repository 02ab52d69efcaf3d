****************************************************************
* ADC - show analog input PE0 on port B
*
* The A/D converter scans channel 0 continuously; each pass
* takes the four results ADR1 to ADR4, averages them and
* writes the average to port B.
****************************************************************
REGBASE  EQU     $1000
PORTB    EQU     $1004
ADCTL    EQU     $1030          A/D control and status
ADR1     EQU     $1031          four results, one per conversion
ADR2     EQU     $1032
ADR3     EQU     $1033
ADR4     EQU     $1034
OPTION   EQU     $1039
OADCTL   EQU     ADCTL-REGBASE  offsets for the bit instructions
OOPTION  EQU     OPTION-REGBASE

ADPU     EQU     %10000000      OPTION: A/D charge pump on
CCF      EQU     %10000000      ADCTL: conversions complete
SCAN     EQU     %00100000      ADCTL: convert continuously
STACK    EQU     $00FF

         ORG     $E000
RESET    LDS     #STACK
         LDX     #REGBASE
         BSET    OOPTION,X ADPU power up the converter
         LDAB    #200           let it settle: 200 x 5 cycles
SETTLE   DECB
         BNE     SETTLE
         LDAA    #SCAN          channel 0, single channel mode
         STAA    ADCTL

WAIT     BRCLR   OADCTL,X CCF WAIT
         CLRA                   sum the four results in D
         LDAB    ADR1
         ADDB    ADR2
         ADCA    #0
         ADDB    ADR3
         ADCA    #0
         ADDB    ADR4
         ADCA    #0
         LSRD                   divide by four
         LSRD
         STAB    PORTB
         BRA     WAIT

         ORG     $FFFE
         FDB     RESET          reset vector
         END
