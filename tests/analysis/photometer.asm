****************************************************************
* PHOTOM  photometer controller, ROM $C000-$FFFF, EEPROM $B600
*
* Subroutines that take their arguments from after the JSR:
*   JSR  WAITMS / FDB ms        JSR  PORTON / FCB offset,mask
*   JSR  LCDTXT / FCC 'text' / FCB 0
*   JSR  SERLEN / FCB n / FCC 'n characters'
* Tasks come from a table of (period, routine).  The EEPROM holds the
* calibration: the number of the lamp, and the addresses of the
* routines that warm up and calibrate each lamp.  EEPROM writes run
* from a copy of the routine in RAM.
****************************************************************
REGS     EQU     $1000
PORTA    EQU     $00
PORTB    EQU     $04
PORTC    EQU     $03
DDRC     EQU     $07
TCNT     EQU     $0E
TOC1     EQU     $16
TFLG1    EQU     $23
TMSK1    EQU     $22
TMSK2    EQU     $24
TFLG2    EQU     $25
PACTL    EQU     $26
BAUD     EQU     $2B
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
LCDCMD   EQU     $8000
LCDDAT   EQU     $8001

* RAM
TICK     EQU     $0000
TASKDUE  EQU     $0002
LAMP     EQU     $000A
SAMPLE   EQU     $000B
DARK     EQU     $000D
REF      EQU     $000F
ABSORB   EQU     $0011
CRCV     EQU     $0013
TMP      EQU     $0014
KEY      EQU     $0016
MODE     EQU     $0017
NRES     EQU     $0018
KCOUNT   EQU     $0019
SUMHI    EQU     $001A
SUMLO    EQU     $001C
MINV     EQU     $0064
MAXV     EQU     $0066
TARGET   EQU     $0068
WAVEPOS  EQU     $006A
SCANEND  EQU     $006C
NUMV     EQU     $006E
NUMD     EQU     $0070
HOMED    EQU     $0071
MPHASE   EQU     $0072
LASTMIN  EQU     $0073
MINUTES  EQU     $0075
EEHOURS  EQU     $B60C
RESULTS  EQU     $0020
EEADR    EQU     $0060
EEVAL    EQU     $0062
RAMPROG  EQU     $0100

* the calibration block in the EEPROM
EELAMP   EQU     $B600
EEWARM   EQU     $B601
EECAL    EQU     $B603
EEGAIN   EQU     $B605
EECRC    EQU     $B607

         ORG     $B600
         FCB     1
         FDB     WARMHG
         FDB     CALHG
         FDB     $0140
         FCB     $5A
* the routines of the other lamp, for when the lamp is changed
         FDB     WARMD2
         FDB     CALD2
         FDB     1234

         ORG     $C000
START    SEI
         LDS     #$01FF
         LDX     #REGS
         LDAA    #$93
         STAA    OPTION,X
         LDAA    #$30
         STAA    BAUD,X
         LDAA    #$0C
         STAA    SCCR2,X
         LDAA    #$FF
         STAA    DDRC,X
         CLR     PORTB,X
* the EEPROM routine goes to RAM: the chip cannot read the EEPROM
* while it programs it
         LDY     #EEPRG
         LDX     #RAMPROG
CPY1     LDAA    0,Y
         STAA    0,X
         INX
         INY
         CPY     #EEPRGE
         BNE     CPY1
         LDX     #REGS
         CLR     TICK
         CLR     TICK+1
         LDAB    #8
         LDY     #TASKDUE
CLRT     CLR     0,Y
         INY
         DECB
         BNE     CLRT
         CLR     NRES
         CLR     MODE
         JSR     LCDINI
         JSR     LCDTXT
         FCC     'PHOTOM V2'
         FCB     0
         JSR     SERLEN
         FCB     12
         FCC     'PHOTOM V2.0'
         JSR     CHKEE
         BCC     ST1
         JSR     LCDTXT
         FCC     'EEPROM BAD'
         FCB     0
         JSR     DEFCAL
ST1      LDAA    #$40
         STAA    TMSK2,X
         CLI
* warm up the lamp with the routine the EEPROM names
         LDX     EEWARM
         JSR     0,X
         JSR     LCDTXT
         FCC     'READY'
         FCB     0

* the scheduler: each task's period in ticks, then its address
SCHED    LDX     #TASKS
         LDY     #TASKDUE
MAIN1    LDAA    0,X
         BEQ     SCHED
         LDAB    0,Y
         CMPB    TICK+1
         BNE     MAIN2
         ADDA    TICK+1
         STAA    0,Y
         PSHX
         PSHY
         LDX     1,X
         JSR     0,X
         PULY
         PULX
MAIN2    INX
         INX
         INX
         INY
         BRA     MAIN1

TASKS    FCB     1
         FDB     KEYTSK
         FCB     4
         FDB     MEASTK
         FCB     50
         FDB     LCDTSK
         FCB     100
         FDB     SERTSK
         FCB     10
         FDB     CMDTSK
         FCB     100
         FDB     HRSTSK
         FCB     0

****************************************************************
* routines that take what follows the JSR
****************************************************************
* WAITMS: waits the milliseconds in the word after the JSR
WAITMS   PSHX
         PSHA
         PSHB
         TSX
         LDX     4,X
         LDD     0,X
WAIT1    PSHB
         LDAB    #198
WAIT2    DECB
         BNE     WAIT2
         PULB
         SUBD    #1
         BNE     WAIT1
         TSX
         LDD     4,X
         ADDD    #2
         STD     4,X
         PULB
         PULA
         PULX
         RTS

* PORTON: sets bits in a port: the offset and the mask after the JSR
PORTON   PSHX
         TSX
         LDX     2,X
         LDAB    0,X
         LDAA    1,X
         LDX     #REGS
         ABX
         ORAA    0,X
         STAA    0,X
         PULX
         PULY
         INY
         INY
         PSHY
         RTS

* PORTOF: clears them
PORTOF   PULY
         LDAB    0,Y
         LDAA    1,Y
         COMA
         LDX     #REGS
         ABX
         ANDA    0,X
         STAA    0,X
         INY
         INY
         JMP     0,Y

* LCDTXT: the text after the JSR up to a zero on line 1 of the LCD
LCDTXT   PULY
         PSHX
         LDAA    #$80
         JSR     LCDCTL
LCDT1    LDAA    0,Y
         INY
         TSTA
         BEQ     LCDT2
         JSR     LCDCHR
         BRA     LCDT1
LCDT2    PULX
         PSHY
         RTS

* SERLEN: the count after the JSR, then that many characters, and a
* new line; goes on after the text
SERLEN   PULY
         LDAB    0,Y
         INY
SERL1    LDAA    0,Y
         JSR     SEROUT
         INY
         DECB
         BNE     SERL1
         LDAA    #$0D
         JSR     SEROUT
         LDAA    #$0A
         JSR     SEROUT
         JMP     0,Y

SEROUT   PSHX
         LDX     #REGS
SERO1    BRCLR   SCSR,X $80 SERO1
         STAA    SCDR,X
         PULX
         RTS

****************************************************************
* the LCD on the expansion bus
****************************************************************
LCDINI   JSR     WAITMS
         FDB     20
         LDAA    #$38
         BSR     LCDCTL
         JSR     WAITMS
         FDB     5
         LDAA    #$38
         BSR     LCDCTL
         LDAA    #$0C
         BSR     LCDCTL
         LDAA    #$01
         BSR     LCDCTL
         JSR     WAITMS
         FDB     2
         LDAA    #$06
         BRA     LCDCTL

LCDCTL   TST     LCDCMD
         BMI     LCDCTL
         STAA    LCDCMD
         RTS

LCDCHR   TST     LCDCMD
         BMI     LCDCHR
         STAA    LCDDAT
         RTS

* the byte in A as two hex digits on the LCD
LCDHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     LCDNIB
         PULA
LCDNIB   ANDA    #$0F
         ADDA    #'0
         CMPA    #'9
         BLS     LCDCHR
         ADDA    #7
         BRA     LCDCHR

* D as a number of four digits with a point before the last three
LCDNUM   LDX     #1000
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     LCDCHR
         LDAA    #'.
         BSR     LCDCHR
         XGDX
         LDX     #100
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     LCDCHR
         XGDX
         LDX     #10
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     LCDCHR
         XGDX
         ADDB    #'0
         TBA
         BRA     LCDCHR

****************************************************************
* the tasks
****************************************************************
* the keys on port C: bit 0 measure, 1 reference, 2 mode, 3 lamp
KEYTSK   LDX     #REGS
         LDAA    PORTC,X
         COMA
         ANDA    #$0F
         CMPA    KEY
         BEQ     KEYT9
         STAA    KEY
         LDAB    #4
KEYT1    LSRA
         BCS     KEYT2
         DECB
         BNE     KEYT1
KEYT9    RTS
* a key: its routine from the table by the number of the bit
KEYT2    NEGB
         ADDB    #4
         ASLB
         LDX     #KEYJMP
         ABX
         LDX     0,X
         PSHX
         RTS
KEYJMP   FDB     KMEAS
         FDB     KREF
         FDB     KMODE
         FDB     KLAMP

KMEAS    JSR     PORTON
         FCB     PORTB,$01
         JSR     WAITMS
         FDB     50
         JSR     READAD
         STD     SAMPLE
         JSR     PORTOF
         FCB     PORTB,$01
         JSR     CALCAB
         LDX     #RESULTS
         LDAB    NRES
         CMPB    #32
         BHS     KMEA1
         ASLB
         ABX
         LDD     ABSORB
         STD     0,X
         INC     NRES
KMEA1    RTS

KREF     JSR     PORTON
         FCB     PORTB,$01
         JSR     WAITMS
         FDB     50
         JSR     READAD
         STD     REF
         JSR     PORTOF
         FCB     PORTB,$01
         JSR     READAD
         STD     DARK
         JSR     LCDTXT
         FCC     'REFERENCE SET'
         FCB     0
         RTS

KMODE    INC     MODE
         LDAA    MODE
         CMPA    #3
         BLO     KMOD1
         CLR     MODE
KMOD1    RTS

* the other lamp: its routines come from the EEPROM too
KLAMP    LDAA    EELAMP
         EORA    #3
         STAA    EEVAL
         LDX     #EELAMP
         STX     EEADR
         JSR     RAMPROG
         LDX     EELAMP+8
         LDY     EELAMP+10
         STX     EEVAL
         LDX     #EEWARM
         STX     EEADR
         JSR     EEWORD
         STY     EEVAL
         LDX     #EECAL
         STX     EEADR
         JSR     EEWORD
         LDX     EEWARM
         JSR     0,X
         LDX     EECAL
         JMP     0,X

* writes the word in EEVAL at EEADR as two bytes
EEWORD   LDAA    EEVAL+1
         PSHA
         JSR     RAMPROG
         LDX     EEADR
         INX
         STX     EEADR
         PULA
         STAA    EEVAL
         JMP     RAMPROG

* the measurement task: averages the channel while a measurement
* is due, and keeps the lamp's current right
MEASTK   LDX     #REGS
         LDAA    #$10
         STAA    ADCTL,X
MEAS1    BRCLR   ADCTL,X $80 MEAS1
         LDAA    ADR2,X
         CMPA    #$F0
         BLO     MEAS2
         JSR     PORTOF
         FCB     PORTB,$02
         JSR     LCDTXT
         FCC     'LAMP OVER'
         FCB     0
         RTS
MEAS2    CMPA    #$20
         BHS     MEAS3
         JSR     PORTON
         FCB     PORTB,$02
MEAS3    RTS

* the display task shows the last result in the mode's units
LCDTSK   LDAA    #$C0
         JSR     LCDCTL
         LDAB    MODE
         ASLB
         LDX     #MODEJT
         ABX
         LDX     0,X
         JMP     0,X
MODEJT   FDB     SHOWAB
         FDB     SHOWTR
         FDB     SHOWCN
SHOWAB   LDD     ABSORB
         JSR     LCDNUM
         LDAA    #'A
         JMP     LCDCHR
SHOWTR   LDD     #1000
         SUBD    ABSORB
         BCC     SHTR1
         CLRA
         CLRB
SHTR1    JSR     LCDNUM
         LDAA    #'%
         JMP     LCDCHR
SHOWCN   LDD     ABSORB
         LDX     EEGAIN
         JSR     MUL16
         JSR     LCDNUM
         LDAA    #'C
         JMP     LCDCHR

* the serial task sends every result with its CRC
SERTSK   LDAB    NRES
         BEQ     SERT9
         CLR     CRCV
         LDX     #RESULTS
SERT1    LDAA    0,X
         JSR     SERHEX
         JSR     CRCADD
         LDAA    1,X
         JSR     SERHEX
         JSR     CRCADD
         INX
         INX
         DECB
         BNE     SERT1
         LDAA    CRCV
         JSR     SERHEX
         CLR     NRES
         JSR     SERLEN
         FCB     3
         FCC     ' OK'
SERT9    RTS

SERHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     SERNIB
         PULA
         PSHA
         BSR     SERNIB
         PULA
         RTS
SERNIB   ANDA    #$0F
         ADDA    #$30
         CMPA    #$39
         BLS     SERN1
         ADDA    #7
SERN1    JMP     SEROUT

* CRCV = CRC-8 of CRCV and A, a nibble at a time from the table
CRCADD   PSHX
         PSHB
         TAB
         EORB    CRCV
         PSHB
         LSRB
         LSRB
         LSRB
         LSRB
         LDX     #CRCTAB
         ABX
         LDAA    0,X
         PULB
         ANDB    #$0F
         LDX     #CRCTAB+16
         ABX
         EORA    0,X
         STAA    CRCV
         PULB
         PULX
         RTS
CRCTAB   FCB     $00,$9D,$23,$BE,$46,$DB,$65,$F8,$8C,$11,$AF,$32,$CA,$57,$E9,$74
         FCB     $00,$07,$0E,$09,$1C,$1B,$12,$15,$38,$3F,$36,$31,$24,$23,$2A,$2D

****************************************************************
* the serial commands: a letter, then a number; the replies are
* texts after a length byte
****************************************************************
* the command task (every 100 ticks with the results): a byte waiting
CMDTSK   LDX     #REGS
         BRCLR   SCSR,X $20 CMDT9
         LDAA    SCDR,X
         CMPA    #'a
         BLO     CMDT1
         SUBA    #$20
CMDT1    SUBA    #'A
         BLO     CMDBAD
         CMPA    #CMDMAX
         BHS     CMDBAD
         TAB
         ASLB
         LDX     #CMDJT
         ABX
         LDX     0,X
         JMP     0,X
CMDBAD   JSR     SERLEN
         FCB     5
         FCC     'ERROR'
CMDT9    RTS

* the commands by their letter, A to K
CMDJT    FDB     CABS
         FDB     CBLANK
         FDB     CCAL
         FDB     CDARK
         FDB     CBAD
         FDB     CBAD
         FDB     CBAD
         FDB     CHELP
         FDB     CBAD
         FDB     CBAD
         FDB     CKIN
         FDB     CLAMP
         FDB     CBAD
         FDB     CSCAN
         FDB     CBAD
         FDB     CPRINT
         FDB     CBAD
         FDB     CBAD
         FDB     CSTAT
         FDB     CTEST
         FDB     CBAD
         FDB     CBAD
         FDB     CWAVE
         FDB     CBAD
         FDB     CBAD
         FDB     CZERO
CMDMAX   EQU     26
CBAD     JMP     CMDBAD

CABS     JSR     KMEAS
         LDD     ABSORB
         JSR     SERDEC
         JSR     SERLEN
         FCB     2
         FCC     ' A'
         RTS

CBLANK   JSR     KREF
         JSR     SERLEN
         FCB     5
         FCC     'BLANK'
         RTS

CCAL     LDX     EECAL
         JSR     0,X
         JSR     SERLEN
         FCB     10
         FCC     'CALIBRATED'
         RTS

CDARK    JSR     PORTOF
         FCB     PORTB,$01
         JSR     WAITMS
         FDB     200
         JSR     READAD
         STD     DARK
         JSR     SERDEC
         JSR     SERLEN
         FCB     5
         FCC     ' DARK'
         RTS

CHELP    LDX     #HELPTX
CHLP1    LDAB    0,X
         BEQ     CHLP3
         INX
CHLP2    LDAA    0,X
         JSR     SEROUT
         INX
         DECB
         BNE     CHLP2
         LDAA    #$0D
         JSR     SEROUT
         LDAA    #$0A
         JSR     SEROUT
         BRA     CHLP1
CHLP3    RTS
HELPTX   FCB     14
         FCC     'A  ABSORBANCE'
         FCB     7
         FCC     'B  BLANK'
         FCB     13
         FCC     'C  CALIBRATE'
         FCB     8
         FCC     'D  DARK'
         FCB     11
         FCC     'K  KINETICS'
         FCB     9
         FCC     'P  PRINT'
         FCB     12
         FCC     'S  STATISTICS'
         FCB     0

* K: twenty measurements, one a second, each sent at once
CKIN     LDAA    #20
         STAA    KCOUNT
CKIN1    JSR     KMEAS
         LDD     ABSORB
         JSR     SERDEC
         LDAA    #$0D
         JSR     SEROUT
         LDAA    #$0A
         JSR     SEROUT
         JSR     WAITMS
         FDB     1000
         LDAA    #$55
         STAA    REGS+COPRST
         LDAA    #$AA
         STAA    REGS+COPRST
         DEC     KCOUNT
         BNE     CKIN1
         JSR     SERLEN
         FCB     4
         FCC     'DONE'
         RTS

* S: the mean of the results and their spread (largest less smallest)
CSTAT    LDAB    NRES
         BNE     CSTA1
         JSR     SERLEN
         FCB     10
         FCC     'NO RESULTS'
         RTS
CSTA1    LDX     #RESULTS
         CLRA
         CLRB
         STD     SUMHI
         STD     SUMLO
         LDD     #$FFFF
         STD     MINV
         CLRA
         CLRB
         STD     MAXV
         LDAB    NRES
         STAB    KCOUNT
CSTA2    LDD     0,X
         CPD     MINV
         BHS     CSTA3
         STD     MINV
CSTA3    CPD     MAXV
         BLS     CSTA4
         STD     MAXV
CSTA4    ADDD    SUMLO
         STD     SUMLO
         BCC     CSTA5
         LDD     SUMHI
         ADDD    #1
         STD     SUMHI
CSTA5    INX
         INX
         DEC     KCOUNT
         BNE     CSTA2
         LDD     SUMLO
         LDAB    NRES
         CLRA
         XGDX
         LDD     SUMLO
         IDIV
         XGDX
         JSR     SERLEN
         FCB     5
         FCC     'MEAN '
         JSR     SERDEC
         JSR     SERLEN
         FCB     7
         FCC     ' SPREAD'
         LDD     MAXV
         SUBD    MINV
         JMP     SERDEC

* D in decimal on the serial line
SERDEC   LDX     #10000
         BSR     SERDG
         LDX     #1000
         BSR     SERDG
         LDX     #100
         BSR     SERDG
         LDX     #10
         BSR     SERDG
         ADDB    #'0
         TBA
         JMP     SEROUT
SERDG    IDIV
         PSHB
         PSHA
         XGDX
         ADDB    #'0
         TBA
         JSR     SEROUT
         PULA
         PULB
         RTS

* P: the results on the printer of port C, strobe on port A bit 6
CPRINT   LDX     #RESULTS
         LDAB    NRES
         BEQ     CPRN9
         STAB    KCOUNT
CPRN1    LDD     0,X
         PSHX
         JSR     PRTDEC
         LDAA    #$0D
         JSR     PRTOUT
         LDAA    #$0A
         JSR     PRTOUT
         PULX
         INX
         INX
         DEC     KCOUNT
         BNE     CPRN1
CPRN9    RTS

* a byte to the printer: wait while it is busy (port A bit 0)
PRTOUT   PSHX
         LDX     #REGS
PRTO1    BRSET   PORTA,X $01 PRTO1
         STAA    PORTC,X
         BSET    PORTA,X $40
         NOP
         NOP
         BCLR    PORTA,X $40
         PULX
         RTS

PRTDEC   LDX     #1000
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     PRTOUT
         XGDX
         LDX     #100
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     PRTOUT
         XGDX
         LDX     #10
         IDIV
         XGDX
         ADDB    #'0
         TBA
         BSR     PRTOUT
         XGDX
         ADDB    #'0
         TBA
         BRA     PRTOUT

* T: the self test: the ROM's sum, the RAM, the lamp
CTEST    LDX     #$C000
         CLRA
         CLRB
CTST1    ADDB    0,X
         ADCA    #0
         INX
         BNE     CTST1
         CPD     ROMSUM
         BEQ     CTST2
         JSR     SERLEN
         FCB     7
         FCC     'ROM BAD'
         RTS
CTST2    LDX     #RESULTS
CTST3    LDAA    0,X
         LDAB    #$55
         STAB    0,X
         CMPB    0,X
         BNE     CTST5
         COMB
         STAB    0,X
         CMPB    0,X
         BNE     CTST5
         STAA    0,X
         INX
         CPX     #RESULTS+64
         BNE     CTST3
         JSR     READAD
         CPD     #$0010
         BLO     CTST6
         JSR     SERLEN
         FCB     7
         FCC     'TEST OK'
         RTS
CTST5    JSR     SERLEN
         FCB     7
         FCC     'RAM BAD'
         JMP     FAULT
CTST6    JSR     SERLEN
         FCB     8
         FCC     'NO LIGHT'
         RTS
* the sum of the ROM, set when it is built
ROMSUM   FDB     $5A17

****************************************************************
* the monochromator: a stepper on port B bits 4 to 7, 0.5 nm a step
****************************************************************
* W nnn: goes to the wavelength in nm (the number after the letter)
CWAVE    JSR     SERNUM
         BCS     CWAV9
         CPD     #190
         BLO     CWAV9
         CPD     #900
         BHI     CWAV9
         LSLD
         STD     TARGET
         JSR     GOWAVE
         JSR     SERLEN
         FCB     2
         FCC     'OK'
         RTS
CWAV9    JMP     CMDBAD

* moves the stepper to TARGET, a step each 2 ms; home first when the
* position is not known
GOWAVE   TST     HOMED
         BNE     GOW1
         JSR     HOME
GOW1     LDD     TARGET
         CPD     WAVEPOS
         BEQ     GOW9
         BHI     GOW2
         JSR     STEPDN
         BRA     GOW3
GOW2     JSR     STEPUP
GOW3     JSR     WAITMS
         FDB     2
         BRA     GOW1
GOW9     RTS

* home: steps down until the switch on port A bit 1 closes, at most
* 2000 steps; then the position is that of the switch (190 nm)
HOME     LDY     #2000
HOME1    LDX     #REGS
         BRCLR   PORTA,X $02 HOME2
         JSR     STEPDN
         JSR     WAITMS
         FDB     2
         DEY
         BNE     HOME1
         JSR     LCDTXT
         FCC     'NO HOME'
         FCB     0
         JMP     FAULT
HOME2    LDD     #380
         STD     WAVEPOS
         LDAA    #1
         STAA    HOMED
         RTS

STEPUP   LDX     WAVEPOS
         INX
         STX     WAVEPOS
         LDAB    MPHASE
         INCB
         BRA     STEPB
STEPDN   LDX     WAVEPOS
         DEX
         STX     WAVEPOS
         LDAB    MPHASE
         DECB
STEPB    ANDB    #3
         STAB    MPHASE
         LDX     #MPHTAB
         ABX
         LDAA    REGS+PORTB
         ANDA    #$0F
         ORAA    0,X
         STAA    REGS+PORTB
         RTS
MPHTAB   FCB     $90,$C0,$60,$30

* N aaa bbb: a scan from one wavelength to another, a result each nm
CSCAN    JSR     SERNUM
         BCS     CSCN9
         LSLD
         STD     TARGET
         JSR     SERNUM
         BCS     CSCN9
         LSLD
         STD     SCANEND
         JSR     GOWAVE
CSCN1    JSR     KMEAS
         LDD     WAVEPOS
         LSRD
         JSR     SERDEC
         LDAA    #' 
         JSR     SEROUT
         LDD     ABSORB
         JSR     SERDEC
         LDAA    #$0D
         JSR     SEROUT
         LDAA    #$0A
         JSR     SEROUT
         LDD     TARGET
         ADDD    #2
         STD     TARGET
         CPD     SCANEND
         BHI     CSCN2
         JSR     GOWAVE
         BRA     CSCN1
CSCN2    JSR     SERLEN
         FCB     8
         FCC     'SCAN END'
         RTS
CSCN9    JMP     CMDBAD

* a decimal number from the serial line into D, after blanks; carry
* when there is none
SERNUM   CLRA
         CLRB
         STD     NUMV
         CLR     NUMD
SERN2    LDX     #REGS
SERN3    BRCLR   SCSR,X $20 SERN3
         LDAA    SCDR,X
         CMPA    #' 
         BNE     SERN4
         TST     NUMD
         BEQ     SERN2
         BRA     SERN6
SERN4    SUBA    #'0
         BLO     SERN6
         CMPA    #9
         BHI     SERN6
         PSHA
         LDD     NUMV
         LSLD
         STD     NUMV
         LSLD
         LSLD
         ADDD    NUMV
         STD     NUMV
         PULB
         CLRA
         ADDD    NUMV
         STD     NUMV
         INC     NUMD
         BRA     SERN2
SERN6    TST     NUMD
         BEQ     SERN7
         LDD     NUMV
         CLC
         RTS
SERN7    SEC
         RTS

****************************************************************
* the lamp's hours, counted in the EEPROM
****************************************************************
* every 100 ticks: a minute is 1831 ticks of 32.8 ms; an hour more in
* the EEPROM each 60 minutes
HRSTSK   LDD     TICK
         SUBD    LASTMIN
         CPD     #1831
         BLO     HRS9
         LDD     TICK
         STD     LASTMIN
         INC     MINUTES
         LDAA    MINUTES
         CMPA    #60
         BLO     HRS9
         CLR     MINUTES
         LDX     EEHOURS
         INX
         STX     EEVAL
         LDX     #EEHOURS
         STX     EEADR
         JSR     EEWORD
         LDD     EEHOURS
         CPD     #2000
         BLO     HRS9
         JSR     LCDTXT
         FCC     'REPLACE LAMP'
         FCB     0
HRS9     RTS

* L: the lamp, its hours and the routines the EEPROM names for it
CLAMP    JSR     SERLEN
         FCB     5
         FCC     'LAMP '
         LDAA    EELAMP
         ADDA    #'0
         JSR     SEROUT
         JSR     SERLEN
         FCB     7
         FCC     ' HOURS '
         LDD     EEHOURS
         JSR     SERDEC
         LDD     EEWARM
         JSR     SERWRD
         LDD     EECAL
         JSR     SERWRD
         LDAA    #$0D
         JSR     SEROUT
         LDAA    #$0A
         JMP     SEROUT

* a blank and D as four hex digits
SERWRD   PSHB
         PSHA
         LDAA    #' 
         JSR     SEROUT
         PULA
         JSR     SERHEX
         PULA
         JMP     SERHEX

* Z: the blank four times, its mean kept as the reference
CZERO    CLRA
         CLRB
         STD     SUMLO
         LDAA    #4
         STAA    KCOUNT
CZER1    JSR     PORTON
         FCB     PORTB,$01
         JSR     WAITMS
         FDB     100
         JSR     READAD
         ADDD    SUMLO
         STD     SUMLO
         JSR     PORTOF
         FCB     PORTB,$01
         JSR     WAITMS
         FDB     100
         DEC     KCOUNT
         BNE     CZER1
         LDD     SUMLO
         LSRD
         LSRD
         STD     REF
         JSR     SERLEN
         FCB     6
         FCC     'ZEROED'
         RTS

****************************************************************
* arithmetic and the converter
****************************************************************
* D = D * X / 256, both unsigned
MUL16    STX     TMP
         PSHA
         LDAA    TMP+1
         MUL
         TAB
         CLRA
         PSHB
         PSHA
         TSX
         LDAA    2,X
         LDAB    TMP+1
         MUL
         ADDD    0,X
         STD     0,X
         LDAA    2,X
         LDAB    TMP
         MUL
         TBA
         CLRB
         ADDD    0,X
         INS
         INS
         INS
         RTS

* the average of 8 conversions of channel 1 in D
READAD   PSHX
         LDX     #REGS
         CLRA
         CLRB
         PSHB
         PSHA
         LDAA    #8
         STAA    TMP
READ1    LDAA    #$01
         STAA    ADCTL,X
READ2    BRCLR   ADCTL,X $80 READ2
         LDAB    ADR1,X
         CLRA
         PSHX
         TSX
         ADDD    2,X
         STD     2,X
         PULX
         DEC     TMP
         BNE     READ1
         PULA
         PULB
         LSRD
         LSRD
         LSRD
         PULX
         RTS

* ABSORB = 1000 * (SAMPLE - DARK) / (REF - DARK), at most 1000
CALCAB   LDD     REF
         SUBD    DARK
         BLS     CALC9
         XGDX
         LDD     SAMPLE
         SUBD    DARK
         BCS     CALC9
         PSHX
         LDX     #1000
         JSR     MUL16
         PULX
         FDIV
         XGDX
         CPD     #1000
         BLS     CALC1
CALC9    LDD     #1000
CALC1    STD     ABSORB
         RTS

****************************************************************
* the EEPROM
****************************************************************
* carry when the calibration's check byte is wrong
CHKEE    LDX     #EELAMP
         CLRA
CHKE1    EORA    0,X
         INX
         CPX     #EECRC
         BNE     CHKE1
         CMPA    EECRC
         BEQ     CHKE2
         SEC
         RTS
CHKE2    CLC
         RTS

* the factory calibration, and the COP switched on in CONFIG
DEFCAL   LDAA    #1
         STAA    EEVAL
         LDX     #EELAMP
         STX     EEADR
         JSR     RAMPROG
         LDX     #WARMHG
         STX     EEVAL
         LDX     #EEWARM
         STX     EEADR
         JSR     EEWORD
         LDX     #CALHG
         STX     EEVAL
         LDX     #EECAL
         STX     EEADR
         JSR     EEWORD
         LDAA    CONFIG+REGS
         ANDA    #$FB
         CMPA    CONFIG+REGS
         BEQ     DEFC1
         STAA    EEVAL
         LDX     #CONFIG+REGS
         STX     EEADR
         JSR     RAMPROG
DEFC1    RTS

* programs the byte EEVAL at EEADR: erases it, then writes it.  This
* is copied to RAMPROG at the reset and runs there.
EEPRG    LDX     EEADR
         LDAB    #$16
         STAB    REGS+PPROG
         STAB    0,X
         LDAB    #$17
         STAB    REGS+PPROG
         BSR     EEDLY
         CLR     REGS+PPROG
         LDAB    #$02
         STAB    REGS+PPROG
         LDAA    EEVAL
         STAA    0,X
         LDAB    #$03
         STAB    REGS+PPROG
         BSR     EEDLY
         CLR     REGS+PPROG
         RTS
EEDLY    LDY     #2700
EEDL1    DEY
         BNE     EEDL1
         RTS
EEPRGE   EQU     *

****************************************************************
* the lamps: warming up and calibration, reached through the
* addresses in the EEPROM
****************************************************************
WARMHG   JSR     LCDTXT
         FCC     'WARMING HG'
         FCB     0
         JSR     PORTON
         FCB     PORTB,$03
         LDAB    #30
WHG1     JSR     WAITMS
         FDB     1000
         LDAA    #$55
         STAA    REGS+COPRST
         LDAA    #$AA
         STAA    REGS+COPRST
         DECB
         BNE     WHG1
         RTS

CALHG    JSR     KREF
         LDD     REF
         CPD     #$0200
         BHS     CHG1
         JSR     LCDTXT
         FCC     'HG LAMP WEAK'
         FCB     0
CHG1     RTS

WARMD2   JSR     LCDTXT
         FCC     'WARMING D2'
         FCB     0
         JSR     PORTON
         FCB     PORTB,$05
         LDAB    #120
WD21     JSR     WAITMS
         FDB     1000
         LDAA    #$55
         STAA    REGS+COPRST
         LDAA    #$AA
         STAA    REGS+COPRST
         DECB
         BNE     WD21
         RTS

CALD2    JSR     KREF
         LDD     REF
         CPD     #$0100
         BHS     CD21
         JSR     LCDTXT
         FCC     'D2 LAMP WEAK'
         FCB     0
CD21     RTS

****************************************************************
* interrupts
****************************************************************
RTIISR   LDX     #REGS
         BCLR    TFLG2,X $BF
         LDX     TICK
         INX
         STX     TICK
         LDAA    #$55
         STAA    REGS+COPRST
         LDAA    #$AA
         STAA    REGS+COPRST
         RTI

* a fault the controller cannot go on after: lamps off, then the
* watchdog resets it
FAULT    SEI
         LDX     #REGS
         CLR     PORTB,X
         JSR     LCDTXT
         FCC     'FAULT - RESTART'
         FCB     0
FAULT1   BRA     FAULT1

         ORG     $FFF0
         FDB     RTIISR
         FDB     FAULT
         FDB     FAULT
         FDB     FAULT
         FDB     FAULT
         FDB     START
         FDB     START
         FDB     START
         END
