* Every kind of listing line

   	  
LONLY
COLON: NOP
LOOP:NOP
:NOP
ABCDEFGHIJKLMNOPQRSTUVWXYZ012345: NOP 32 characters and a colon
ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:X NOP cut to 32, colon skipped
_under-score+ok NOP
 ORG $1000 origin
ONE NOP
TWO LDAA #1
THREE LDX #$1234
FOUR LDY #$1234
FIVE BRSET 0,Y $FF *
 LDA A #2 register written apart
 PSH X
 CLRA the rest is comment
 NAM program name here
 OPT whatever
VAL EQU $1234 value in the code column
CNT SET 1
CNT SET CNT+1
 RMB 10 gap
 FCB 1,2,3,4,5,6,7,8,9,10
 FDB 1,2,3
 FCC //
 FCC 'it''s'
STR FCC /Hello, world/ with a comment
 FCB ' ,'A
 LDAA #' 
 LDAA #'
 BSET $10  $01    comment
 LDAA VERYLONGOPERANDNAME+1 shifts the comment
VERYLONGOPERANDNAME EQU 5
 NOP xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
 ORG $FFFE
 FDB $E000
 END start
 NOP after END
LAST NOP no line end