****************************************************************
* EXTROM - the contents of a 4 KiB extension EPROM at $D000 that a
* main ROM at $E000 calls.  It begins with a JMP back into the main
* ROM (a chained cold start), followed by its jump table of
* services.  No vectors: they live in the main ROM.
****************************************************************
MAINROM  EQU     $E000
PUTCH    EQU     $E003
SCSR     EQU     $102E
SCDR     EQU     $102F
RESULT   EQU     $0060
COUNTER  EQU     $0062

         ORG     $D000
         JMP     MAINROM
         JMP     CRC16
         JMP     MULT16
         JMP     BCD
         JMP     PRHEX
         JMP     DELAY

* CRC-16 of B bytes at X into RESULT
CRC16    LDD     #$FFFF
         STD     RESULT
CRC1     PSHB
         LDAA    0,X
         EORA    RESULT+1
         STAA    RESULT+1
         LDAB    #8
CRC2     LSR     RESULT
         ROR     RESULT+1
         BCC     CRC3
         LDAA    RESULT
         EORA    #$A0
         STAA    RESULT
         LDAA    RESULT+1
         EORA    #$01
         STAA    RESULT+1
CRC3     DECB
         BNE     CRC2
         INX
         PULB
         DECB
         BNE     CRC1
         RTS

* D times X, the low word into D
MULT16   PSHX
         PSHB
         PSHA
         TSX
         LDAA    1,X
         LDAB    3,X
         MUL
         STD     RESULT
         LDAA    0,X
         LDAB    3,X
         MUL
         ADDB    RESULT
         STAB    RESULT
         LDAA    1,X
         LDAB    2,X
         MUL
         ADDB    RESULT
         STAB    RESULT
         PULA
         PULB
         PULX
         LDD     RESULT
         RTS

* A (0-99) into packed BCD in A
BCD      TAB
         CLRA
BCD1     CMPB    #10
         BLO     BCD2
         SUBB    #10
         ADDA    #$10
         BRA     BCD1
BCD2     ABA
         RTS

PRHEX    PSHA
         LSRA
         LSRA
         LSRA
         LSRA
         JSR     NIBBLE
         PULA
NIBBLE   ANDA    #$0F
         LDX     #DIGITS
         TAB
         ABX
         LDAA    0,X
         JMP     PUTCH

* about B milliseconds at 2 MHz
DELAY    LDX     #400
DELAY1   DEX
         BNE     DELAY1
         DECB
         BNE     DELAY
         RTS

DIGITS   FCC     '0123456789ABCDEF'
COPYRT   FCC     'EXTROM V1.0 (C) 1994'
         FCB     0
TABLE    FCB     1,2,4,8,16,32,64,128
         END
