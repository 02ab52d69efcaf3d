****************************************************************
* MON8K - an 8 KiB ROM monitor for the MC68HC11 at $E000-$FFFF
*
* Jump table at the bottom for user programs, commands found by
* name in a table of four-letter names and addresses, messages
* printed by a routine that takes its text from after the JSR,
* interrupts routed through JMP slots in RAM (pseudo-vectors)
* that the monitor fills at reset and a user program may change.
****************************************************************
REGS     EQU     $1000
BAUD     EQU     $102B
SCCR1    EQU     $102C
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
TMSK2    EQU     $1024
TFLG2    EQU     $1025
PACTL    EQU     $1026
OPTION   EQU     $1039
COPRST   EQU     $103A
CONFIG   EQU     $103F
EOT      EQU     $04
CR       EQU     $0D
LF       EQU     $0A
STACK    EQU     $00BF
* pseudo-vectors: a JMP opcode and an address each
PVSCI    EQU     $00C4
PVRTI    EQU     $00EB
PVIRQ    EQU     $00EE
PVSWI    EQU     $00F4
PVILL    EQU     $00F7
* monitor variables
         ORG     $0080
ADDR     RMB     2
COUNT    RMB     1
LINE     RMB     16
LINEPTR  RMB     2
TICKS    RMB     2
SAVESP   RMB     2
CHKSUM   RMB     1
RECTYPE  RMB     1

         ORG     $E000
* entry points for user programs: JSR $E003 prints A, and so on
         JMP     COLD
         JMP     OUTCH
         JMP     INCH
         JMP     OUTHEX
         JMP     CRLF
         JMP     WARM

COLD     LDS     #STACK
         LDAA    #$93
         STAA    OPTION
         LDAA    #$30
         STAA    BAUD
         CLR     SCCR1
         LDAA    #$0C
         STAA    SCCR2
* fill every pseudo-vector with a JMP to the stray handler
         LDX     #PVSCI
         LDAA    #$7E
FILLPV   STAA    0,X
         LDD     #STRAY
         STD     1,X
         INX
         INX
         INX
         LDAA    #$7E
         CPX     #$0100
         BLO     FILLPV
* then the ones the monitor serves itself
         LDD     #TICKISR
         STD     PVRTI+1
         LDD     #SWIISR
         STD     PVSWI+1
         LDD     #ILLISR
         STD     PVILL+1
         LDAA    #$40
         STAA    TMSK2
         CLI
         JSR     PRINT
         FCB     CR,LF
         FCC     'MON8K 2.1 for the MC68HC11'
         FCB     CR,LF,EOT
WARM     LDS     #STACK
         JSR     PRINT
         FCB     CR,LF
         FCC     '> '
         FCB     EOT
         JSR     GETLINE
         JSR     FINDCMD
         BCS     NOCMD
         JSR     0,X
         BRA     WARM
NOCMD    JSR     PRINT
         FCC     ' what?'
         FCB     EOT
         BRA     WARM

****************************************************************
* Look the first word of LINE up in the command table.  Gives the
* routine in X, or carry set when no name matches.
****************************************************************
FINDCMD  LDX     #CMDTAB
FIND1    TST     0,X
         BEQ     FIND4
         LDY     #LINE
         LDAB    #4
FIND2    LDAA    0,Y
         CMPA    0,X
         BNE     FIND3
         INX
         INY
         DECB
         BNE     FIND2
         LDX     0,X
         CLC
         RTS
FIND3    INX
         DECB
         BNE     FIND3
         INX
         INX
         BRA     FIND1
FIND4    SEC
         RTS

CMDTAB   FCC     'DUMP'
         FDB     CDUMP
         FCC     'FILL'
         FDB     CFILL
         FCC     'GO  '
         FDB     CGO
         FCC     'HELP'
         FDB     CHELP
         FCC     'LOAD'
         FDB     CLOAD
         FCC     'REGS'
         FDB     CREGS
         FCC     'TEST'
         FDB     CTEST
         FCB     0

****************************************************************
* PRINT: writes the text that follows the JSR, up to EOT, and
* returns behind it.
****************************************************************
PRINT    PULX
PRINT1   LDAA    0,X
         INX
         CMPA    #EOT
         BEQ     PRINT2
         JSR     OUTCH
         BRA     PRINT1
PRINT2   JMP     0,X

OUTCH    PSHB
OUTCH1   LDAB    SCSR
         BITB    #$80
         BEQ     OUTCH1
         STAA    SCDR
         PULB
         RTS

INCH     LDAA    SCSR
         ANDA    #$20
         BEQ     INCH
         LDAA    SCDR
         ANDA    #$7F
         RTS

CRLF     LDAA    #CR
         JSR     OUTCH
         LDAA    #LF
         JMP     OUTCH

OUTSP    LDAA    #' 
         JMP     OUTCH

OUTHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         JSR     OUTNIB
         PULA
OUTNIB   ANDA    #$0F
         ADDA    #'0
         CMPA    #'9
         BLS     OUTN1
         ADDA    #7
OUTN1    JMP     OUTCH

OUTWORD  PSHB
         JSR     OUTHEX
         PULA
         JMP     OUTHEX

* a line of up to 16 characters into LINE, upper case
GETLINE  LDX     #LINE
         LDAB    #16
GETL1    JSR     INCH
         CMPA    #CR
         BEQ     GETL3
         CMPA    #'a
         BLO     GETL2
         SUBA    #$20
GETL2    STAA    0,X
         JSR     OUTCH
         INX
         DECB
         BNE     GETL1
GETL3    LDAA    #' 
GETL4    STAA    0,X
         INX
         DECB
         BPL     GETL4
         LDX     #LINE+5
         STX     LINEPTR
         RTS

* a hex number from LINEPTR into D; carry set when there is none
GETHEX   LDX     LINEPTR
         CLRA
         CLRB
         STD     ADDR
         LDAB    #0
GETH1    LDAA    0,X
         SUBA    #'0
         BLO     GETH3
         CMPA    #9
         BLS     GETH2
         SUBA    #7
         CMPA    #$0F
         BHI     GETH3
GETH2    PSHA
         LDD     ADDR
         LSLD
         LSLD
         LSLD
         LSLD
         STD     ADDR
         PULA
         ORAA    ADDR+1
         STAA    ADDR+1
         INX
         INCB
         BRA     GETH1
GETH3    INX
         STX     LINEPTR
         TSTB
         BEQ     GETH4
         LDD     ADDR
         CLC
         RTS
GETH4    SEC
         RTS

CDUMP    JSR     GETHEX
         BCS     CDUMP9
         LDX     ADDR
         LDAA    #8
         STAA    COUNT
CDUMP1   JSR     CRLF
         XGDX
         JSR     OUTWORD
         XGDX
         LDAB    #16
CDUMP2   JSR     OUTSP
         LDAA    0,X
         JSR     OUTHEX
         INX
         DECB
         BNE     CDUMP2
         DEC     COUNT
         BNE     CDUMP1
CDUMP9   RTS

CFILL    JSR     GETHEX
         BCS     CFILL9
         XGDY
         JSR     GETHEX
         BCS     CFILL9
         XGDX
         JSR     GETHEX
         BCS     CFILL9
CFILL1   STAB    0,Y
         INY
         DEX
         BNE     CFILL1
CFILL9   RTS

CGO      JSR     GETHEX
         BCS     CGO9
         XGDX
         JSR     0,X
CGO9     RTS

CHELP    JSR     PRINT
         FCB     CR,LF
         FCC     'DUMP a  FILL a n b  GO a  LOAD  REGS  TEST'
         FCB     EOT
         RTS

* LOAD: S-records from the SCI; the record type picks the routine
CLOAD    JSR     INCH
         CMPA    #'S
         BNE     CLOAD
         JSR     INCH
         SUBA    #'0
         CMPA    #9
         BHI     CLOAD
         STAA    RECTYPE
         LDX     #RECTAB
         LDAB    RECTYPE
         ASLB
         ABX
         LDX     0,X
         JMP     0,X

RECTAB   FDB     RECSKIP
         FDB     RECDATA
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECSKIP
         FDB     RECEND

RECSKIP  JSR     INCH
         CMPA    #CR
         BNE     RECSKIP
         BRA     CLOAD
RECDATA  JSR     GETBYTE
         SUBB    #3
         STAB    COUNT
         JSR     GETBYTE
         STAB    ADDR
         JSR     GETBYTE
         STAB    ADDR+1
         LDX     ADDR
RECD1    JSR     GETBYTE
         STAB    0,X
         INX
         DEC     COUNT
         BNE     RECD1
         JSR     GETBYTE
         LDAA    #'.
         JSR     OUTCH
         BRA     CLOAD
RECEND   JSR     RECSKIP
         JSR     PRINT
         FCC     ' loaded'
         FCB     EOT
         RTS

* two hex digits from the SCI into B
GETBYTE  JSR     INCH
         JSR     TONIB
         ASLA
         ASLA
         ASLA
         ASLA
         TAB
         JSR     INCH
         JSR     TONIB
         ABA
         TAB
         RTS
TONIB    SUBA    #'0
         CMPA    #9
         BLS     TONIB1
         SUBA    #7
TONIB1   RTS

CREGS    JSR     PRINT
         FCC     ' SP='
         FCB     EOT
         TSX
         XGDX
         JSR     OUTWORD
         RTS

* RAM test from $0000 to $007F, patterns $55 and $AA
CTEST    LDX     #0
CTEST1   LDAA    0,X
         LDAB    #$55
         STAB    0,X
         CMPB    0,X
         BNE     CTEST8
         LDAB    #$AA
         STAB    0,X
         CMPB    0,X
         BNE     CTEST8
         STAA    0,X
         INX
         CPX     #$0080
         BNE     CTEST1
         JSR     PRINT
         FCC     ' RAM good'
         FCB     EOT
         RTS
CTEST8   JSR     PRINT
         FCC     ' RAM bad at '
         FCB     EOT
         XGDX
         JMP     OUTWORD

TICKISR  LDAA    #$40
         STAA    TFLG2
         LDX     TICKS
         INX
         STX     TICKS
         RTI

SWIISR   TSX
         STX     SAVESP
         JSR     PRINT
         FCB     CR,LF
         FCC     'break at '
         FCB     EOT
         LDD     7,X
         JSR     OUTWORD
         JMP     WARM

ILLISR   JSR     PRINT
         FCB     CR,LF
         FCC     'illegal opcode'
         FCB     EOT
         JMP     WARM

STRAY    RTI

* the chip's vectors lead to the pseudo-vectors in RAM
         ORG     $FFD6
         FDB     $00C4,$00C7,$00CA,$00CD,$00D0,$00D3,$00D6,$00D9
         FDB     $00DC,$00DF,$00E2,$00E5,$00E8,$00EB,$00EE,$00F1
         FDB     $00F4,$00F7,$00FA,$00FD
         FDB     COLD
         END
