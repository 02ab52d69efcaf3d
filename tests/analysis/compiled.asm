****************************************************************
* A compiler-made image: the run-time library puts an RTS stub at
* the bottom (the default handler of every unused hook), then the
* hooks table, the functions, the switch tables and the constants.
* Reset comes through the vector at $FFFE.
****************************************************************
SCSR     EQU     $102E
SCDR     EQU     $102F
_sp      EQU     $0000
_tmp     EQU     $0002
_mode    EQU     $0004
_count   EQU     $0005

         ORG     $C000
_stub    RTS
* hooks the main loop calls through: LDX _hooks+2*n / JSR 0,X
_hooks   FDB     _stub,_on_tick,_on_char,_stub

_start   LDS     #$01FF
         CLR     _mode
         CLR     _count
_main    LDX     _hooks+2
         JSR     0,X
         JSR     _getc
         TSTA
         BEQ     _main
         LDX     _hooks+4
         JSR     0,X
         BRA     _main

_on_tick INC     _count
         RTS

* switch (c) through a table of case addresses
_on_char SUBA    #'a
         BLO     _oc_def
         CMPA    #3
         BHI     _oc_def
         TAB
         ASLB
         LDX     #_sw1
         ABX
         LDX     0,X
         JMP     0,X
_sw1     FDB     _case_a,_case_b,_case_c,_case_d
_case_a  LDAA    #1
         STAA    _mode
         RTS
_case_b  LDAA    #2
         STAA    _mode
         RTS
_case_c  LDX     #_str1
         JMP     _puts
_case_d  CLR     _mode
         RTS
_oc_def  LDAA    #'?
         JMP     _putc

_getc    LDAA    SCSR
         ANDA    #$20
         BEQ     _getc9
         LDAA    SCDR
         RTS
_getc9   CLRA
         RTS

_putc    LDAB    SCSR
         BPL     _putc
         STAA    SCDR
         RTS

_puts    LDAA    0,X
         BEQ     _puts9
         PSHX
         JSR     _putc
         PULX
         INX
         BRA     _puts
_puts9   RTS

_str1    FCC     'mode: c'
         FCB     0
_ctab    FDB     $0001,$0010,$0100,$1000
         FCB     $00,$00,$00,$00

         ORG     $FFFE
         FDB     _start
         END
