****************************************************************
* ERRSTOP - a small controller whose fatal-error routine takes the
* error code from the byte after its JSR and never returns; its
* command routines are reached through a table of addresses copied
* into RAM at reset and called through Y (LDY #VECRAM / ABY /
* LDX 0,Y / JSR 0,X).
****************************************************************
SCSR     EQU     $102E
SCDR     EQU     $102F
VECRAM   EQU     $0100
STATE    EQU     $0080
         ORG     $E000
RESET    LDS     #$00FF
* copy the default vectors into RAM
         LDX     #DEFVEC
         LDY     #VECRAM
CPY1     LDD     0,X
         STD     0,Y
         INX
         INX
         INY
         INY
         CPX     #DEFEND
         BNE     CPY1
LOOP     JSR     GETC
         CMPA    #'q
         BNE     LOOP1
         JSR     FATAL
         FCB     3
LOOP1    SUBA    #'0
         CMPA    #3
         BHI     LOOP
         TAB
         ASLB
         LDY     #VECRAM
         ABY
         LDX     0,Y
         JSR     0,X
         BRA     LOOP

DEFVEC   FDB     DOZERO,DOONE,DOTWO,DOTHREE
DEFEND   EQU     *

DOZERO   CLR     STATE
         RTS
DOONE    LDAA    #1
         STAA    STATE
         RTS
DOTWO    LDAA    STATE
         BEQ     DOTWO9
         DEC     STATE
DOTWO9   RTS
DOTHREE  LDAA    STATE
         JSR     PUTC
         RTS

* FATAL: prints the code byte after the call and stops
FATAL    PULX
         LDAA    0,X
         ADDA    #'0
         JSR     PUTC
HANG     BRA     HANG

GETC     LDAA    SCSR
         ANDA    #$20
         BEQ     GETC
         LDAA    SCDR
         RTS
PUTC     LDAB    SCSR
         BPL     PUTC
         STAA    SCDR
         RTS
         ORG     $FFFE
         FDB     RESET
         END
