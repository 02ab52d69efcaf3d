; timer tick counter in the style of the asl macro assembler
        cpu     6811
        page    0

regs    equ     $1000
tmsk2   equ     $24
tflg2   equ     $25
rtii    equ     1<<6
mask    equ     ~rtii&$FF
hicount equ     $1234>>8

        org     $0040
count:  ds.b    1
words:  ds.w    2
        org     $E000
start:  lds     #$00FF
        ldx     #regs
        bset    tmsk2,x,rtii
        ldaa    #hicount
        staa    count
        if      rtii > 0
        ldab    #mask
        else
        clrb
        endif
        cli
loop:   wai
        bra     loop

isr:    ldx     #regs
        bclr    tflg2,x,#~rtii
        inc     count
        rti

table:  dc.w    start,isr
        dc.b    $0D,$0A,0
        dc.b    $E030-* dup $FF

        org     $FFF0
        dc.w    isr
        org     $FFFE
        dc.w    start
        end     start
