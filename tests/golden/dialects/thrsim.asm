* THRSim11 / AS11 style: blanks inside operands, older names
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
        BRCLR   4, X, #$80, BEGIN
        JMP     BEGIN
BUF     FCB     'M,'C,'P,0
        FCB     'Ready',13,10,0
        FCC     'done'
        END     BEGIN
