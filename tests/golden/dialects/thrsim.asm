* THRSim11 / AS11 style: blanks inside operands, older names
        PROCESSOR 68HC11
FAST    EQU     1
OPCHAR  EQU     $0080
REGBAS  EQU     $1000
HDR     EQU     4
        ORG     $C000
BEGIN   LDX     #BUF
        LDAB    0, X
        STAB    OPCHAR
        LDD     #$4142
        STD     OPCHAR + 2
        LDAA    OPCHAR+ 1
        CPY     #BUF+#HDR
        CMPD    2, X
        CMPX    #BUF + HDR
        LDAA    $14  * PM/AM flag
        LDAA    #'\t'
        ORAA    #@17
        ANDA    #!15
        BSET    0, X, #$01
        LDB     #$7F
        STB     1, X
        ORB     #$80
        CMPY    #BUF
        IFNDEF  SLOW
        IFEQ    FAST
        NOP
        ENDC
        IFNE    FAST
        INX
        ENDC
        ENDC
        BRCLR   4, X, #$80, BEGIN
        JMP     BEGIN
BUF     FCB     'M,'C,'P,0
        FCB     'Ready',13,10,0
        FCC     'done'
        DEFB    1,2
        DEFW    BEGIN
        DEFS    2
        DEFB    $AA
        END     BEGIN
