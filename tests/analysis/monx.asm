****************************************************************
* MONX - a ROM monitor for an MC68HC11E board, $E000-$FFFF
*
* Text after the calls: PRINT and three more entry points share one
* tail that pulls the return address only after it has done other
* work, and the text ends at the byte with bit 7 set.  PRINTAT takes
* the address of a text from the two bytes after its JSR.  Commands
* come from a table of (letter, address) records, the help menu from
* records of text and handler address.  The interrupt vectors go
* through JMP slots in RAM that the reset fills; a user may change
* them.  A fault the monitor cannot recover from stops the COP
* service and waits for the watchdog.
****************************************************************
PORTA    EQU     $1000
PORTD    EQU     $1008
DDRD     EQU     $1009
TCNT     EQU     $100E
TOC1     EQU     $1016
TMSK1    EQU     $1022
TFLG1    EQU     $1023
TMSK2    EQU     $1024
TFLG2    EQU     $1025
PACTL    EQU     $1026
BAUD     EQU     $102B
SCCR1    EQU     $102C
SCCR2    EQU     $102D
SCSR     EQU     $102E
SCDR     EQU     $102F
OPTION   EQU     $1039
COPRST   EQU     $103A
PPROG    EQU     $103B
HPRIO    EQU     $103C
INIT     EQU     $103D
CONFIG   EQU     $103F
EEPROM   EQU     $B600
CR       EQU     $0D
LF       EQU     $0A
BELL     EQU     $07
BS       EQU     $08
ESC      EQU     $1B
STACK    EQU     $01FF

* direct page variables
         ORG     $0000
OUTPTR   RMB     2
OUTCNT   RMB     1
OUTCMD   RMB     1
ERRFLG   RMB     1
ADDR     RMB     2
ADDR2    RMB     2
VALUE    RMB     2
COUNT    RMB     1
DIGITS   RMB     1
CHKSUM   RMB     1
ECHO     RMB     1
TICKS    RMB     2
BRKADR   RMB     2
BRKBYT   RMB     1
LINPTR   RMB     2
LINBUF   RMB     40
LINEND   EQU     *
OUTBUF   RMB     32
OUTEND   EQU     *
USRSP    RMB     2
USRCC    RMB     1
USRB     RMB     1
USRA     RMB     1
USRX     RMB     2
USRY     RMB     2
USRPC    RMB     2

* JMP slots for the interrupts, three bytes each, at the top of RAM
         ORG     $00C4
JSCI     RMB     3
JSPI     RMB     3
JPAIE    RMB     3
JPAO     RMB     3
JTOF     RMB     3
JTOC5    RMB     3
JTOC4    RMB     3
JTOC3    RMB     3
JTOC2    RMB     3
JTOC1    RMB     3
JTIC3    RMB     3
JTIC2    RMB     3
JTIC1    RMB     3
JRTI     RMB     3
JIRQ     RMB     3
JXIRQ    RMB     3
JSWI     RMB     3
JILL     RMB     3
JCOP     RMB     3
JCLM     RMB     3

         ORG     $E000
* the jump table a user program calls
UOUTCH   JMP     OUTCH
UINCH    JMP     INCH
UOUTHX   JMP     OUTHEX
UCRLF    JMP     CRLF
UPRINT   JMP     PRINT
UWARM    JMP     WARM

RESET    LDS     #STACK
         LDAA    #$93
         STAA    OPTION
         LDAA    #$03
         STAA    TMSK2
         LDAA    #$30
         STAA    BAUD
         CLR     SCCR1
         LDAA    #$0C
         STAA    SCCR2
         CLR     ECHO
         INC     ECHO
* every JMP slot first goes to the stray handler
         LDX     #JSCI
         LDY     #20
RST1     LDAA    #$7E
         STAA    0,X
         LDD     #STRAY
         STD     1,X
         INX
         INX
         INX
         DEY
         BNE     RST1
* then the ones the monitor serves itself
         LDAA    #$7E
         STAA    JSWI
         LDX     #SWIENT
         STX     JSWI+1
         LDX     #ILLENT
         STX     JILL+1
         LDX     #TICKIN
         STX     JRTI+1
         LDX     #XIRQIN
         STX     JXIRQ+1
         LDAA    #$40
         STAA    TMSK2
         CLR     TICKS
         CLR     TICKS+1
         CLR     BRKADR
         CLR     BRKADR+1
         LDX     #$0100
         STX     USRPC
         LDX     #$01C0
         STX     USRSP
         CLI
         JSR     PRINTAT
         FDB     BANNER
WARM     LDS     #STACK
         CLR     ERRFLG
         JSR     PRCR
         FCB     '>+$80
         JSR     GETLIN
         BCS     WARM
         JSR     SKIPSP
         CMPA    #CR
         BEQ     WARM
         JSR     UPPER
* look the letter up in the command table
         LDX     #CMDTAB
CMD1     TST     0,X
         BEQ     CMDBAD
         CMPA    0,X
         BEQ     CMD2
         INX
         INX
         INX
         BRA     CMD1
CMD2     LDX     1,X
         JSR     0,X
         BRA     WARM
CMDBAD   JSR     PRERR
         FCC     'WHAT'
         FCB     '?+$80
         BRA     WARM

* (letter, address) records of the commands, a zero ends them
CMDTAB   FCB     'M
         FDB     MEMCMD
         FCB     'D
         FDB     DUMP
         FCB     'F
         FDB     FILL
         FCB     'G
         FDB     GOCMD
         FCB     'R
         FDB     REGCMD
         FCB     'L
         FDB     LOAD
         FCB     'B
         FDB     BRKCMD
         FCB     'E
         FDB     EEWRIT
         FCB     'C
         FDB     CHKCMD
         FCB     'V
         FDB     MOVE
         FCB     'H
         FDB     HELP
         FCB     '?
         FDB     HELP
         FCB     'X
         FDB     REBOOT
         FCB     'T
         FDB     RAMTST
         FCB     'K
         FDB     COMPAR
         FCB     'W
         FDB     REGMOD
         FCB     'S
         FDB     SEARCH
         FCB     'P
         FDB     PORTS
         FCB     'I
         FDB     UPTIME
         FCB     ':
         FDB     IHEX
         FCB     'Z
         FDB     BAUDS
         FCB     'Q
         FDB     CRCCMD
         FCB     'N
         FDB     NUMBER
         FCB     'A
         FDB     ASCII
         FCB     'Y
         FDB     CHIPRG
         FCB     'O
         FDB     OUTPRT
         FCB     'J
         FDB     JSRCMD
         FCB     0

****************************************************************
* Output.  PRINT writes the text that follows its JSR up to the byte
* with bit 7 set (included, without the bit) and returns after it.
* PRCR begins a new line first, PRERR rings the bell and counts the
* error, PRSP writes a blank first.  All of them fill OUTBUF and
* send it at the end.
****************************************************************
PRCR     LDAA    #CR
         JSR     OUTCH
         LDAA    #LF
         JSR     OUTCH
         BRA     PRTAIL
PRERR    INC     ERRFLG
         LDAA    #BELL
         JSR     OUTCH
         JSR     CRLF
         BRA     PRTAIL
PRSP     LDAA    #' 
         JSR     OUTCH
         BRA     PRTAIL
PRINT    NOP
PRTAIL   LDX     #OUTBUF
         STX     OUTPTR
         LDAA    #1
         STAA    OUTCMD
         CLR     OUTCNT
         PULY
PRT1     LDAA    0,Y
         INY
         PSHA
         ANDA    #$7F
         LDX     OUTPTR
         STAA    0,X
         INX
         STX     OUTPTR
         INC     OUTCNT
         CPX     #OUTEND
         BLO     PRT2
         JSR     FLUSH
PRT2     PULA
         TSTA
         BPL     PRT1
         PSHY
         JSR     FLUSH
         RTS

* sends OUTBUF up to OUTPTR and starts it again
FLUSH    PSHX
         LDX     #OUTBUF
FLU1     CPX     OUTPTR
         BHS     FLU2
         LDAA    0,X
         JSR     OUTCH
         INX
         BRA     FLU1
FLU2     LDX     #OUTBUF
         STX     OUTPTR
         CLR     OUTCNT
         PULX
         RTS

* PRINTAT writes the text, ended by a zero, whose address is in the
* two bytes after the JSR
PRINTAT  PSHX
         PSHA
         TSX
         LDX     3,X
         LDX     0,X
         JSR     OUTSTR
         TSX
         LDD     3,X
         ADDD    #2
         STD     3,X
         PULA
         PULX
         RTS

* writes the text at X up to a zero
OUTSTR   LDAA    0,X
         BEQ     OUTS1
         JSR     OUTCH
         INX
         BRA     OUTSTR
OUTS1    RTS

CRLF     PSHA
         LDAA    #CR
         BSR     OUTCH
         LDAA    #LF
         BSR     OUTCH
         PULA
         RTS

OUTCH    PSHB
OUTC1    LDAB    SCSR
         BITB    #$80
         BEQ     OUTC1
         STAA    SCDR
         PULB
         RTS

SPACE    PSHA
         LDAA    #' 
         BSR     OUTCH
         PULA
         RTS

* the byte in A as two hex digits
OUTHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     OUTNIB
         PULA
         PSHA
         BSR     OUTNIB
         PULA
         RTS
OUTNIB   PSHX
         ANDA    #$0F
         LDX     #HEXDIG
         PSHB
         TAB
         ABX
         PULB
         LDAA    0,X
         PULX
         BRA     OUTCH
HEXDIG   FCC     '0123456789ABCDEF'

* the word in D as four digits
OUTWRD   PSHB
         BSR     OUTHEX
         PULA
         BRA     OUTHEX

* X as four digits and a blank
OUTADR   PSHX
         PSHA
         PSHB
         XGDX
         BSR     OUTWRD
         BSR     SPACE
         PULB
         PULA
         PULX
         RTS

****************************************************************
* Input
****************************************************************
INCH     LDAA    SCSR
         BITA    #$20
         BEQ     INCH
         LDAA    SCDR
         ANDA    #$7F
         TST     ECHO
         BEQ     INCH1
         JSR     OUTCH
INCH1    RTS

* reads a line into LINBUF, backspace removes, escape gives up (carry)
GETLIN   LDX     #LINBUF
GETL1    BSR     INCH
         CMPA    #ESC
         BEQ     GETL4
         CMPA    #BS
         BNE     GETL2
         CPX     #LINBUF
         BEQ     GETL1
         DEX
         BRA     GETL1
GETL2    STAA    0,X
         INX
         CMPA    #CR
         BEQ     GETL3
         CPX     #LINEND-1
         BLO     GETL1
         LDAA    #CR
         STAA    0,X
GETL3    LDX     #LINBUF
         STX     LINPTR
         CLC
         RTS
GETL4    SEC
         RTS

* the next character of the line other than a blank, in A
SKIPSP   LDX     LINPTR
SKIP1    LDAA    0,X
         CMPA    #' 
         BNE     SKIP2
         INX
         BRA     SKIP1
SKIP2    STX     LINPTR
         RTS

UPPER    CMPA    #'a
         BLO     UPP1
         CMPA    #'z
         BHI     UPP1
         SUBA    #$20
UPP1     RTS

* a hex number from the line into VALUE; carry when there is none
GETHEX   BSR     SKIPSP
         CLR     VALUE
         CLR     VALUE+1
         CLR     DIGITS
GETH1    LDX     LINPTR
         LDAA    0,X
         BSR     UPPER
         BSR     HEXVAL
         BCS     GETH2
         LDAB    #4
GETH3    ASL     VALUE+1
         ROL     VALUE
         DECB
         BNE     GETH3
         ORAA    VALUE+1
         STAA    VALUE+1
         INC     DIGITS
         LDX     LINPTR
         INX
         STX     LINPTR
         BRA     GETH1
GETH2    TST     DIGITS
         BEQ     GETH4
         CLC
         RTS
GETH4    SEC
         RTS

* the value of the hex digit in A, carry when it is none
HEXVAL   CMPA    #'0
         BLO     HEXV2
         CMPA    #'9
         BLS     HEXV1
         CMPA    #'A
         BLO     HEXV2
         CMPA    #'F
         BHI     HEXV2
         SUBA    #7
HEXV1    SUBA    #'0
         CLC
         RTS
HEXV2    SEC
         RTS

* two hex numbers into ADDR and ADDR2; the error ends the command
GETRNG   BSR     GETHEX
         BCS     BADARG
         LDX     VALUE
         STX     ADDR
         BSR     GETHEX
         BCS     BADARG
         LDX     VALUE
         STX     ADDR2
         RTS
BADARG   INS
         INS
         JSR     PRERR
         FCC     'BAD ARGUMEN'
         FCB     'T+$80
         RTS

****************************************************************
* Commands
****************************************************************
* M aaaa: shows each byte and takes a new value, CR goes on, . ends
MEMCMD   JSR     GETHEX
         BCS     BADARG
         LDX     VALUE
         STX     ADDR
MEM1     JSR     CRLF
         LDX     ADDR
         JSR     OUTADR
         LDAA    0,X
         JSR     OUTHEX
         JSR     SPACE
         JSR     GETLIN
         BCS     MEM4
         LDX     LINPTR
         LDAA    0,X
         CMPA    #'.
         BEQ     MEM4
         CMPA    #'^
         BEQ     MEM3
         JSR     GETHEX
         BCS     MEM2
         LDX     ADDR
         LDAA    VALUE+1
         STAA    0,X
         CMPA    0,X
         BEQ     MEM2
         JSR     PRERR
         FCC     'NOT RA'
         FCB     'M+$80
MEM2     LDX     ADDR
         INX
         STX     ADDR
         BRA     MEM1
MEM3     LDX     ADDR
         DEX
         STX     ADDR
         BRA     MEM1
MEM4     RTS

* D aaaa bbbb: sixteen bytes a line, hex and text
DUMP     JSR     GETRNG
DUMP1    JSR     CRLF
         LDX     ADDR
         JSR     OUTADR
         LDAB    #16
DUMP2    LDAA    0,X
         JSR     OUTHEX
         JSR     SPACE
         INX
         DECB
         BNE     DUMP2
         LDX     ADDR
         LDAB    #16
DUMP3    LDAA    0,X
         CMPA    #' 
         BLO     DUMP4
         CMPA    #$7E
         BLS     DUMP5
DUMP4    LDAA    #'.
DUMP5    JSR     OUTCH
         INX
         DECB
         BNE     DUMP3
         STX     ADDR
         JSR     BREAK
         BCS     DUMP6
         LDX     ADDR
         DEX
         CPX     ADDR2
         BLO     DUMP1
DUMP6    RTS

* carry when a key has come (and eats it)
BREAK    LDAA    SCSR
         ANDA    #$20
         BEQ     BRK1
         LDAA    SCDR
         SEC
         RTS
BRK1     CLC
         RTS

* F aaaa bbbb vv
FILL     JSR     GETRNG
         JSR     GETHEX
         BCS     FILL3
         LDX     ADDR
         LDAA    VALUE+1
FILL1    STAA    0,X
         CPX     ADDR2
         BEQ     FILL2
         INX
         BRA     FILL1
FILL2    RTS
FILL3    JMP     BADARG+2

* V aaaa bbbb cccc: moves the block to cccc
MOVE     JSR     GETRNG
         JSR     GETHEX
         BCS     FILL3
         LDX     ADDR
         LDY     VALUE
MOVE1    LDAA    0,X
         STAA    0,Y
         CPX     ADDR2
         BEQ     MOVE2
         INX
         INY
         BRA     MOVE1
MOVE2    RTS

* C aaaa bbbb: the sum of the bytes
CHKCMD   JSR     GETRNG
         LDX     ADDR
         CLRA
         CLRB
CHK1     ADDB    0,X
         ADCA    #0
         CPX     ADDR2
         BEQ     CHK2
         INX
         BRA     CHK1
CHK2     PSHB
         PSHA
         JSR     PRCR
         FCC     'SUM'
         FCB     '=+$80
         PULA
         PULB
         JMP     OUTWRD

* B aaaa: a breakpoint (an SWI in place of the byte), B alone clears
BRKCMD   JSR     GETHEX
         BCS     BRKC1
         LDX     VALUE
         STX     BRKADR
         LDAA    0,X
         STAA    BRKBYT
         RTS
BRKC1    CLR     BRKADR
         CLR     BRKADR+1
         RTS

* G [aaaa]: runs the user's program with the saved registers
GOCMD    JSR     GETHEX
         BCS     GO1
         LDX     VALUE
         STX     USRPC
GO1      LDX     BRKADR
         BEQ     GO2
         LDAA    #$3F
         STAA    0,X
GO2      LDS     USRSP
         LDX     USRPC
         PSHX
         LDX     USRY
         PSHX
         LDX     USRX
         PSHX
         LDAA    USRA
         PSHA
         LDAA    USRB
         PSHA
         LDAA    USRCC
         PSHA
         RTI

* the SWI of a breakpoint: saves the registers, puts the byte back
SWIENT   TSX
         LDAA    0,X
         STAA    USRCC
         LDD     1,X
         STAB    USRA
         STAA    USRB
         LDD     3,X
         STD     USRX
         LDD     5,X
         STD     USRY
         LDD     7,X
         SUBD    #1
         STD     USRPC
         XGDX
         LDAB    BRKBYT
         STAB    0,X
         TSX
         XGDX
         ADDD    #9
         STD     USRSP
         LDS     #STACK
         JSR     PRCR
         FCC     'BREA'
         FCB     'K+$80
         JSR     SHOWRG
         JMP     WARM

* R: the user's registers
REGCMD   JSR     CRLF
SHOWRG   JSR     PRSP
         FCC     'P'
         FCB     '=+$80
         LDD     USRPC
         JSR     OUTWRD
         JSR     PRSP
         FCC     'X'
         FCB     '=+$80
         LDD     USRX
         JSR     OUTWRD
         JSR     PRSP
         FCC     'Y'
         FCB     '=+$80
         LDD     USRY
         JSR     OUTWRD
         JSR     PRSP
         FCC     'A'
         FCB     '=+$80
         LDAA    USRA
         JSR     OUTHEX
         JSR     PRSP
         FCC     'B'
         FCB     '=+$80
         LDAA    USRB
         JSR     OUTHEX
         JSR     PRSP
         FCC     'C'
         FCB     '=+$80
         LDAA    USRCC
         JSR     OUTHEX
         JSR     PRSP
         FCC     'S'
         FCB     '=+$80
         LDD     USRSP
         JMP     OUTWRD

* L: S-records from the SCI into memory, S9 ends
LOAD     CLR     ECHO
LOAD1    JSR     INCH
         CMPA    #'S
         BNE     LOAD1
         JSR     INCH
         CMPA    #'9
         BEQ     LOAD5
         CMPA    #'1
         BNE     LOAD1
         CLR     CHKSUM
         BSR     INBYTE
         SUBA    #2
         STAA    COUNT
         BSR     INBYTE
         STAA    ADDR
         BSR     INBYTE
         STAA    ADDR+1
         LDX     ADDR
LOAD2    BSR     INBYTE
         DEC     COUNT
         BEQ     LOAD3
         STAA    0,X
         INX
         BRA     LOAD2
LOAD3    INC     CHKSUM
         BEQ     LOAD1
         INC     ECHO
         JSR     PRERR
         FCC     'CHECKSU'
         FCB     'M+$80
         RTS
LOAD5    INC     ECHO
         JSR     PRCR
         FCC     'LOADE'
         FCB     'D+$80
         RTS

* two hex digits from the SCI, summed into CHKSUM
INBYTE   JSR     INCH
         JSR     HEXVAL
         ASLA
         ASLA
         ASLA
         ASLA
         PSHA
         JSR     INCH
         JSR     HEXVAL
         TSX
         ORAA    0,X
         INS
         PSHA
         ADDA    CHKSUM
         STAA    CHKSUM
         PULA
         RTS

* E aaaa vv: programs one EEPROM byte (erase, then write)
EEWRIT   JSR     GETRNG
         LDX     ADDR
         CPX     #EEPROM
         BLO     EEW2
         CPX     #EEPROM+$1FF
         BHI     EEW2
         LDAB    #$16
         STAB    PPROG
         LDAA    #$FF
         STAA    0,X
         LDAB    #$17
         STAB    PPROG
         JSR     DLY10
         CLR     PPROG
         LDAB    #$02
         STAB    PPROG
         LDAA    ADDR2+1
         STAA    0,X
         LDAB    #$03
         STAB    PPROG
         JSR     DLY10
         CLR     PPROG
         CMPA    0,X
         BNE     EEW1
         RTS
EEW1     JSR     PRERR
         FCC     'EEPROM FAIL'
         FCB     'S+$80
         RTS
EEW2     JSR     PRERR
         FCC     'NOT EEPRO'
         FCB     'M+$80
         RTS

* about 10 ms at 2 MHz
DLY10    PSHX
         LDX     #3333
DLY1     DEX
         BNE     DLY1
         PULX
         RTS

* H: every record of the menu: its text, then the command's address
HELP     LDX     #MENU
HELP1    TST     0,X
         BEQ     HELP4
         JSR     CRLF
HELP2    LDAA    0,X
         INX
         PSHA
         ANDA    #$7F
         JSR     OUTCH
         PULA
         TSTA
         BPL     HELP2
         INX
         INX
         BRA     HELP1
HELP4    RTS

MENU     FCC     'M ADDR  MEMORY CHANG'
         FCB     'E+$80
         FDB     MEMCMD
         FCC     'D A1 A2 DUM'
         FCB     'P+$80
         FDB     DUMP
         FCC     'F A1 A2 V FIL'
         FCB     'L+$80
         FDB     FILL
         FCC     'V A1 A2 A3 MOV'
         FCB     'E+$80
         FDB     MOVE
         FCC     'G [ADDR] G'
         FCB     'O+$80
         FDB     GOCMD
         FCC     'L LOAD S-RECORD'
         FCB     'S+$80
         FDB     LOAD
         FCC     'X RESTAR'
         FCB     'T+$80
         FDB     REBOOT
         FCB     0

* T aaaa bbbb: writes and reads back each byte with every bit pattern
RAMTST   JSR     GETRNG
         LDX     ADDR
RAMT1    LDAA    0,X
         PSHA
         LDAB    #1
RAMT2    STAB    0,X
         CMPB    0,X
         BNE     RAMT4
         ASLB
         BNE     RAMT2
         COM     0,X
         LDAB    0,X
         CMPB    #$FF
         BNE     RAMT4
         PULA
         STAA    0,X
         CPX     ADDR2
         BEQ     RAMT3
         INX
         BRA     RAMT1
RAMT3    JSR     PRCR
         FCC     'RAM O'
         FCB     'K+$80
         RTS
RAMT4    PULA
         STAA    0,X
         JSR     PRERR
         FCC     'RAM FAULT A'
         FCB     'T+$80
         JMP     OUTADR

* K aaaa bbbb cccc: the bytes of two blocks that differ
COMPAR   JSR     GETRNG
         JSR     GETHEX
         BCC     COMP0
         JMP     BADARG+2
COMP0    LDX     ADDR
         LDY     VALUE
COMP1    LDAA    0,X
         CMPA    0,Y
         BEQ     COMP2
         JSR     CRLF
         JSR     OUTADR
         JSR     OUTHEX
         JSR     SPACE
         PSHX
         XGDY
         XGDX
         JSR     OUTADR
         XGDX
         XGDY
         PULX
         LDAA    0,Y
         JSR     OUTHEX
         JSR     BREAK
         BCS     COMP3
COMP2    CPX     ADDR2
         BEQ     COMP3
         INX
         INY
         BRA     COMP1
COMP3    RTS

* W r vvvv: changes one of the user's registers; the table has the
* letter, the offset into the saved registers and the size
REGMOD   JSR     SKIPSP
         JSR     UPPER
         LDX     #REGTAB
REGM1    TST     0,X
         BEQ     REGM4
         CMPA    0,X
         BEQ     REGM2
         INX
         INX
         INX
         BRA     REGM1
REGM2    PSHX
         LDX     LINPTR
         INX
         STX     LINPTR
         JSR     GETHEX
         PULX
         BCS     REGM4
         LDAB    1,X
         LDAA    2,X
         LDX     #USRSP
         ABX
         CMPA    #1
         BEQ     REGM3
         LDD     VALUE
         STD     0,X
         RTS
REGM3    LDAA    VALUE+1
         STAA    0,X
         RTS
REGM4    JMP     BADARG+2

REGTAB   FCB     'S,0,2
         FCB     'C,2,1
         FCB     'B,3,1
         FCB     'A,4,1
         FCB     'X,5,2
         FCB     'Y,7,2
         FCB     'P,9,2
         FCB     0

* S aaaa bbbb vv: every address of the byte in the range
SEARCH   JSR     GETRNG
         JSR     GETHEX
         BCS     REGM4
         LDX     ADDR
         CLR     COUNT
SRCH1    LDAA    0,X
         CMPA    VALUE+1
         BNE     SRCH2
         JSR     OUTADR
         INC     COUNT
         LDAA    COUNT
         ANDA    #7
         BNE     SRCH2
         JSR     CRLF
SRCH2    CPX     ADDR2
         BEQ     SRCH3
         INX
         BRA     SRCH1
SRCH3    JSR     PRCR
         FCC     'FOUND'
         FCB     ':+$80
         LDAA    COUNT
         JMP     OUTHEX

* P n: one of the port actions by its number, through a table of
* addresses
PORTS    JSR     GETHEX
         BCS     PORT9
         LDAB    VALUE+1
         CMPB    #PORTN
         BHS     PORT9
         ASLB
         LDX     #PORTJT
         ABX
         LDX     0,X
         JMP     0,X
PORT9    JMP     BADARG+2
PORTJT   FDB     PORT0
         FDB     PORT1
         FDB     PORT2
         FDB     PORT3
PORTN    EQU     4
PORT0    LDAA    PORTA
         JSR     PRCR
         FCC     'PORTA'
         FCB     '=+$80
         JMP     OUTHEX
PORT1    LDAA    #$FF
         STAA    DDRD
         CLR     PORTD
         RTS
PORT2    LDAA    PORTA
         EORA    #$40
         STAA    PORTA
         RTS
PORT3    LDAA    #$FF
         STAA    PORTD
         RTS

* I: the time since the reset in seconds, from the 32.8 ms ticks
UPTIME   LDD     TICKS
         LDX     #30
         IDIV
         XGDX
         PSHX
         JSR     PRCR
         FCC     'UP'
         FCB     ' +$80
         PULX
         XGDX
         JSR     OUTDEC
         JSR     PRINT
         FCC     ' '
         FCB     'S+$80
         RTS

* D as a decimal number without leading zeros
OUTDEC   LDY     #POWERS
         CLR     DIGITS
ODEC1    LDX     0,Y
         BEQ     ODEC4
         CLR     COUNT
ODEC2    PSHA
         PSHB
         TSX
         LDD     0,X
         SUBD    0,Y
         BCS     ODEC3
         INS
         INS
         INC     COUNT
         BRA     ODEC2
ODEC3    PULB
         PULA
         PSHA
         LDAA    COUNT
         BNE     ODEC5
         TST     DIGITS
         BNE     ODEC5
         CPY     #POWERS+8
         BNE     ODEC6
ODEC5    ADDA    #'0
         JSR     OUTCH
         INC     DIGITS
ODEC6    PULA
         INY
         INY
         BRA     ODEC1
ODEC4    RTS
POWERS   FDB     10000,1000,100,10,1,0

* : (a colon as the command): Intel HEX records until the end record
IHEX     CLR     ECHO
IHEX1    JSR     INCH
         CMPA    #':
         BNE     IHEX1
         CLR     CHKSUM
         JSR     INBYTE
         STAA    COUNT
         JSR     INBYTE
         STAA    ADDR
         JSR     INBYTE
         STAA    ADDR+1
         JSR     INBYTE
         CMPA    #1
         BEQ     IHEX4
         TSTA
         BNE     IHEX5
         LDX     ADDR
         TST     COUNT
         BEQ     IHEX3
IHEX2    JSR     INBYTE
         STAA    0,X
         INX
         DEC     COUNT
         BNE     IHEX2
IHEX3    JSR     INBYTE
         TST     CHKSUM
         BEQ     IHEX1
         INC     ECHO
         JSR     PRERR
         FCC     'CHECKSU'
         FCB     'M+$80
         RTS
IHEX4    JSR     INBYTE
         INC     ECHO
         JSR     PRCR
         FCC     'LOADE'
         FCB     'D+$80
         RTS
IHEX5    INC     ECHO
         JSR     PRERR
         FCC     'RECORD TYP'
         FCB     'E+$80
         RTS

* Z n: the baud rate by its number, from the table of BAUD values
BAUDS    JSR     GETHEX
         BCS     BAUD9
         LDAB    VALUE+1
         CMPB    #5
         BHS     BAUD9
         LDX     #BAUDTB
         ABX
         LDAA    0,X
         PSHA
         JSR     PRCR
         FCC     'SWITCH NO'
         FCB     'W+$80
BAUD1    LDAB    SCSR
         BITB    #$40
         BEQ     BAUD1
         PULA
         STAA    BAUD
         RTS
BAUD9    JMP     BADARG+2
* 9600, 4800, 2400, 1200, 300 at 8 MHz
BAUDTB   FCB     $30,$31,$32,$33,$35

* Q aaaa bbbb: the CRC-16 of the range, bit by bit
CRCCMD   JSR     GETRNG
         LDX     ADDR
         LDD     #$FFFF
         STD     VALUE
CRC1     LDAA    0,X
         EORA    VALUE
         STAA    VALUE
         LDAB    #8
CRC2     LSL     VALUE+1
         ROL     VALUE
         BCC     CRC3
         LDAA    VALUE
         EORA    #$10
         STAA    VALUE
         LDAA    VALUE+1
         EORA    #$21
         STAA    VALUE+1
CRC3     DECB
         BNE     CRC2
         CPX     ADDR2
         BEQ     CRC4
         INX
         BRA     CRC1
CRC4     JSR     PRCR
         FCC     'CRC'
         FCB     '=+$80
         LDD     VALUE
         JMP     OUTWRD

* N aaaa bbbb: fills the range with its own low address bytes, to
* test the address lines
NUMBER   JSR     GETRNG
         LDX     ADDR
NUM1     XGDX
         PSHB
         XGDX
         PULA
         STAA    0,X
         CPX     ADDR2
         BEQ     NUM2
         INX
         BRA     NUM1
NUM2     LDX     ADDR
NUM3     XGDX
         PSHB
         XGDX
         PULA
         CMPA    0,X
         BNE     NUM4
         CPX     ADDR2
         BEQ     NUM5
         INX
         BRA     NUM3
NUM4     JSR     PRERR
         FCC     'ADDRESS LINE A'
         FCB     'T+$80
         JMP     OUTADR
NUM5     JSR     PRCR
         FCC     'ADDRESSES O'
         FCB     'K+$80
         RTS

* A aaaa: the bytes as text, typed in until the return key
ASCII    JSR     GETHEX
         BCC     ASC0
         JMP     BADARG+2
ASC0     LDX     VALUE
ASC1     JSR     INCH
         CMPA    #CR
         BEQ     ASC2
         STAA    0,X
         INX
         BRA     ASC1
ASC2     STX     ADDR
         JSR     PRCR
         FCC     'NEXT'
         FCB     ' +$80
         LDX     ADDR
         JMP     OUTADR

* Y: the chip's registers by their names: records of four characters
* and the register's offset, a zero ends them
CHIPRG   LDX     #CHIPTB
CHIP1    TST     0,X
         BEQ     CHIP4
         JSR     CRLF
         LDAB    #4
CHIP2    LDAA    0,X
         JSR     OUTCH
         INX
         DECB
         BNE     CHIP2
         JSR     SPACE
         LDAB    0,X
         INX
         PSHX
         LDX     #$1000
         ABX
         LDAA    0,X
         JSR     OUTHEX
         PULX
         JSR     BREAK
         BCC     CHIP1
CHIP4    RTS
CHIPTB   FCC     'PORT'
         FCB     $00
         FCC     'PIOC'
         FCB     $02
         FCC     'TCNT'
         FCB     $0E
         FCC     'TMK1'
         FCB     $22
         FCC     'TMK2'
         FCB     $24
         FCC     'PACT'
         FCB     $26
         FCC     'BAUD'
         FCB     $2B
         FCC     'SCC2'
         FCB     $2D
         FCC     'ADCT'
         FCB     $30
         FCC     'OPTN'
         FCB     $39
         FCC     'HPRI'
         FCB     $3C
         FCC     'CNFG'
         FCB     $3F
         FCB     0

* O vv: a byte out on port B, then read port A back
OUTPRT   JSR     GETHEX
         BCS     OUTP9
         LDAA    VALUE+1
         STAA    $1004
         JSR     PRCR
         FCC     'PORT A'
         FCB     '=+$80
         LDAA    $1000
         JMP     OUTHEX
OUTP9    JMP     BADARG+2

* J aaaa: calls a routine of the user and comes back to the monitor
JSRCMD   JSR     GETHEX
         BCS     OUTP9
         LDX     VALUE
         JSR     0,X
         JSR     PRCR
         FCC     'BAC'
         FCB     'K+$80
         RTS

* X: begins again as the reset does, through the reset vector
REBOOT   JSR     PRCR
         FCC     'RESTARTIN'
         FCB     'G+$80
         LDX     $FFFE
         JMP     0,X

****************************************************************
* Interrupts
****************************************************************
* the real-time tick counts and serves the watchdog
TICKIN   LDAA    #$40
         STAA    TFLG2
         LDX     TICKS
         INX
         STX     TICKS
         LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         RTI

XIRQIN   JSR     PRERR
         FCC     'XIR'
         FCB     'Q+$80
         RTI

* an illegal opcode or a stray interrupt cannot go on: says so and
* lets the watchdog reset the chip
ILLENT   JSR     PRERR
         FCC     'ILLEGAL OPCOD'
         FCB     'E+$80
         BRA     DEAD
STRAY    JSR     PRERR
         FCC     'STRAY INTERRUP'
         FCB     'T+$80
DEAD     SEI
         LDAA    #$04
         STAA    CONFIG
DEAD1    BRA     DEAD1

* a clock failure or a watchdog reset ends up here
COPENT   LDS     #STACK
         JSR     PRINTAT
         FDB     COPMSG
         JMP     WARM

BANNER   FCC     'MONX 2.1  (C) 1991'
         FCB     CR,LF
         FCC     'TYPE H FOR HELP'
         FCB     0
COPMSG   FCC     'WATCHDOG RESET'
         FCB     0

         ORG     $FFD6
         FDB     JSCI
         FDB     JSPI
         FDB     JPAIE
         FDB     JPAO
         FDB     JTOF
         FDB     JTOC5
         FDB     JTOC4
         FDB     JTOC3
         FDB     JTOC2
         FDB     JTOC1
         FDB     JTIC3
         FDB     JTIC2
         FDB     JTIC1
         FDB     JRTI
         FDB     JIRQ
         FDB     JXIRQ
         FDB     JSWI
         FDB     JILL
         FDB     COPENT
         FDB     COPENT
         FDB     RESET
         END
