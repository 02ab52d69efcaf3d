****************************************************************
* ENGCTL - a 32 KiB engine controller ROM at $8000-$FFFF
*
* A scheduler runs tasks from a table of (period, address) entries,
* fuel and spark come from 16 x 16 maps interpolated over tables of
* RPM and load breakpoints, diagnostics answer on the SCI through a
* command byte that selects a routine from an address table, and the
* timer interrupts come through the vectors.  Lots of data: maps,
* breakpoint tables, a CRC table, text of the diagnostic replies.
****************************************************************
PORTA    EQU     $1000
PORTB    EQU     $1004
TCNT     EQU     $100E
TIC1     EQU     $1010
TOC2     EQU     $1018
TOC3     EQU     $101A
TCTL1    EQU     $1020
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
OPTION   EQU     $1039
COPRST   EQU     $103A

* RAM
RPM      EQU     $0000
LOAD     EQU     $0002
FUEL     EQU     $0003
SPARK    EQU     $0004
PERIOD   EQU     $0005
LASTIC   EQU     $0007
TICK     EQU     $0009
TASKCNT  EQU     $000B
ROWIDX   EQU     $0013
COLIDX   EQU     $0014
FRAC     EQU     $0015
CMD      EQU     $0016
CRC      EQU     $0017
TEMP     EQU     $0019
FAULTS   EQU     $001B

         ORG     $8000
* the maps come first: fuel, then spark
FUELMAP  FCB     $28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28,$28
         FCB     $2A,$2A,$2B,$2B,$2B,$2B,$2B,$2C,$2C,$2C,$2C,$2C,$2D,$2D,$2D,$2D
         FCB     $2D,$2D,$2E,$2E,$2F,$2F,$2F,$30,$30,$30,$31,$31,$32,$32,$32,$33
         FCB     $30,$30,$31,$31,$32,$33,$33,$34,$34,$35,$35,$36,$36,$37,$38,$38
         FCB     $32,$33,$34,$35,$35,$36,$37,$38,$38,$39,$3A,$3A,$3B,$3C,$3D,$3D
         FCB     $35,$36,$37,$38,$39,$39,$3A,$3B,$3C,$3D,$3E,$3F,$40,$41,$42,$42
         FCB     $37,$38,$3A,$3B,$3C,$3D,$3E,$3F,$40,$41,$42,$43,$44,$45,$46,$47
         FCB     $3A,$3B,$3C,$3D,$3F,$40,$41,$42,$43,$45,$46,$47,$48,$4A,$4B,$4C
         FCB     $3C,$3D,$3F,$40,$41,$43,$44,$45,$47,$48,$49,$4B,$4C,$4E,$4F,$50
         FCB     $3E,$3F,$41,$42,$44,$45,$47,$48,$4A,$4B,$4D,$4E,$50,$51,$53,$54
         FCB     $40,$41,$43,$44,$46,$48,$49,$4B,$4C,$4E,$50,$51,$53,$55,$56,$58
         FCB     $41,$43,$45,$46,$48,$4A,$4B,$4D,$4F,$51,$52,$54,$56,$57,$59,$5B
         FCB     $43,$44,$46,$48,$4A,$4C,$4D,$4F,$51,$53,$55,$56,$58,$5A,$5C,$5E
         FCB     $44,$45,$47,$49,$4B,$4D,$4F,$51,$53,$54,$56,$58,$5A,$5C,$5E,$60
         FCB     $44,$46,$48,$4A,$4C,$4E,$50,$52,$54,$56,$58,$5A,$5C,$5E,$5F,$61
         FCB     $45,$47,$49,$4B,$4D,$4F,$51,$53,$55,$57,$59,$5B,$5D,$5F,$61,$63
SPKMAP   FCB     $0A,$0C,$0E,$10,$12,$14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28
         FCB     $0B,$0D,$0F,$11,$13,$15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29
         FCB     $0C,$0E,$10,$12,$14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A
         FCB     $0D,$0F,$11,$13,$15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B
         FCB     $0E,$10,$12,$14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C
         FCB     $0F,$11,$13,$15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D
         FCB     $10,$12,$14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C,$2E
         FCB     $11,$13,$15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D,$2F
         FCB     $12,$14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C,$2E,$30
         FCB     $13,$15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D,$2F,$31
         FCB     $14,$16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C,$2E,$30,$32
         FCB     $15,$17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D,$2F,$31,$33
         FCB     $16,$18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C,$2E,$30,$32,$34
         FCB     $17,$19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D,$2F,$31,$33,$35
         FCB     $18,$1A,$1C,$1E,$20,$22,$24,$26,$28,$2A,$2C,$2E,$30,$32,$34,$36
         FCB     $19,$1B,$1D,$1F,$21,$23,$25,$27,$29,$2B,$2D,$2F,$31,$33,$35,$37
* RPM breakpoints (words) and load breakpoints (bytes)
RPMBP    FDB     500,750,1000,1250,1500,1750,2000,2500
         FDB     3000,3500,4000,4500,5000,5500,6000,6500
LOADBP   FCB     0,16,32,48,64,80,96,112,128,144,160,176,192,208,224,240
* CRC-8 table, polynomial $07
CRCTAB   FCB     $00,$07,$0E,$09,$1C,$1B,$12,$15,$38,$3F,$36,$31,$24,$23,$2A,$2D
         FCB     $70,$77,$7E,$79,$6C,$6B,$62,$65,$48,$4F,$46,$41,$54,$53,$5A,$5D
         FCB     $E0,$E7,$EE,$E9,$FC,$FB,$F2,$F5,$D8,$DF,$D6,$D1,$C4,$C3,$CA,$CD
         FCB     $90,$97,$9E,$99,$8C,$8B,$82,$85,$A8,$AF,$A6,$A1,$B4,$B3,$BA,$BD
         FCB     $C7,$C0,$C9,$CE,$DB,$DC,$D5,$D2,$FF,$F8,$F1,$F6,$E3,$E4,$ED,$EA
         FCB     $B7,$B0,$B9,$BE,$AB,$AC,$A5,$A2,$8F,$88,$81,$86,$93,$94,$9D,$9A
         FCB     $27,$20,$29,$2E,$3B,$3C,$35,$32,$1F,$18,$11,$16,$03,$04,$0D,$0A
         FCB     $57,$50,$59,$5E,$4B,$4C,$45,$42,$6F,$68,$61,$66,$73,$74,$7D,$7A
         FCB     $89,$8E,$87,$80,$95,$92,$9B,$9C,$B1,$B6,$BF,$B8,$AD,$AA,$A3,$A4
         FCB     $F9,$FE,$F7,$F0,$E5,$E2,$EB,$EC,$C1,$C6,$CF,$C8,$DD,$DA,$D3,$D4
         FCB     $69,$6E,$67,$60,$75,$72,$7B,$7C,$51,$56,$5F,$58,$4D,$4A,$43,$44
         FCB     $19,$1E,$17,$10,$05,$02,$0B,$0C,$21,$26,$2F,$28,$3D,$3A,$33,$34
         FCB     $4E,$49,$40,$47,$52,$55,$5C,$5B,$76,$71,$78,$7F,$6A,$6D,$64,$63
         FCB     $3E,$39,$30,$37,$22,$25,$2C,$2B,$06,$01,$08,$0F,$1A,$1D,$14,$13
         FCB     $AE,$A9,$A0,$A7,$B2,$B5,$BC,$BB,$96,$91,$98,$9F,$8A,$8D,$84,$83
         FCB     $DE,$D9,$D0,$D7,$C2,$C5,$CC,$CB,$E6,$E1,$E8,$EF,$FA,$FD,$F4,$F3

RESET    LDS     #$00FF
         LDAA    #$93
         STAA    OPTION
         LDAA    #$30
         STAA    BAUD
         LDAA    #$0C
         STAA    SCCR2
         LDX     #0
CLRRAM   CLR     0,X
         INX
         CPX     #$0100
         BNE     CLRRAM
         LDAA    #$10
         STAA    TCTL1
         LDAA    #$05
         STAA    TMSK1
         LDAA    #$40
         STAA    TMSK2
         CLI

* the scheduler: each entry is a period in ticks and a task
SCHED    LDX     #TASKS
         LDY     #TASKCNT
SCHED1   LDAA    0,X
         BEQ     SCHED9
         INC     0,Y
         CMPA    0,Y
         BHI     SCHED2
         CLR     0,Y
         PSHX
         PSHY
         LDX     1,X
         JSR     0,X
         PULY
         PULX
SCHED2   INX
         INX
         INX
         INY
         BRA     SCHED1
SCHED9   LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         WAI
         BRA     SCHED

TASKS    FCB     1
         FDB     TFUEL
         FCB     2
         FDB     TSPARK
         FCB     5
         FDB     TADC
         FCB     10
         FDB     TDIAG
         FCB     50
         FDB     TFAULT
         FCB     0

* fuel: map lookup with interpolation between two columns
TFUEL    JSR     FINDRPM
         JSR     FINDLOAD
         LDX     #FUELMAP
         JSR     LOOKUP
         STAA    FUEL
         RTS

TSPARK   JSR     FINDRPM
         JSR     FINDLOAD
         LDX     #SPKMAP
         JSR     LOOKUP
         STAA    SPARK
         RTS

* COLIDX and FRAC from RPM
FINDRPM  LDX     #RPMBP
         CLRB
FINDR1   LDD     0,X
         CPD     RPM
         BHI     FINDR2
         INX
         INX
         INCB
         CMPB    #15
         BLO     FINDR1
FINDR2   STAB    COLIDX
         CLR     FRAC
         RTS

* ROWIDX from LOAD
FINDLOAD LDAA    LOAD
         LSRA
         LSRA
         LSRA
         LSRA
         STAA    ROWIDX
         RTS

* the byte of the map at X for ROWIDX, COLIDX
LOOKUP   LDAB    ROWIDX
         LDAA    #16
         MUL
         ABX
         LDAB    COLIDX
         ABX
         LDAA    0,X
         RTS

TADC     LDAA    #$10
         STAA    ADCTL
TADC1    LDAA    ADCTL
         BPL     TADC1
         LDAA    ADR1
         STAA    LOAD
         LDAA    ADR2
         STAA    TEMP
         RTS

TFAULT   LDAA    TEMP
         CMPA    #200
         BLO     TFAULT1
         LDAA    FAULTS
         ORAA    #$01
         STAA    FAULTS
TFAULT1  RTS

* diagnostics: a command byte 0-6 selects a reply routine
TDIAG    LDAA    SCSR
         ANDA    #$20
         BEQ     TDIAG9
         LDAB    SCDR
         CMPB    #6
         BHI     TDIAG9
         STAB    CMD
         LDX     #DIAGTAB
         ABX
         ABX
         LDX     0,X
         JMP     0,X
TDIAG9   RTS

DIAGTAB  FDB     DRPM
         FDB     DLOAD
         FDB     DFUEL
         FDB     DSPARK
         FDB     DFAULT
         FDB     DVERS
         FDB     DCRC

DRPM     LDD     RPM
         JMP     SENDW
DLOAD    LDAA    LOAD
         JMP     SENDB
DFUEL    LDAA    FUEL
         JMP     SENDB
DSPARK   LDAA    SPARK
         JMP     SENDB
DFAULT   LDAA    FAULTS
         BEQ     DFAULT1
         LDX     #MSGFLT
         JMP     SENDS
DFAULT1  LDX     #MSGOK
         JMP     SENDS
DVERS    LDX     #MSGVER
         JMP     SENDS
DCRC     LDX     #$8000
         CLRA
DCRC1    EORA    0,X
         TAB
         PSHX
         LDX     #CRCTAB
         ABX
         LDAA    0,X
         PULX
         INX
         CPX     #$8400
         BNE     DCRC1
         JMP     SENDB

SENDW    PSHB
         BSR     SENDB
         PULA
SENDB    LDAB    SCSR
         BPL     SENDB
         STAA    SCDR
         RTS

SENDS    LDAA    0,X
         BEQ     SENDS9
         BSR     SENDB
         INX
         BRA     SENDS
SENDS9   RTS

MSGOK    FCC     'NO FAULTS'
         FCB     $0D,0
MSGFLT   FCC     'OVERTEMP'
         FCB     $0D,0
MSGVER   FCC     'ENGCTL 4.02 1996'
         FCB     $0D,0

* input capture 1: the crank period, RPM = 1875000 / period
IC1ISR   LDAA    #$04
         STAA    TFLG1
         LDD     TIC1
         SUBD    LASTIC
         STD     PERIOD
         LDD     TIC1
         STD     LASTIC
         LDD     PERIOD
         BEQ     IC1ISR9
         XGDX
         LDD     #$7270
         FDIV
         STX     RPM
IC1ISR9  RTI

* output compare 2 fires the injector for FUEL ticks
OC2ISR   LDAA    #$40
         STAA    TFLG1
         LDAB    FUEL
         CLRA
         LSLD
         LSLD
         ADDD    TCNT
         STD     TOC2
         RTI

* real-time interrupt: the scheduler's tick
RTIISR   LDAA    #$40
         STAA    TFLG2
         LDX     TICK
         INX
         STX     TICK
         RTI

* an old calibration routine that nothing calls any more
OLDCAL   LDX     #FUELMAP
OLDCAL1  LDAA    0,X
         ADDA    #2
         STAA    0,X
         INX
         CPX     #FUELMAP+256
         BNE     OLDCAL1
         RTS

BADINT   RTI

         ORG     $FFD6
         FDB     BADINT,BADINT,BADINT,BADINT,BADINT,BADINT
         FDB     BADINT,BADINT,OC2ISR,BADINT,BADINT,BADINT
         FDB     IC1ISR,RTIISR,BADINT,BADINT,BADINT,BADINT
         FDB     BADINT,BADINT,RESET
         END
