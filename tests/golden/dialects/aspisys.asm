;*******************************************************************
;* PWMDEMO - aspisys ASM11 style: segments with their own counters,
;*           # directives from the first column, conditionals
;*******************************************************************
#LISTOFF
#INCLUDE hc11.inc
#LISTON
                    #RAM      $0000
Ticks               rmb       2
Duty                rmb       1
Flags               rmb       1

                    #ROM      $E000
Start               lds       #$00FF
                    ldx       #REGS
                    clra
                    staa      Flags
                    ldaa      #!128               ;half duty, decimal
                    staa      Duty
#IFDEF DEBUG
                    jsr       Banner
#ENDIF
#IFNDEF DEBUG
                    ldab      #$F0^$FF            ;exclusive or: $0F
#ENDIF
MainLoop            brclr     TFLG2,x,#RTIF,*
                    bclr      TFLG2,x,#~RTIF
                    ldd       Ticks
                    addd      #1
                    std       Ticks
                    bra       MainLoop

                    #DATA     $E800
Message             fcb       'PWM demo',13,10,0
Table               dw        Start,MainLoop
                    db        4 dup $FF

#PAGE
                    #XROM     $8000
XTable              db        1,2,3
                    #SEG0     $7000
                    db        $A5
#EJECT
                    #RAM
Buffer              rmb       8                   ;continues after Flags

                    #ROM
Banner              ldx       #Message
Print               ldaa      0,x
                    beq       Done
                    inx
                    bra       Print
Done                rts

                    #VECTORS  $FFFE
                    dw        Start
                    #EEPROM   $B600
Config              db        Duty,Buffer
