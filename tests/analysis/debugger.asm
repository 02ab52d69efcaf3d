****************************************************************
* SDBG - a serial debugger in a 4 KiB EPROM at $F000
*
* Commands by name from a table of length-prefixed names and
* addresses; control keys from a table of key codes and handlers;
* messages placed after the JSR of a routine that pops its return
* address and hands it to the string writer, the last character
* marked by bit 7.  The breakpoint handler comes through the SWI
* vector.
****************************************************************
SCSR     EQU     $102E
SCDR     EQU     $102F
BAUD     EQU     $102B
SCCR2    EQU     $102D
BUF      EQU     $0040
BUFLEN   EQU     $0060
ARG      EQU     $0061
BRKADR   EQU     $0063
BRKSAV   EQU     $0065

         ORG     $F000
START    LDS     #$00FF
         LDAA    #$30
         STAA    BAUD
         LDAA    #$0C
         STAA    SCCR2
         JSR     MSG
         FCC     'SDBG 1.'
         FCB     '4+$80
PROMPT   JSR     MSG
         FCB     $0D,$0A
         FCB     '*+$80
         CLR     BUFLEN
READ     JSR     GETCH
         CMPA    #$20
         BHS     READ2
         LDX     #KEYTAB
KEY1     LDAB    0,X
         BEQ     READ
         CBA
         BEQ     KEY2
         INX
         INX
         INX
         BRA     KEY1
KEY2     LDX     1,X
         JMP     0,X
READ2    LDAB    BUFLEN
         CMPB    #31
         BHS     READ
         LDX     #BUF
         ABX
         STAA    0,X
         INC     BUFLEN
         JSR     PUTCH
         BRA     READ

* control keys: RETURN runs the line, BS and DEL rub out, ^X cancels
KEYTAB   FCB     $0D
         FDB     KRUN
         FCB     $08
         FDB     KRUB
         FCB     $7F
         FDB     KRUB
         FCB     $18
         FDB     KCAN
         FCB     0

KRUB     TST     BUFLEN
         BEQ     KRUB9
         DEC     BUFLEN
         JSR     MSG
         FCB     $08,$20,$08+$80
KRUB9    JMP     READ

KCAN     JSR     MSG
         FCC     ' ^'
         FCB     'X+$80
         JMP     PROMPT

* the line's first word against the command table
KRUN     LDX     #CMDTAB
KRUN1    LDAB    0,X
         BEQ     KRUN8
         CMPB    BUFLEN
         BHI     KRUN5
         PSHX
         LDY     #BUF
         INX
KRUN2    LDAA    0,X
         CMPA    0,Y
         BNE     KRUN4
         INX
         INY
         DECB
         BNE     KRUN2
         PULY
         LDX     0,X
         JSR     0,X
         JMP     PROMPT
KRUN4    PULX
         LDAB    0,X
KRUN5    ABX
         INX
         INX
         INX
         BRA     KRUN1
KRUN8    JSR     MSG
         FCC     ' ?'
         FCB     '?+$80
         JMP     PROMPT

CMDTAB   FCB     4
         FCC     'PEEK'
         FDB     CPEEK
         FCB     4
         FCC     'POKE'
         FDB     CPOKE
         FCB     5
         FCC     'BREAK'
         FDB     CBREAK
         FCB     2
         FCC     'GO'
         FDB     CGO
         FCB     0

CPEEK    LDX     ARG
         LDAA    0,X
         JMP     PUTHEX
CPOKE    LDX     ARG
         LDAA    ARG+1
         STAA    0,X
         RTS
CBREAK   LDX     ARG
         STX     BRKADR
         LDAA    0,X
         STAA    BRKSAV
         LDAA    #$3F
         STAA    0,X
         RTS
CGO      LDX     ARG
         JMP     0,X

* MSG: the text after the JSR, the last character with bit 7 set
MSG      PULX
         JSR     PUTSTR
         PSHX
         RTS

* writes the text at X up to and with the character marked by bit 7;
* X is left after it
PUTSTR   LDAA    0,X
         INX
         PSHA
         ANDA    #$7F
         JSR     PUTCH
         PULA
         TSTA
         BPL     PUTSTR
         RTS

PUTHEX   PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         BSR     PUTNIB
         PULA
PUTNIB   ANDA    #$0F
         ORAA    #$30
         CMPA    #$39
         BLS     PUTCH
         ADDA    #7
PUTCH    LDAB    SCSR
         BPL     PUTCH
         STAA    SCDR
         RTS

GETCH    LDAA    SCSR
         ANDA    #$20
         BEQ     GETCH
         LDAA    SCDR
         RTS

* the breakpoint: put the byte back and show where it hit
SWIISR   LDX     BRKADR
         LDAA    BRKSAV
         STAA    0,X
         JSR     MSG
         FCB     $0D,$0A
         FCC     'BREA'
         FCB     'K+$80
         LDS     #$00FF
         JMP     PROMPT

* a checksum of the EPROM that an older version ran at start
CHKSUM   LDX     #$F000
         CLRA
         CLRB
CHK1     ADDB    0,X
         ADCA    #0
         INX
         CPX     #$FFC0
         BNE     CHK1
         STD     ARG
         RTS

         ORG     $FFF6
         FDB     SWIISR
         FDB     START,START,START
         FDB     START
         END
