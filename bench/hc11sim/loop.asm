****************************************************************
* LOOP - a long-running program for the hc11sim benchmark: a
* checksum over a table in ROM, a copy into RAM, a 16-bit count
* and a subroutine call in each round, the COP served, forever.
* The register block at $1000, RAM at $0000, ROM at $E000.
****************************************************************
COPRST   EQU     $103A
BUFFER   EQU     $0080          64 bytes of RAM
SUM      EQU     $0040
ROUNDS   EQU     $0042

         ORG     $E000
RESET    LDS     #$01FF
         LDD     #0
         STD     ROUNDS
ROUND    LDX     #TABLE         the sum of the 64 table bytes
         LDY     #BUFFER
         CLRA
         CLRB
         STD     SUM
SUM1     LDAB    0,X
         STAB    0,Y            copied into RAM
         CLRA
         ADDD    SUM
         STD     SUM
         INX
         INY
         CPX     #TABLE+64
         BNE     SUM1
         BSR     MIX
         LDD     ROUNDS
         ADDD    #1
         STD     ROUNDS
         LDAA    #$55           the watchdog's service
         STAA    COPRST
         COMA
         STAA    COPRST
         BRA     ROUND

* MIX - shifts, a multiply and bit operations on the buffer
MIX      LDX     #BUFFER
         LDAB    #16
MIX1     LDAA    0,X
         ASLA
         EORA    1,X
         STAA    0,X
         BSET    2,X $01
         BCLR    3,X $80
         INX
         DECB
         BNE     MIX1
         LDAA    SUM
         LDAB    SUM+1
         MUL
         PSHA
         PSHB
         PULA
         PULB
         RTS

TABLE    FCC     /0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/
         FCC     /abcdefghijklmnopqrstuvwxyz!?/

         ORG     $FFFE
         FDB     RESET
         END
