****************************************************************
* IGNX   ignition and injection controller, 16K ROM at $C000
*
* Y holds the register base everywhere.  The crank input capture
* drives the states of the synchroniser through an address kept in
* RAM; the main loop dispatches its slow tasks from a table of
* structures (period, count, routine); the diagnostic link answers
* one-letter requests from a table of (letter, routine).  Some calls
* carry their parameters after the JSR: SETOC / FCB channel / FDB
* delay, and LOGF / FCB code.  A fault that cannot be lived with
* blinks its code and lets the watchdog reset the chip.
****************************************************************
REGBAS   EQU     $1000
PORTA    EQU     $00
PORTB    EQU     $04
PORTC    EQU     $03
DDRC     EQU     $07
TCNT     EQU     $0E
TIC1     EQU     $10
TIC2     EQU     $12
TOC1     EQU     $16
TOC2     EQU     $18
TOC3     EQU     $1A
TOC4     EQU     $1C
TCTL1    EQU     $20
TCTL2    EQU     $21
TMSK1    EQU     $22
TFLG1    EQU     $23
TMSK2    EQU     $24
TFLG2    EQU     $25
PACTL    EQU     $26
BAUD     EQU     $2B
SCCR1    EQU     $2C
SCCR2    EQU     $2D
SCSR     EQU     $2E
SCDR     EQU     $2F
ADCTL    EQU     $30
ADR1     EQU     $31
ADR2     EQU     $32
ADR3     EQU     $33
ADR4     EQU     $34
OPTION   EQU     $39
COPRST   EQU     $3A
PPROG    EQU     $3B
CONFIG   EQU     $3F

* RAM: the direct page
SYNC     EQU     $00
LASTCAP  EQU     $02
PERIOD   EQU     $04
RPM      EQU     $06
TOOTH    EQU     $08
MISSCNT  EQU     $09
MAP      EQU     $0A
CLT      EQU     $0B
TPS      EQU     $0C
BATT     EQU     $0D
ADV      EQU     $0E
PW       EQU     $0F
DWELL    EQU     $11
FLAGS    EQU     $13
TICKS    EQU     $14
TMP1     EQU     $16
TMP2     EQU     $18
RXCNT    EQU     $1A
RXBUF    EQU     $1B
IDLEDC   EQU     $23
KNOCK    EQU     $24
RETARD   EQU     $25
FCODE    EQU     $26
BLINK    EQU     $27
TASKRAM  EQU     $30
TRIM     EQU     $40
LASTTPS  EQU     $41
BOOST    EQU     $42
HOOK     EQU     $E0
TXSTATE  EQU     $43
TXIDX    EQU     $45
TXSUM    EQU     $46
RAMMAP   EQU     $0100
VEROW    EQU     $47
VECOL    EQU     $48
VEFR     EQU     $49
EEFAULT  EQU     $B600

* bits of FLAGS
F.SYNC   EQU     $01
F.CRANK  EQU     $02
F.LIMIT  EQU     $04
F.IDLE   EQU     $08
F.KNOCK  EQU     $10

         ORG     $C000
* the spark advance map: 8 loads by 8 speeds, degrees x 2
ADVMAP   FCB     20,22,26,30,34,38,40,40
         FCB     18,20,24,28,32,36,38,38
         FCB     16,18,22,26,30,34,36,36
         FCB     14,16,20,24,28,32,34,34
         FCB     12,14,18,22,26,30,32,32
         FCB     10,12,16,20,24,28,30,30
         FCB     8,10,14,18,22,26,28,28
         FCB     6,8,12,16,20,24,26,26
* the speeds of its columns, RPM / 32
RPMAXIS  FCB     16,31,47,63,78,94,109,125

RESET    LDS     #$00FF
         LDY     #REGBAS
         LDAA    #$93
         STAA    OPTION,Y
         CLRA
         LDX     #0
RST1     STAA    0,X
         INX
         CPX     #$00F0
         BNE     RST1
         LDAA    #$FF
         STAA    DDRC,Y
         LDAA    #$30
         STAA    BAUD,Y
         LDAA    #$2C
         STAA    SCCR2,Y
* the crank sensor on IC1, rising edges
         LDAA    #$10
         STAA    TCTL2,Y
         LDAA    #$04
         STAA    TFLG1,Y
         STAA    TMSK1,Y
         LDAA    #$40
         STAA    TMSK2,Y
* the hook of a calibration tool: a JMP in RAM to the routine
         LDAA    #$7E
         STAA    HOOK
         LDX     #NOHOOK
         STX     HOOK+1
         LDAA    #128
         STAA    TRIM
* the synchroniser begins by looking for the gap
         LDX     #SYNWAIT
         STX     SYNC
* the slow tasks from their table: the count of each from its period
         LDX     #TASKTAB
         LDY     #TASKRAM
RST2     LDD     0,X
         BEQ     RST3
         STAB    0,Y
         INY
         LDAB    #5
         ABX
         BRA     RST2
RST3     LDY     #REGBAS
         JSR     MAPINIT
         JSR     CHKCOP
         JSR     SETOC
         FCB     2
         FDB     2000
         JSR     SETOC
         FCB     3
         FDB     4000
         CLI
         JSR     PRIME

* the main loop: the tasks whose count has run out
MAIN     LDX     #TASKTAB
         LDAB    #0
MAIN1    LDD     0,X
         BEQ     MAIN
         PSHX
         LDX     #TASKRAM
         ABX
         DEC     0,X
         BNE     MAIN2
         LDAA    1,X
         PULX
         PSHX
         LDAA    1,X
         PSHX
         LDX     #TASKRAM
         ABX
         STAA    0,X
         PULX
         LDX     3,X
         PSHB
         JSR     0,X
         PULB
MAIN2    PULX
         INCB
         LDAA    #5
         PSHB
         TAB
         ABX
         PULB
         BRA     MAIN1

* the tasks: the period in main loops (a word, 0 ends), its count
* byte, the routine
TASKTAB  FDB     10
         FCB     0
         FDB     ADCTSK
         FDB     20
         FCB     0
         FDB     FUELTSK
         FDB     25
         FCB     0
         FDB     SPKTSK
         FDB     100
         FCB     0
         FDB     IDLETSK
         FDB     200
         FCB     0
         FDB     DIAGTSK
         FDB     250
         FCB     0
         FDB     KNKTSK
         FDB     50
         FCB     0
         FDB     O2TSK
         FDB     20
         FCB     0
         FDB     CORRECT
         FDB     15
         FCB     0
         FDB     LIMTSK
         FDB     40
         FCB     0
         FDB     BSTTSK
         FDB     220
         FCB     0
         FDB     FANTSK
         FDB     0

****************************************************************
* the synchroniser: IC1 calls the routine whose address is in SYNC
****************************************************************
IC1ISR   LDY     #REGBAS
         LDAA    #$04
         STAA    TFLG1,Y
         LDD     TIC1,Y
         PSHB
         PSHA
         SUBD    LASTCAP
         STD     PERIOD
         PULA
         PULB
         STD     LASTCAP
         LDX     SYNC
         JSR     0,X
         RTI

* waiting for the gap of the missing tooth: a period over 1.5 times
* the one before
SYNWAIT  LDD     PERIOD
         LSRD
         ADDD    TMP1
         CPD     PERIOD
         LDD     PERIOD
         STD     TMP1
         BHS     SYNW1
         CLR     TOOTH
         LDX     #SYNRUN
         STX     SYNC
         BSET    FLAGS $01
SYNW1    RTS

* in step: count the teeth, fire at tooth 0 and 18
SYNRUN   INC     TOOTH
         LDAA    TOOTH
         CMPA    #35
         BLO     SYNR1
         CLR     TOOTH
         LDD     PERIOD
         LSRD
         CPD     TMP1
         BHS     SYNR1
* the gap is not where it should be
         INC     MISSCNT
         LDX     #SYNLOST
         STX     SYNC
         RTS
SYNR1    LDD     PERIOD
         STD     TMP1
         LDAA    TOOTH
         BEQ     SYNR2
         CMPA    #18
         BNE     SYNR3
SYNR2    JSR     FIRE
SYNR3    RTS

* lost: spark off until the gap is found again
SYNLOST  BCLR    FLAGS $01
         LDX     #SYNWAIT
         STX     SYNC
         LDAA    MISSCNT
         CMPA    #10
         BLO     SYNL1
         JSR     LOGF
         FCB     $21
SYNL1    RTS

* the spark: the coil on at the dwell before, off at the advance
FIRE     BRCLR   FLAGS $04 FIRE1
         RTS
FIRE1    LDAB    ADV
         LDAA    PERIOD
         MUL
         ADDD    TCNT,Y
         STD     TOC2,Y
         LDAA    #$80
         STAA    TCTL1,Y
         LDD     TOC2,Y
         SUBD    DWELL
         STD     TOC3,Y
         LDAA    #$A0
         STAA    TCTL1,Y
         RTS

* SETOC: the channel (2 to 4) and the delay after the JSR; the
* compare of that channel is set that far from now
SETOC    TSX
         LDX     0,X
         LDAB    0,X
         SUBB    #2
         ASLB
         PSHX
         LDX     #TOC2+REGBAS
         ABX
         XGDX
         PULX
         PSHB
         PSHA
         LDD     1,X
         ADDD    TCNT,Y
         PULX
         STD     0,X
         TSX
         LDD     0,X
         ADDD    #3
         STD     0,X
         RTS

* LOGF: the fault code after the JSR, kept in the EEPROM log
LOGF     PSHA
         PSHB
         PSHX
         TSX
         LDX     4,X
         LDAA    0,X
         STAA    FCODE
         LDX     #EEFAULT
LOGF1    LDAB    0,X
         CMPB    #$FF
         BEQ     LOGF2
         CMPA    0,X
         BEQ     LOGF3
         INX
         CPX     #EEFAULT+16
         BNE     LOGF1
         BRA     LOGF3
LOGF2    JSR     EEPUT
LOGF3    TSX
         LDD     4,X
         ADDD    #1
         STD     4,X
         PULX
         PULB
         PULA
         RTS

* writes A at X in the EEPROM (the byte is erased already)
EEPUT    LDAB    #$02
         STAB    PPROG,Y
         STAA    0,X
         LDAB    #$03
         STAB    PPROG,Y
         PSHX
         LDX     #2700
EEP1     DEX
         BNE     EEP1
         PULX
         CLR     PPROG,Y
         RTS

* the watchdog on in CONFIG; takes effect at the next reset
CHKCOP   LDAA    CONFIG,Y
         BITA    #$04
         BEQ     CHKC1
         LDAB    #$16
         STAB    PPROG,Y
         STAA    CONFIG,Y
         LDAB    #$17
         STAB    PPROG,Y
         JSR     WAIT10
         CLR     PPROG,Y
         ANDA    #$FB
         LDAB    #$02
         STAB    PPROG,Y
         STAA    CONFIG,Y
         LDAB    #$03
         STAB    PPROG,Y
         JSR     WAIT10
         CLR     PPROG,Y
CHKC1    RTS

WAIT10   LDX     #3300
WAIT1    DEX
         BNE     WAIT1
         RTS

****************************************************************
* the slow tasks
****************************************************************
* the converter: MAP, coolant, throttle, battery
ADCTSK   LDAA    #$10
         STAA    ADCTL,Y
ADC1     BRCLR   ADCTL,Y $80 ADC1
         LDAA    ADR1,Y
         STAA    MAP
         LDAA    ADR2,Y
         JSR     LINCLT
         STAA    CLT
         LDAA    ADR3,Y
         STAA    TPS
         LDAA    ADR4,Y
         STAA    BATT
         CMPA    #$60
         BHS     ADC2
         JSR     LOGF
         FCB     $31
ADC2     RTS

* the coolant sensor's reading to degrees by the table, in steps of 32
LINCLT   TAB
         LSRB
         LSRB
         LSRB
         LSRB
         LSRB
         LDX     #CLTTAB
         ABX
         ANDA    #$1F
         PSHA
         LDAA    1,X
         SUBA    0,X
         PULB
         MUL
         LSLD
         LSLD
         LSLD
         TAB
         ADDB    0,X
         TBA
         RTS
CLTTAB   FCB     140,120,100,85,70,55,40,20,0

* the injection time: MAP times the factor of the coolant, more while
* cranking, nothing over the limit
FUELTSK  BRSET   FLAGS $04 FUEL9
         JSR     VELOOK
         LDAB    MAP
         MUL
         LSLD
         STD     PW
         LDAA    CLT
         CMPA    #60
         BHS     FUEL1
         LDAB    #60
         SBA
         LDAB    #4
         MUL
         ADDD    PW
         STD     PW
FUEL1    BRCLR   FLAGS $02 FUEL2
         LDD     PW
         LSLD
         STD     PW
FUEL2    LDD     RPM
         CPD     #6500
         BLO     FUEL3
         BSET    FLAGS $04
         RTS
FUEL3    CPD     #6200
         BHS     FUEL4
         BCLR    FLAGS $04
FUEL4    RTS
FUEL9    LDD     RPM
         CPD     #6200
         BHS     FUEL4
         BCLR    FLAGS $04
         RTS

* the advance from the map, less the knock retard
SPKTSK   LDD     PERIOD
         BEQ     SPK9
         LDX     #$1E84
         XGDX
         IDIV
         STX     RPM
         XGDX
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LDX     #RPMAXIS
         CLRA
SPK1     CMPB    0,X
         BLS     SPK2
         INX
         INCA
         CMPA    #7
         BLO     SPK1
SPK2     PSHA
         LDAB    MAP
         LSRB
         LSRB
         LSRB
         LSRB
         LSRB
         LDAA    #8
         MUL
         PULA
         ABA
         TAB
         LDX     #RAMMAP
         ABX
         LDAA    0,X
         SUBA    RETARD
         BCC     SPK3
         CLRA
SPK3     STAA    ADV
         LDAA    BATT
         COMA
         LDAB    #4
         MUL
         ADDD    #400
         STD     DWELL
SPK9     RTS

* the idle valve: a step each time towards 800 RPM
IDLETSK  LDAA    TPS
         CMPA    #12
         BHI     IDLE9
         BSET    FLAGS $08
         JSR     IDLETGT
         CPD     RPM
         BLO     IDLE1
         LDAA    IDLEDC
         CMPA    #$F0
         BHS     IDLE2
         INC     IDLEDC
         BRA     IDLE2
IDLE1    TST     IDLEDC
         BEQ     IDLE2
         DEC     IDLEDC
IDLE2    LDAA    IDLEDC
         STAA    PORTB,Y
         RTS
IDLE9    BCLR    FLAGS $08
         RTS

* knock: the sensor on port A bit 0 counts; every count retards
KNKTSK   BRCLR   PORTA,Y $01 KNK1
         INC     KNOCK
         LDAA    RETARD
         CMPA    #16
         BHS     KNK2
         ADDA    #2
         STAA    RETARD
         BSET    FLAGS $10
         RTS
KNK1     TST     RETARD
         BEQ     KNK3
         DEC     RETARD
KNK2     RTS
KNK3     BCLR    FLAGS $10
         LDAA    KNOCK
         CMPA    #200
         BLO     KNK2
         JMP     FATAL

****************************************************************
* corrections of the injection time
****************************************************************
* the closed loop: the oxygen sensor on channel 5 moves the trim by
* one step each time, rich above 0.45 V, lean below
O2TSK    BRSET   FLAGS $02 O2T9
         LDAA    CLT
         CMPA    #70
         BLO     O2T9
         LDAA    #$05
         STAA    ADCTL,Y
O2T1     BRCLR   ADCTL,Y $80 O2T1
         LDAA    ADR1,Y
         CMPA    #23
         BHI     O2T2
         LDAA    TRIM
         CMPA    #$A0
         BHS     O2T9
         INC     TRIM
         RTS
O2T2     LDAA    TRIM
         CMPA    #$60
         BLS     O2T9
         DEC     TRIM
O2T9     RTS

* the injection time with its corrections: the trim (128 is 1.0), the
* warm-up from its table, the acceleration, then the dead time of the
* injector from the battery voltage
CORRECT  LDD     PW
         LDX     #0
         LDAB    TRIM
         LDAA    PW+1
         MUL
         STD     TMP1
         LDAA    PW
         LDAB    TRIM
         MUL
         ADDB    TMP1
         ADCA    #0
         LSLD
         STD     PW
* warm-up: the coolant in steps of 16 degrees
         LDAB    CLT
         LSRB
         LSRB
         LSRB
         LSRB
         CMPB    #7
         BLS     COR1
         LDAB    #7
COR1     LDX     #WARMTAB
         ABX
         LDAA    0,X
         LDAB    PW+1
         MUL
         ADDD    PW
         STD     PW
* acceleration: the rise of the throttle since the last time
         LDAA    TPS
         SUBA    LASTTPS
         BLS     COR2
         LDAB    #6
         MUL
         ADDD    PW
         STD     PW
COR2     LDAA    TPS
         STAA    LASTTPS
* dead time by the battery, interpolated between its points
         LDAB    BATT
         SUBB    #$60
         BHS     COR3
         CLRB
COR3     LSRB
         LSRB
         LSRB
         LSRB
         CMPB    #6
         BLS     COR4
         LDAB    #6
COR4     ASLB
         LDX     #DEADTAB
         ABX
         LDD     0,X
         ADDD    PW
         STD     PW
         JSR     HOOK
         RTS

* the warm-up factors (/256 added), hot to cold reversed by 16 degrees
WARMTAB  FCB     $80,$60,$48,$30,$20,$10,$08,$00
* the dead times in cycles, 9 V to 16 V
DEADTAB  FDB     $0640,$0578,$04B0,$0420,$03E8,$0384,$0320

* the soft limit: over the limit every other spark is cut, every spark
* 200 RPM above it
LIMTSK   LDD     RPM
         CPD     #6500
         BLO     LIM2
         CPD     #6700
         BHS     LIM1
         LDAA    FLAGS
         EORA    #$04
         STAA    FLAGS
         RTS
LIM1     BSET    FLAGS $04
         RTS
LIM2     BCLR    FLAGS $04
         RTS

* the boost valve on OC4: its duty from the map and the load
BSTTSK   LDAA    MAP
         CMPA    #$C0
         BLO     BST1
         JSR     LOGF
         FCB     $41
         CLR     BOOST
         BRA     BST3
BST1     LDAB    RPM
         LSRB
         LSRB
         LSRB
         ANDB    #$0F
         LDX     #BSTTAB
         ABX
         LDAA    0,X
         STAA    BOOST
BST3     LDAB    BOOST
         CLRA
         LSLD
         LSLD
         ADDD    TCNT,Y
         STD     TOC4,Y
         RTS
BSTTAB   FCB     0,0,0,10,30,50,70,90,100,110,120,120,110,100,90,80

* the hook a calibration tool may point elsewhere: a JMP in RAM
NOHOOK   RTS

****************************************************************
* the diagnostic link: one letter a request
****************************************************************
DIAGTSK  BRCLR   SCSR,Y $20 DIAG9
         LDAA    SCDR,Y
         LDX     #DIAGTAB
DIAG1    LDAB    0,X
         BEQ     DIAG8
         CBA
         BEQ     DIAG2
         INX
         INX
         INX
         BRA     DIAG1
DIAG2    LDX     1,X
         JMP     0,X
DIAG8    JSR     SENDZ
         FCC     '?'
         FCB     $0D,$0A,0
DIAG9    RTS

DIAGTAB  FCB     'R
         FDB     DRPM
         FCB     'M
         FDB     DMAP
         FCB     'T
         FDB     DCLT
         FCB     'A
         FDB     DADV
         FCB     'F
         FDB     DFLT
         FCB     'C
         FDB     DCLR
         FCB     'S
         FDB     DSYNC
         FCB     'X
         FDB     DRESET
         FCB     'L
         FDB     DSTREAM
         FCB     'E
         FDB     DERRS
         FCB     'I
         FDB     DINJ
         FCB     'W
         FDB     DTIMER
         FCB     'P
         FDB     DPOKE
         FCB     'V
         FDB     DVER
         FCB     0

DRPM     JSR     SENDZ
         FCC     'RPM '
         FCB     0
         LDD     RPM
         JMP     SENDD
DMAP     JSR     SENDZ
         FCC     'MAP '
         FCB     0
         LDAB    MAP
         CLRA
         JMP     SENDD
DCLT     JSR     SENDZ
         FCC     'CLT '
         FCB     0
         LDAB    CLT
         CLRA
         JMP     SENDD
DADV     JSR     SENDZ
         FCC     'ADV '
         FCB     0
         LDAB    ADV
         CLRA
         JMP     SENDD
DSYNC    JSR     SENDZ
         FCC     'SYNC '
         FCB     0
         LDD     SYNC
         CPD     #SYNRUN
         BNE     DSY1
         JSR     SENDZ
         FCC     'OK'
         FCB     $0D,$0A,0
         RTS
DSY1     LDAB    MISSCNT
         CLRA
         JMP     SENDD

* every code of the fault log
DFLT     LDX     #EEFAULT
DFLT1    LDAA    0,X
         CMPA    #$FF
         BEQ     DFLT2
         JSR     SENDH
         LDAA    #' 
         JSR     SENDC
         INX
         CPX     #EEFAULT+16
         BNE     DFLT1
DFLT2    JSR     SENDZ
         FCB     $0D,$0A,0
         RTS

* erases the fault log, a byte at a time
DCLR     LDX     #EEFAULT
DCLR1    LDAB    #$16
         STAB    PPROG,Y
         STAB    0,X
         LDAB    #$17
         STAB    PPROG,Y
         PSHX
         JSR     WAIT10
         PULX
         CLR     PPROG,Y
         INX
         CPX     #EEFAULT+16
         BNE     DCLR1
         JSR     SENDZ
         FCC     'CLEARED'
         FCB     $0D,$0A,0
         RTS

* X: a reset through the vector, as after power on
DRESET   SEI
         LDX     $FFFE
         JMP     0,X

* SENDZ: the text after the JSR up to a zero
SENDZ    PULX
SENDZ1   LDAA    0,X
         INX
         TSTA
         BEQ     SENDZ2
         BSR     SENDC
         BRA     SENDZ1
SENDZ2   PSHX
         RTS

SENDC    BRCLR   SCSR,Y $80 SENDC
         STAA    SCDR,Y
         RTS

SENDH    PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     SENDN
         PULA
SENDN    ANDA    #$0F
         ORAA    #$30
         CMPA    #$39
         BLS     SENDC
         ADDA    #7
         BRA     SENDC

* D in decimal, five digits, then a new line
SENDD    LDY     #DECTAB
SENDD1   LDX     0,Y
         BEQ     SENDD3
         PSHA
         LDAA    #'0
         STAA    TMP2
         PULA
SENDD2   CPD     0,Y
         BLO     SENDD4
         SUBD    0,Y
         INC     TMP2
         BRA     SENDD2
SENDD4   PSHA
         LDAA    TMP2
         PSHY
         LDY     #REGBAS
         BSR     SENDC
         PULY
         PULA
         INY
         INY
         BRA     SENDD1
SENDD3   LDY     #REGBAS
         LDAA    #$0D
         BSR     SENDC
         LDAA    #$0A
         BRA     SENDC
DECTAB   FDB     10000,1000,100,10,1,0

****************************************************************
* the data stream: the SCI's transmit interrupt sends a frame of the
* live values, one byte each time, through the state in TXSTATE
****************************************************************
* L: the stream on or off
DSTREAM  LDAA    SCCR2,Y
         BITA    #$80
         BNE     DSTR1
         LDX     #TXHEAD
         STX     TXSTATE
         ORAA    #$80
         STAA    SCCR2,Y
         RTS
DSTR1    ANDA    #$7F
         STAA    SCCR2,Y
         RTS

SCIISR   LDY     #REGBAS
         LDAA    SCSR,Y
         BPL     SCII9
         LDX     TXSTATE
         JSR     0,X
SCII9    RTI

* the frame: $A5, the count, the values, their sum
TXHEAD   LDAA    #$A5
         STAA    SCDR,Y
         LDX     #TXCOUNT
         STX     TXSTATE
         RTS
TXCOUNT  LDAA    #FRAMEN
         STAA    SCDR,Y
         STAA    TXSUM
         CLR     TXIDX
         LDX     #TXDATA
         STX     TXSTATE
         RTS
TXDATA   LDAB    TXIDX
         LDX     #FRAME
         ABX
         LDAB    0,X
         LDX     #0
         ABX
         LDAA    0,X
         STAA    SCDR,Y
         ADDA    TXSUM
         STAA    TXSUM
         INC     TXIDX
         LDAA    TXIDX
         CMPA    #FRAMEN
         BLO     TXD1
         LDX     #TXEND
         STX     TXSTATE
TXD1     RTS
TXEND    LDAA    TXSUM
         STAA    SCDR,Y
         LDX     #TXHEAD
         STX     TXSTATE
         RTS
* the addresses in the direct page of the values of a frame
FRAME    FCB     RPM,RPM+1,MAP,CLT,TPS,BATT,ADV,PW,PW+1,TRIM,RETARD,FLAGS
FRAMEN   EQU     12

****************************************************************
* the fault codes and their names, for the link
****************************************************************
* E: the name of each fault in the log
DERRS    LDX     #EEFAULT
DERR1    LDAA    0,X
         CMPA    #$FF
         BEQ     DERR5
         PSHX
         LDX     #FNAMES
DERR2    LDAB    0,X
         BEQ     DERR4
         CBA
         BEQ     DERR3
         INX
         INX
         INX
         BRA     DERR2
DERR3    LDX     1,X
         JSR     SENDS
DERR4    PULX
         INX
         CPX     #EEFAULT+16
         BNE     DERR1
DERR5    RTS

* the text at X up to the character with bit 7 set, and a new line
SENDS    LDAA    0,X
         INX
         PSHA
         ANDA    #$7F
         JSR     SENDC
         PULA
         TSTA
         BPL     SENDS
         LDAA    #$0D
         JSR     SENDC
         LDAA    #$0A
         JMP     SENDC

FNAMES   FCB     $21
         FDB     FN21
         FCB     $31
         FDB     FN31
         FCB     $41
         FDB     FN41
         FCB     $7F
         FDB     FN7F
         FCB     0
FN21     FCC     'CRANK SIGNA'
         FCB     'L+$80
FN31     FCC     'BATTERY LO'
         FCB     'W+$80
FN41     FCC     'OVERBOOS'
         FCB     'T+$80
FN7F     FCC     'INTERRUP'
         FCB     'T+$80

* I n: fires injector n (0 to 3) ten times for the workshop, the
* engine stopped
DINJ     LDD     RPM
         BNE     DINJ9
         BRCLR   SCSR,Y $20 DINJ
         LDAA    SCDR,Y
         SUBA    #'0
         CMPA    #3
         BHI     DINJ9
         TAB
         LDX     #INJBIT
         ABX
         LDAA    0,X
         LDAB    #10
DINJ1    PSHB
         PSHA
         ORAA    PORTB,Y
         STAA    PORTB,Y
         LDX     #4000
DINJ2    DEX
         BNE     DINJ2
         PULA
         PSHA
         COMA
         ANDA    PORTB,Y
         STAA    PORTB,Y
         LDX     #20000
DINJ3    DEX
         BNE     DINJ3
         PULA
         PULB
         DECB
         BNE     DINJ1
         JSR     SENDZ
         FCC     'INJ DONE'
         FCB     $0D,$0A,0
DINJ9    RTS
INJBIT   FCB     $01,$02,$04,$08

* W: the words of the timer for the workshop, as hex
DTIMER   LDD     TCNT,Y
         BSR     SENDW
         LDD     TOC2,Y
         BSR     SENDW
         LDD     TOC3,Y
         BSR     SENDW
         LDD     PERIOD
         BSR     SENDW
         JSR     SENDZ
         FCB     $0D,$0A,0
         RTS
SENDW    PSHB
         JSR     SENDH
         PULA
         JSR     SENDH
         LDAA    #' 
         JMP     SENDC

****************************************************************
* tuning over the link: the advance map runs from a copy in RAM
****************************************************************
* P r c v: one cell of the map (row and column as digits, the value
* as two hex digits)
DPOKE    BSR     GETDIG
         CMPA    #7
         BHI     DPOK9
         LDAB    #8
         MUL
         STAB    TMP2
         BSR     GETDIG
         CMPA    #7
         BHI     DPOK9
         ADDA    TMP2
         STAA    TMP2
         BSR     GETDIG
         LSLA
         LSLA
         LSLA
         LSLA
         PSHA
         BSR     GETDIG
         TSX
         ORAA    0,X
         INS
         LDX     #RAMMAP
         LDAB    TMP2
         ABX
         STAA    0,X
         JSR     SENDZ
         FCC     'OK'
         FCB     $0D,$0A,0
         RTS
DPOK9    JSR     SENDZ
         FCC     'BAD CELL'
         FCB     $0D,$0A,0
         RTS

* a hex digit from the link into A
GETDIG   BRCLR   SCSR,Y $20 GETDIG
         LDAA    SCDR,Y
         SUBA    #'0
         CMPA    #9
         BLS     GETD1
         SUBA    #7
GETD1    ANDA    #$0F
         RTS

* the map into RAM, and its sum against the one kept after it
MAPINIT  LDX     #ADVMAP
         LDY     #RAMMAP
         CLRA
MAPI1    LDAB    0,X
         STAB    0,Y
         ABA
         INX
         INY
         CPX     #ADVMAP+64
         BNE     MAPI1
         LDY     #REGBAS
         CMPA    MAPSUM
         BEQ     MAPI2
         JSR     LOGF
         FCB     $51
MAPI2    RTS
MAPSUM   FCB     $6C

* the fan on port A bit 5: on at 95 degrees, off at 88
FANTSK   LDAA    CLT
         CMPA    #95
         BLO     FAN1
         BSET    PORTA,Y $20
         RTS
FAN1     CMPA    #88
         BHS     FAN2
         BCLR    PORTA,Y $20
FAN2     RTS

* the fuel pump runs two seconds at the reset: 61 ticks of the
* real-time interrupt
PRIME    BSET    PORTA,Y $10
         LDD     TICKS
         ADDD    #61
         STD     TMP2
PRIME1   LDD     TICKS
         CPD     TMP2
         BNE     PRIME1
         BCLR    PORTA,Y $10
         RTS

* the idle target by the coolant, interpolated between points 16
* degrees apart
IDLETGT  LDAB    CLT
         LSRB
         LSRB
         LSRB
         LSRB
         CMPB    #6
         BLS     IDT1
         LDAB    #6
IDT1     ASLB
         LDX     #IDLETAB
         ABX
         LDD     2,X
         SUBD    0,X
         PSHB
         LDAA    CLT
         ANDA    #$0F
         PULB
         MUL
         LSRD
         LSRD
         LSRD
         LSRD
         ADDD    0,X
         RTS
IDLETAB  FDB     1400,1300,1200,1100,1000,900,850,800

* the volumetric efficiency from its map: MAP and speed each in 8
* steps, the cell between four points by their fractions
VELOOK   LDAA    MAP
         LSRA
         LSRA
         LSRA
         LSRA
         LSRA
         STAA    VEROW
         LDAA    MAP
         ANDA    #$1F
         LSLA
         LSLA
         LSLA
         STAA    VEFR
         LDD     RPM
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         LSRD
         CMPB    #6
         BLS     VEL1
         LDAB    #6
VEL1     STAB    VECOL
         LDAA    VEROW
         CMPA    #6
         BLS     VEL2
         LDAA    #6
VEL2     LDAB    #8
         MUL
         ADDB    VECOL
         LDX     #VEMAP
         ABX
* along the row first, then between the rows
         LDAA    1,X
         SUBA    0,X
         LDAB    RPM+1
         MUL
         ADDA    0,X
         STAA    TMP1
         LDAA    9,X
         SUBA    8,X
         LDAB    RPM+1
         MUL
         ADDA    8,X
         SUBA    TMP1
         LDAB    VEFR
         MUL
         ADDA    TMP1
         RTS

VEMAP    FCB     40,45,50,55,60,62,64,64
         FCB     45,50,56,62,68,70,72,72
         FCB     50,56,62,70,76,80,82,82
         FCB     55,62,70,78,84,88,90,90
         FCB     60,68,76,84,90,94,96,96
         FCB     64,72,80,88,94,98,99,99
         FCB     66,74,82,90,96,99,99,99
         FCB     68,76,84,92,98,99,99,99

* V: the version, from the address after the JSR
DVER     JSR     SENDAT
         FDB     VERTXT
         RTS
* the text (ended by bit 7) at the word after the JSR, and on after it
SENDAT   TSX
         LDX     0,X
         LDX     0,X
         JSR     SENDS
         PULX
         INX
         INX
         JMP     0,X
VERTXT   FCC     'IGNX 3.2 1994'
         FCB     '4+$80

****************************************************************
* faults
****************************************************************
* a fault the engine cannot run with: the injectors and the coil off,
* the code blinked on the lamp until the watchdog resets the chip
FATAL    SEI
         LDY     #REGBAS
         CLR     PORTB,Y
         LDAA    #$00
         STAA    TCTL1,Y
FATAL1   LDAB    FCODE
         LSRB
         LSRB
         LSRB
         LSRB
         BSR     BLINKS
         LDAB    FCODE
         ANDB    #$0F
         BSR     BLINKS
         LDX     #0
FATAL2   DEX
         BNE     FATAL2
         BRA     FATAL1

BLINKS   TSTB
         BEQ     BLK2
BLK1     BSET    PORTA,Y $40
         LDX     #$8000
BLK3     DEX
         BNE     BLK3
         BCLR    PORTA,Y $40
         LDX     #$8000
BLK4     DEX
         BNE     BLK4
         DECB
         BNE     BLK1
BLK2     RTS

* the real-time interrupt: ticks and the watchdog
RTIISR   LDY     #REGBAS
         LDAA    #$40
         STAA    TFLG2,Y
         LDX     TICKS
         INX
         STX     TICKS
         LDAA    #$55
         STAA    COPRST,Y
         COMA
         STAA    COPRST,Y
         RTI

* the output compares 2 and 3 fire the coil; their flags only
OC2ISR   LDY     #REGBAS
         LDAA    #$40
         STAA    TFLG1,Y
         RTI
OC3ISR   LDY     #REGBAS
         LDAA    #$20
         STAA    TFLG1,Y
         RTI

* an interrupt nobody asked for
BADINT   JSR     LOGF
         FCB     $7F
         JMP     FATAL

         ORG     $FFD6
         FDB     SCIISR,BADINT,BADINT,BADINT,BADINT
         FDB     BADINT,BADINT
         FDB     OC3ISR,OC2ISR
         FDB     BADINT,BADINT,BADINT
         FDB     IC1ISR
         FDB     RTIISR
         FDB     BADINT,BADINT,BADINT
         FDB     FATAL
         FDB     RESET,RESET,RESET
         END
