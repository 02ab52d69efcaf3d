****************************************************************
* TIMER - output compare 2 interrupt demo for the MC68HC11
*
* OC2 interrupts every millisecond (E clock 2 MHz, timer
* prescaler 1: 2000 counts of 500 ns). On each compare the
* timer hardware toggles the OC2 pin, PA6, so PA6 carries a
* 500 Hz square wave. The interrupt routine counts the ticks;
* every 1000 ticks it toggles the LED on PA5 and counts one
* second. The main loop sleeps with WAI and shows the seconds
* on port B.
****************************************************************

* Register block
REGBASE  EQU     $1000
PORTA    EQU     $1000
PORTB    EQU     $1004
TCNT     EQU     $100E          free-running counter
TOC2     EQU     $1018          output compare 2
TCTL1    EQU     $1020
TMSK1    EQU     $1022
TFLG1    EQU     $1023

* Offsets into the register block, for the bit instructions
OTMSK1   EQU     TMSK1-REGBASE
OTFLG1   EQU     TFLG1-REGBASE

* Bits
OC2BIT   EQU     %01000000      OC2 in TMSK1 and TFLG1, PA6 in PORTA
OL2      EQU     %01000000      TCTL1 OM2:OL2 = 01: toggle OC2
LED      EQU     %00100000      PA5

PERIOD   EQU     2000           timer counts per tick
TPS      EQU     1000           ticks per second
STACK    EQU     $00FF

****************************************************************
* Variables
****************************************************************
         ORG     $0000
TICKS    RMB     2              ticks in the current second
SECS     RMB     1              seconds since reset

****************************************************************
* Program
****************************************************************
         ORG     $E000
RESET    LDS     #STACK
         LDX     #REGBASE
         CLR     TICKS
         CLR     TICKS+1
         CLR     SECS
         LDAA    #OL2           OC2 pin toggles on each compare
         STAA    TCTL1
         LDD     TCNT           first compare one period from now
         ADDD    #PERIOD
         STD     TOC2
         LDAA    #OC2BIT        clear a stale flag: write a one
         STAA    TFLG1
         BSET    OTMSK1,X OC2BIT enable the OC2 interrupt
         CLI

LOOP     WAI                    sleep until the next interrupt
         LDAA    SECS
         STAA    PORTB
         BRA     LOOP

****************************************************************
* OC2 interrupt, once a millisecond
****************************************************************
OC2INT   LDX     #REGBASE       RTI restores X
         LDD     TOC2           next compare one period later
         ADDD    #PERIOD
         STD     TOC2
* Clear OC2F only: BCLR writes back the bits it keeps, so the
* mask holds every bit but OC2F; writing a one to OC2F clears
* it, the zeros leave the other flags alone.
         BCLR    OTFLG1,X $FF-OC2BIT
         LDD     TICKS
         ADDD    #1
         STD     TICKS
         CPD     #TPS
         BLO     OC2END
         CLR     TICKS          a second is full
         CLR     TICKS+1
         INC     SECS
         LDAA    PORTA
         EORA    #LED
         STAA    PORTA
OC2END   RTI

* Any other interrupt: ignore it
BADINT   RTI

****************************************************************
* Vectors from $FFD6, the first one the MC68HC11 uses
****************************************************************
         ORG     $FFD6
         FDB     BADINT         SCI
         FDB     BADINT         SPI
         FDB     BADINT         pulse accumulator edge
         FDB     BADINT         pulse accumulator overflow
         FDB     BADINT         timer overflow
         FDB     BADINT         input capture 4 / output compare 5
         FDB     BADINT         output compare 4
         FDB     BADINT         output compare 3
         FDB     OC2INT         output compare 2
         FDB     BADINT         output compare 1
         FDB     BADINT         input capture 3
         FDB     BADINT         input capture 2
         FDB     BADINT         input capture 1
         FDB     BADINT         real-time interrupt
         FDB     BADINT         IRQ
         FDB     BADINT         XIRQ
         FDB     BADINT         SWI
         FDB     RESET          illegal opcode
         FDB     RESET          COP failure
         FDB     RESET          clock monitor failure
         FDB     RESET          reset
         END
