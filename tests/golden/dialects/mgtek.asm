; MGTEK ASM11 style: a boot monitor that runs at $0000, so the page-0
; routines and variables come out direct once they are known (-z)
        CPU     68HC11
RAMTOP  EQU     $00FF
SCSR    EQU     $102E
SCDR    EQU     $102F

        ORG     $0000
RESET   LDS     #RAMTOP
        JSR     INIT
        LDX     #PROMPT
        JSR     PUTS
MAIN    JSR     GETC
        CMPA    #'\n'
        BEQ     MAIN
        STAA    LAST
        JSR     PUTC
        BRA     MAIN

PUTS    PROC
loop@@  LDAA    0,X
        BEQ     done@@
        JSR     PUTC
        INX
        BRA     loop@@
done@@  RTS
        ENDP

GETC    PROC
wait@@  LDAB    SCSR
        BITB    #$20
        BEQ     wait@@
        LDAA    SCDR
        RTS
        ENDP

PUTC    PROC
wait@@  LDB     SCSR
        ANDB    #$80
        BEQ     wait@@
        STAA    SCDR
        RTS
        ENDP

INIT    CLR     LAST
        LDD     #$302C
        STD     $102B
        RTS

PROMPT  DB      "MON> ",0
COUNT   DW      0
LAST    DS      1
BUF     DS      8
