****************************************************************
* HC11MON - a small serial monitor for the MC68HC11
*
* Runs from ROM at $E000 with the register block at $1000 and
* talks through the on-chip SCI at 9600 baud (8 MHz crystal,
* E clock 2 MHz), 8 data bits, no parity.
*
* Commands, one letter followed by a hexadecimal address of up
* to four digits, ended by RETURN or a blank:
*   D aaaa   dump 128 bytes from aaaa, hex and ASCII
*   M aaaa   modify memory: type two hex digits to store a
*            byte, blank for the next address, - for the
*            previous one, RETURN to stop
*   G aaaa   call the program at aaaa; RTS comes back here
*   ?        show the command list
* A SWI in a user program prints the registers and returns to
* the monitor prompt.
****************************************************************

* Register block
REGBASE  EQU     $1000
PORTA    EQU     $1000
PORTB    EQU     $1004
BAUD     EQU     $102B          SCI baud rate
SCCR1    EQU     $102C          SCI control 1
SCCR2    EQU     $102D          SCI control 2
SCSR     EQU     $102E          SCI status
SCDR     EQU     $102F          SCI data
OPTION   EQU     $1039
COPRST   EQU     $103A

* The same SCI registers as offsets, for indexed access with
* Y holding REGBASE (the bit instructions reach the register
* block only indexed: it is not in the zero page)
OSCSR    EQU     SCSR-REGBASE
OSCDR    EQU     SCDR-REGBASE

* SCSR bits
TDRE     EQU     %10000000      transmit data register empty
RDRF     EQU     %00100000      receive data register full

* SCI settings
BAUD96   EQU     $30            prescale 13, divide 1: 9615 baud
TERE     EQU     $0C            transmitter and receiver on

* Characters
CR       EQU     $0D
LF       EQU     $0A
SPACE    EQU     $20
LASTPR   EQU     $7E            last printable character, ~

STACK    EQU     $00FF          top of the internal RAM

****************************************************************
* Variables in the zero page, below the stack
****************************************************************
         ORG     $0000
ADDR     RMB     2              current address
TEMP     RMB     1              high digit of a byte being typed
DIGITS   RMB     1              digits typed for an address
LINES    RMB     1              dump lines still to show
REGPTR   RMB     2              saved registers of a SWI

****************************************************************
* Start after reset
****************************************************************
         ORG     $E000
RESET    LDS     #STACK
         LDY     #REGBASE       Y stays on the register block
         LDAA    #BAUD96
         STAA    BAUD
         CLR     SCCR1          8 data bits, no wake-up
         LDAA    #TERE
         STAA    SCCR2
         LDX     #BANNER
         JSR     PUTS

* Command loop
MAIN     LDS     #STACK         forget whatever a command left
         LDY     #REGBASE
         LDX     #PROMPT
         JSR     PUTS
         JSR     GETC
         CMPA    #CR
         BEQ     MAIN           empty line: prompt again
         JSR     PUTC           echo
         JSR     TOUPPER
         LDX     #CMDTAB
LOOK     TST     0,X            end of the table?
         BEQ     CMDERR
         CMPA    0,X
         BEQ     FOUND
         INX                    next entry: letter and address
         INX
         INX
         BRA     LOOK
FOUND    LDX     1,X
         JMP     0,X

CMDERR   LDX     #MSGWHAT
         JSR     PUTS
         BRA     MAIN

* Command table: letter, then the address of its routine
CMDTAB   FCB     'D
         FDB     CMDDUMP
         FCB     'M
         FDB     CMDMOD
         FCB     'G
         FDB     CMDGO
         FCB     '?
         FDB     CMDHELP
         FCB     0              end of the table

****************************************************************
* D aaaa - dump eight lines of sixteen bytes
****************************************************************
CMDDUMP  JSR     GETADDR
         BCS     CMDERR
         LDAB    #8
         STAB    LINES
DUMP1    JSR     CRLF
         LDD     ADDR
         JSR     PUTWORD
         LDAA    #':
         JSR     PUTC
         LDX     ADDR
         LDAB    #16
DUMP2    JSR     PUTSP          the bytes in hex
         LDAA    0,X
         JSR     PUTBYTE
         INX
         DECB
         BNE     DUMP2
         JSR     PUTSP
         JSR     PUTSP
         LDX     ADDR
         LDAB    #16
DUMP3    LDAA    0,X            the same bytes as characters
         CMPA    #SPACE
         BLO     DUMP4
         CMPA    #LASTPR
         BLS     DUMP5
DUMP4    LDAA    #'.            not printable
DUMP5    JSR     PUTC
         INX
         DECB
         BNE     DUMP3
         STX     ADDR
         DEC     LINES
         BNE     DUMP1
         JMP     MAIN

****************************************************************
* M aaaa - show and change memory one byte at a time
****************************************************************
CMDMOD   JSR     GETADDR
         BCS     CMDERR
MOD1     JSR     CRLF
         LDD     ADDR
         JSR     PUTWORD
         JSR     PUTSP
         LDX     ADDR
         LDAA    0,X
         JSR     PUTBYTE
         JSR     PUTSP
         JSR     GETC
         CMPA    #CR
         BEQ     MODEND
         CMPA    #SPACE
         BEQ     MODNEXT
         CMPA    #'-
         BEQ     MODBACK
         JSR     PUTC
         JSR     HEXNIB         first digit: high half
         BCS     MODBAD
         LSLA
         LSLA
         LSLA
         LSLA
         STAA    TEMP
         JSR     GETC
         JSR     PUTC
         JSR     HEXNIB         second digit: low half
         BCS     MODBAD
         ORAA    TEMP
         LDX     ADDR
         STAA    0,X
         CMPA    0,X            read back: ROM or no memory there?
         BEQ     MODNEXT
         LDX     #MSGROM
         JSR     PUTS
MODNEXT  LDX     ADDR
         INX
         STX     ADDR
         BRA     MOD1
MODBACK  LDX     ADDR
         DEX
         STX     ADDR
         BRA     MOD1
MODBAD   JMP     CMDERR
MODEND   JMP     MAIN

****************************************************************
* G aaaa - call a user program
****************************************************************
CMDGO    JSR     GETADDR
         BCS     MODBAD
         JSR     CRLF
         LDX     ADDR
         JSR     0,X
         LDY     #REGBASE       the program may have used Y
         LDX     #MSGBACK
         JSR     PUTS
         JMP     MAIN

****************************************************************
* ? - command list
****************************************************************
CMDHELP  LDX     #MSGHELP
         JSR     PUTS
         JMP     MAIN

****************************************************************
* SWI - breakpoint: show the registers the interrupt stacked,
* CCR, B, A, X, Y and PC from the lowest address on
****************************************************************
SWIHND   TSX                    X = address of the stacked CCR
         STX     REGPTR
         LDY     #REGBASE
         LDX     #MSGPC
         JSR     PUTS
         LDX     REGPTR
         LDD     7,X
         JSR     PUTWORD
         LDX     #MSGA
         JSR     PUTS
         LDX     REGPTR
         LDAA    2,X
         JSR     PUTBYTE
         LDX     #MSGB
         JSR     PUTS
         LDX     REGPTR
         LDAA    1,X
         JSR     PUTBYTE
         LDX     #MSGX
         JSR     PUTS
         LDX     REGPTR
         LDD     3,X
         JSR     PUTWORD
         LDX     #MSGY
         JSR     PUTS
         LDX     REGPTR
         LDD     5,X
         JSR     PUTWORD
         LDX     #MSGCC
         JSR     PUTS
         LDX     REGPTR
         LDAA    0,X
         JSR     PUTBYTE
         JMP     MAIN

* Illegal opcode and interrupts nobody asked for
ILLOP    LDX     #MSGILL
         BRA     TRAP
BADINT   LDX     #MSGINT
TRAP     LDS     #STACK
         LDY     #REGBASE
         JSR     PUTS
         JMP     MAIN

****************************************************************
* GETADDR - read a hexadecimal number of up to four digits into
* ADDR. Leading blanks are skipped; RETURN or a blank ends it.
* Carry set when no digit was typed or a wrong key was hit.
****************************************************************
GETADDR  CLR     ADDR
         CLR     ADDR+1
         CLR     DIGITS
GETA1    JSR     GETC
         CMPA    #CR
         BEQ     GETA8
         JSR     PUTC
         CMPA    #SPACE
         BNE     GETA2
         TST     DIGITS
         BEQ     GETA1          a blank before the number
         BRA     GETA8
GETA2    JSR     HEXNIB
         BCS     GETA9
         LDAB    #4
GETA3    ASL     ADDR+1         make room for the new digit
         ROL     ADDR
         DECB
         BNE     GETA3
         ORAA    ADDR+1
         STAA    ADDR+1
         INC     DIGITS
         BRA     GETA1
GETA8    TST     DIGITS
         BNE     GETA10
         SEC                    nothing typed
GETA9    RTS
GETA10   CLC
         RTS

****************************************************************
* HEXNIB - turn the hex digit in A into its value 0 to 15;
* carry set when A holds no hex digit
****************************************************************
HEXNIB   BSR     TOUPPER
         SUBA    #'0
         BCS     HEXBAD         below '0'
         CMPA    #9
         BLS     HEXOK
         SUBA    #7             'A' is seven after '9'+1
         CMPA    #10
         BLO     HEXBAD
         CMPA    #15
         BHI     HEXBAD
HEXOK    CLC
         RTS
HEXBAD   SEC
         RTS

* TOUPPER - lower-case letter in A to upper case
TOUPPER  CMPA    #'a
         BLO     TOUP9
         CMPA    #'z
         BHI     TOUP9
         SUBA    #$20
TOUP9    RTS

****************************************************************
* Output
****************************************************************
* PUTWORD - D in four hex digits
PUTWORD  PSHB
         BSR     PUTBYTE
         PULA
* PUTBYTE - A in two hex digits; A is lost
PUTBYTE  PSHA
         LSRA                   high half first
         LSRA
         LSRA
         LSRA
         BSR     PUTNIB
         PULA
* PUTNIB - the low half of A as one hex digit
PUTNIB   ANDA    #$0F
         ADDA    #'0
         CMPA    #'9
         BLS     PUTC
         ADDA    #7             'A' to 'F'
         BRA     PUTC

* PUTSP - one blank
PUTSP    LDAA    #SPACE
         BRA     PUTC

* CRLF - a new line
CRLF     LDAA    #CR
         BSR     PUTC
         LDAA    #LF
         BRA     PUTC

* PUTS - the string at X, ended by a zero byte; X ends on it
PUTS     LDAA    0,X
         BEQ     PUTS9
         BSR     PUTC
         INX
         BRA     PUTS
PUTS9    RTS

* PUTC - send A; waits until the transmitter is free
PUTC     BRCLR   OSCSR,Y TDRE PUTC
         STAA    OSCDR,Y
         RTS

* GETC - wait for a received character and return it in A,
* without its eighth bit
GETC     BRCLR   OSCSR,Y RDRF GETC
         LDAA    OSCDR,Y
         ANDA    #$7F
         RTS

****************************************************************
* Texts
****************************************************************
BANNER   FCB     CR,LF
         FCC     /HC11MON 1.0 - MC68HC11 monitor/
         FCB     CR,LF
         FCC     /type ? for help/
         FCB     CR,LF,0
PROMPT   FCB     CR,LF
         FCC     /> /
         FCB     0
MSGWHAT  FCC     / ?/
         FCB     0
MSGROM   FCC     / not written/
         FCB     0
MSGBACK  FCB     CR,LF
         FCC     /back in the monitor/
         FCB     0
MSGHELP  FCB     CR,LF
         FCC     /D aaaa  dump memory/
         FCB     CR,LF
         FCC     "M aaaa  modify memory (blank next, - back)"
         FCB     CR,LF
         FCC     /G aaaa  go to a program/
         FCB     CR,LF
         FCC     /?       this list/
         FCB     0
MSGPC    FCB     CR,LF
         FCC     /SWI PC=/
         FCB     0
MSGA     FCC     / A=/
         FCB     0
MSGB     FCC     / B=/
         FCB     0
MSGX     FCC     / X=/
         FCB     0
MSGY     FCC     / Y=/
         FCB     0
MSGCC    FCC     / CCR=/
         FCB     0
MSGILL   FCB     CR,LF
         FCC     /illegal opcode/
         FCB     0
MSGINT   FCB     CR,LF
         FCC     /unexpected interrupt/
         FCB     0

****************************************************************
* Interrupt vectors, $FFC0 to $FFFF
****************************************************************
         ORG     $FFC0
         FDB     BADINT         $FFC0 to $FFD5 reserved
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT
         FDB     BADINT         $FFD6 SCI
         FDB     BADINT         $FFD8 SPI
         FDB     BADINT         $FFDA pulse accumulator edge
         FDB     BADINT         $FFDC pulse accumulator overflow
         FDB     BADINT         $FFDE timer overflow
         FDB     BADINT         $FFE0 input capture 4 / output compare 5
         FDB     BADINT         $FFE2 output compare 4
         FDB     BADINT         $FFE4 output compare 3
         FDB     BADINT         $FFE6 output compare 2
         FDB     BADINT         $FFE8 output compare 1
         FDB     BADINT         $FFEA input capture 3
         FDB     BADINT         $FFEC input capture 2
         FDB     BADINT         $FFEE input capture 1
         FDB     BADINT         $FFF0 real-time interrupt
         FDB     BADINT         $FFF2 IRQ
         FDB     BADINT         $FFF4 XIRQ
         FDB     SWIHND         $FFF6 SWI
         FDB     ILLOP          $FFF8 illegal opcode
         FDB     RESET          $FFFA COP failure
         FDB     RESET          $FFFC clock monitor failure
         FDB     RESET          $FFFE reset
         END
