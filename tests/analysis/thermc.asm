****************************************************************
* THERMC - a thermostat written in C and compiled: soft registers
* in the direct page, frames through TSX/TSY, arguments on the
* stack, library calls for multiply and divide, a switch compiled
* to a jump table, an array of structures holding function
* pointers, a const table of handlers called through a pointer,
* and the startup code that copies .data and clears .bss.
****************************************************************
TMP      EQU     $00
ZREG     EQU     $02
XYREG    EQU     $04
FRAME    EQU     $06
* .data and .bss in RAM
DATA     EQU     $0010
MODE     EQU     $0010
SETPT    EQU     $0012
HYST     EQU     $0014
DATEND   EQU     $0016
BSS      EQU     $0016
TEMP     EQU     $0016
OUTPUT   EQU     $0018
EVENTS   EQU     $001A
HANDLER  EQU     $001C
BSSEND   EQU     $0030
SCSR     EQU     $102E
SCDR     EQU     $102F
ADCTL    EQU     $1030
ADR1     EQU     $1031
PORTB    EQU     $1004
COPRST   EQU     $103A

         ORG     $E000
_start   LDS     #$00FF
* copy .data from its image in ROM
         LDX     #DATAIMG
         LDY     #DATA
_cp1     CPY     #DATEND
         BEQ     _cp2
         LDAA    0,X
         STAA    0,Y
         INX
         INY
         BRA     _cp1
* clear .bss
_cp2     LDX     #BSS
_cl1     CPX     #BSSEND
         BEQ     _cl2
         CLR     0,X
         INX
         BRA     _cl1
_cl2     JSR     main
_exit    BRA     _exit

* int read_adc(int channel)
read_adc PSHX
         TSX
         LDAB    5,X
         STAB    ADCTL
_ra1     LDAA    ADCTL
         BPL     _ra1
         LDAB    ADR1
         CLRA
         PULX
         RTS

* int scale(int raw): raw * 5 / 4 - 40
scale    PSHX
         TSX
         LDD     4,X
         LDX     #5
         JSR     __mulhi3
         LDX     #4
         JSR     __divhi3
         SUBD    #40
         PULX
         RTS

* int control(int temp)
control  PSHX
         PSHX
         TSY
         LDD     6,Y
         SUBD    SETPT
         STD     0,Y
         LDX     MODE
         CPX     #3
         BHI     _ct9
         XGDX
         ASLD
         ADDD    #_ctab
         XGDX
         LDX     0,X
         JMP     0,X
_ctab    FDB     _ct0,_ct1,_ct2,_ct3
_ct0     CLRA
         CLRB
         BRA     _ct8
_ct1     LDD     0,Y
         BPL     _ct1a
         LDD     #1
         BRA     _ct8
_ct1a    CLRA
         CLRB
         BRA     _ct8
_ct2     LDD     0,Y
         ADDD    HYST
         BPL     _ct1a
         LDD     #1
         BRA     _ct8
_ct3     LDD     #1
         BRA     _ct8
_ct9     LDD     #0
_ct8     PULX
         PULX
         RTS

* void send(char c)
send     PSHX
         TSX
_sd1     LDAA    SCSR
         BPL     _sd1
         LDAB    5,X
         STAB    SCDR
         PULX
         RTS

* void puts(const char *s)
puts     PSHX
         PSHX
         TSX
         LDD     6,X
         STD     0,X
_ps1     LDY     0,X
         LDAB    0,Y
         BEQ     _ps2
         CLRA
         PSHB
         PSHA
         JSR     send
         INS
         INS
         TSX
         LDD     0,X
         ADDD    #1
         STD     0,X
         BRA     _ps1
_ps2     PULX
         PULX
         RTS

* the events: an array of { int mask; void (*fn)(void); }
on_heat  LDAA    PORTB
         ORAA    #$01
         STAA    PORTB
         LDD     #msg_heat
         PSHB
         PSHA
         JSR     puts
         INS
         INS
         RTS
on_cool  LDAA    PORTB
         ANDA    #$FE
         STAA    PORTB
         LDD     #msg_cool
         PSHB
         PSHA
         JSR     puts
         INS
         INS
         RTS
on_alarm LDAA    PORTB
         ORAA    #$80
         STAA    PORTB
         LDD     #msg_alrm
         PSHB
         PSHA
         JSR     puts
         INS
         INS
         RTS

* void dispatch(int events)
dispatch PSHX
         PSHY
         TSX
         LDY     #evtab
_dp1     LDD     0,Y
         BEQ     _dp3
         ANDA    6,X
         ANDB    7,X
         STD     TMP
         BEQ     _dp2
         PSHY
         LDX     2,Y
         JSR     0,X
         PULY
         TSX
_dp2     LDAB    #4
         ABY
         BRA     _dp1
_dp3     PULY
         PULX
         RTS

* int main(void)
main     LDX     #idle_fn
         STX     HANDLER
_mn1     LDD     #0
         PSHB
         PSHA
         JSR     read_adc
         INS
         INS
         PSHB
         PSHA
         JSR     scale
         INS
         INS
         STD     TEMP
         PSHB
         PSHA
         JSR     control
         INS
         INS
         STD     OUTPUT
         LDD     #1
         TST     OUTPUT+1
         BNE     _mn2
         LDD     #2
_mn2     LDX     TEMP
         CPX     #90
         BLT     _mn3
         ORAB    #4
_mn3     PSHB
         PSHA
         JSR     dispatch
         INS
         INS
         LDX     HANDLER
         JSR     0,X
         LDAA    #$55
         STAA    COPRST
         LDAA    #$AA
         STAA    COPRST
         BRA     _mn1

idle_fn  RTS

* the library: D = D * X, D = D / X (unsigned)
__mulhi3 STD     TMP
         STX     ZREG
         LDAA    TMP+1
         LDAB    ZREG+1
         MUL
         STD     XYREG
         LDAA    TMP
         LDAB    ZREG+1
         MUL
         ADDB    XYREG
         STAB    XYREG
         LDAA    TMP+1
         LDAB    ZREG
         MUL
         ADDB    XYREG
         STAB    XYREG
         LDD     XYREG
         RTS
__divhi3 IDIV
         XGDX
         RTS

* const data
evtab    FDB     $0001,on_heat
         FDB     $0002,on_cool
         FDB     $0004,on_alarm
         FDB     0
msg_heat FCC     'heat on'
         FCB     13,10,0
msg_cool FCC     'heat off'
         FCB     13,10,0
msg_alrm FCC     'ALARM'
         FCB     13,10,0
* .data image: MODE, SETPT, HYST
DATAIMG  FDB     1,72,2

         ORG     $FFFE
         FDB     _start
         END
