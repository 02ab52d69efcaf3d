* a delay loop: 8 cycles a round
        ORG  $E000
DELAY   LDX  #1000
ROUND   DEX
        NOP
        BNE  ROUND
        RTS
        STX  #1
