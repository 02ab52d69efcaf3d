; rom8k.asm: MINIMON, an 8 KiB monitor ROM for an MC68HC11A1 board,
; $E000-$FFFF, written in orvek's extended style (orvek rom8k.asm -x).
; A line of commands over the SCI at 9600 baud: HELP, DUMP, MODIFY, GO,
; FILL, TICKS, REGS, RESET, found in a table of names and handlers.  The
; SCI receives through an interrupt into a ring buffer, the real-time
; interrupt counts ticks, SWI and the illegal opcode trap report; the rest
; of the ROM is erased ($FF) up to the vector table.

PORTA   EQU     $1000
TMSK2   EQU     $1024           ; RTII is bit 6
TFLG2   EQU     $1025
PACTL   EQU     $1026
BAUD    EQU     $102B
SCCR1   EQU     $102C
SCCR2   EQU     $102D
SCSR    EQU     $102E
SCDR    EQU     $102F
COPRST  EQU     $103A

TDRE    EQU     $80
RDRF    EQU     $20

; RAM: the internal 256 bytes
        ORG     $0040
rxhead  RMB     1               ; ring buffer: next free place
rxtail  RMB     1               ; ring buffer: next character to read
ticks   RMB     2               ; real-time interrupts since reset
argptr  RMB     2               ; where the arguments of a command begin
addr    RMB     2               ; address of DUMP, MODIFY, FILL
count   RMB     1
value   RMB     1
last    RMB     2
        ORG     $0060
line    RMB     32              ; the command line, upper case, 0 at its end
rxbuf   RMB     32              ; the receive ring buffer
RXMASK  EQU     31

        ORG     $E000
reset:  LDS     #$00FF
        LDAA    #$30            ; 9600 baud with an 8 MHz crystal
        STAA    BAUD
        CLR     SCCR1
        LDAA    #$2C            ; transmitter, receiver, receive interrupt
        STAA    SCCR2
        LDAA    #$03            ; real-time interrupt every 32.8 ms
        STAA    PACTL
        LDAA    #$40
        STAA    TMSK2
        CLR     rxhead
        CLR     rxtail
        LDD     #0
        STD     ticks
        CLI
        LDX     #banner
        JSR     puts
main:   LDX     #prompt
        JSR     puts
        JSR     getline
        JSR     lookup
        BEQ     unknown
        JSR     0,X
        BRA     main
unknown:
        LDX     #msgcmd
        JSR     puts
        BRA     main

; getline: a line into `line`, echoed, letters in upper case; BS deletes.
getline:
        LDY     #line
gl_next:
        JSR     getc
        CMPA    #$0D
        BEQ     gl_end
        CMPA    #$08
        BEQ     gl_back
        CMPA    #'a'
        BLO     gl_keep
        CMPA    #'z'
        BHI     gl_keep
        SUBA    #$20
gl_keep:
        CPY     #line+31
        BHS     gl_next
        STAA    0,Y
        INY
        JSR     putc
        BRA     gl_next
gl_back:
        CPY     #line
        BEQ     gl_next
        DEY
        LDX     #rubout
        JSR     puts
        BRA     gl_next
gl_end: CLR     0,Y
        LDX     #crlf
        JMP     puts

; lookup: the first word of `line` in the command table; X = its handler,
; argptr = the rest of the line; Z set when no name matches.
lookup: LDX     #commands
lk_name:
        TST     0,X
        BEQ     lk_none
        LDY     #line
lk_char:
        LDAA    0,X
        BEQ     lk_end
        CMPA    0,Y
        BNE     lk_skip
        INX
        INY
        BRA     lk_char
lk_end: LDAB    0,Y
        BEQ     lk_found
        CMPB    #' '
        BEQ     lk_found
lk_skip:
        LDAA    0,X
        INX
        TSTA
        BNE     lk_skip
        INX
        INX
        BRA     lk_name
lk_found:
        STY     argptr
        LDX     1,X
        RTS
lk_none:
        LDX     #0
        RTS

; gethex: a hex number of up to four digits from argptr into D; C set when
; there is none.
gethex: LDX     argptr
gh_blank:
        LDAA    0,X
        CMPA    #' '
        BNE     gh_first
        INX
        BRA     gh_blank
gh_first:
        JSR     hexval
        BCS     gh_none
        CLR     last
        CLR     last+1
gh_digit:
        LDAB    #4
gh_shift:
        ASL     last+1
        ROL     last
        DECB
        BNE     gh_shift
        ORAA    last+1
        STAA    last+1
        INX
        LDAA    0,X
        JSR     hexval
        BCC     gh_digit
        STX     argptr
        LDD     last
        CLC
        RTS
gh_none:
        SEC
        RTS

; hexval: the value of the hex digit in A; C set when it is none.
hexval: CMPA    #'0'
        BLO     hv_no
        CMPA    #'9'
        BLS     hv_digit
        CMPA    #'A'
        BLO     hv_no
        CMPA    #'F'
        BHI     hv_no
        SUBA    #7
hv_digit:
        SUBA    #'0'
        CLC
        RTS
hv_no:  SEC
        RTS

; The commands.
cmd_help:
        LDX     #helptext
        JMP     puts

cmd_dump:
        JSR     gethex
        BCS     badarg
        STD     addr
        LDAA    #4
        STAA    count
dm_line:
        LDD     addr
        JSR     puthex4
        LDAA    #':'
        JSR     putc
        LDX     addr
        LDAB    #16
dm_byte:
        LDAA    #' '
        JSR     putc
        LDAA    0,X
        JSR     puthex2
        INX
        DECB
        BNE     dm_byte
        STX     addr
        LDX     #crlf
        JSR     puts
        DEC     count
        BNE     dm_line
        RTS

badarg: LDX     #msgarg
        JMP     puts

cmd_modify:
        JSR     gethex
        BCS     badarg
        STD     addr
        LDX     addr
        LDAA    0,X
        JSR     puthex2
        LDAA    #'-'
        JSR     putc
        JSR     gethex
        BCS     md_done
        LDX     addr
        STAB    0,X
        CMPB    0,X
        BEQ     md_done
        LDX     #msgrom
        JSR     puts
md_done:
        LDX     #crlf
        JMP     puts

cmd_go: JSR     gethex
        BCS     badarg
        XGDX
        JSR     0,X
        LDX     #msgback
        JMP     puts

cmd_fill:
        JSR     gethex
        BCS     badarg
        STD     addr
        JSR     gethex
        BCS     badarg
        STD     last
        JSR     gethex
        BCS     badarg
        LDX     addr
fl_byte:
        STAB    0,X
        CPX     last
        BEQ     fl_done
        INX
        BRA     fl_byte
fl_done:
        RTS

cmd_ticks:
        LDX     #msgticks
        JSR     puts
        LDD     ticks
        JSR     puthex4
        LDX     #crlf
        JMP     puts

cmd_regs:
        LDX     #msgregs
        JSR     puts
        TSX
        XGDX
        JSR     puthex4
        LDX     #crlf
        JMP     puts

; Output.
puthex4:
        PSHB
        JSR     puthex2
        PULA
puthex2:
        PSHA
        LSRA
        LSRA
        LSRA
        LSRA
        BSR     putdigit
        PULA
        ANDA    #$0F
putdigit:
        PSHX
        LDX     #hexdigits
        PSHB
        TAB
        ABX
        PULB
        LDAA    0,X
        PULX
        ; falls into putc
putc:   PSHB
pc_wait:
        LDAB    SCSR
        BITB    #TDRE
        BEQ     pc_wait
        STAA    SCDR
        PULB
        RTS

puts:   LDAA    0,X
        BEQ     ps_end
        BSR     putc
        INX
        BRA     puts
ps_end: RTS

; Input from the ring buffer that the SCI interrupt fills.
getc:   LDAB    rxtail
gc_wait:
        CMPB    rxhead
        BEQ     gc_wait
        LDX     #rxbuf
        ABX
        LDAA    0,X
        INCB
        ANDB    #RXMASK
        STAB    rxtail
        RTS

; Interrupts.
sci_isr:
        LDAA    SCSR
        LDAA    SCDR
        LDX     #rxbuf
        LDAB    rxhead
        ABX
        STAA    0,X
        INCB
        ANDB    #RXMASK
        STAB    rxhead
        RTI

rti_isr:
        LDAA    #$40
        STAA    TFLG2
        LDX     ticks
        INX
        STX     ticks
        LDAA    #$55            ; the watchdog wants $55, $AA
        STAA    COPRST
        COMA
        STAA    COPRST
        RTI

swi_isr:
        LDX     #msgswi
        JSR     puts
        TSX
        LDD     7,X             ; the return address on the stack
        JSR     puthex4
        LDX     #crlf
        JSR     puts
        RTI

illop_isr:
        LDS     #$00FF
        LDX     #msgillop
        JSR     puts
        JMP     main

spare_isr:
        RTI

; The command table: a name, its end, its handler.
commands:
        FCB     'HELP',0
        FDB     cmd_help
        FCB     'DUMP',0
        FDB     cmd_dump
        FCB     'MODIFY',0
        FDB     cmd_modify
        FCB     'GO',0
        FDB     cmd_go
        FCB     'FILL',0
        FDB     cmd_fill
        FCB     'TICKS',0
        FDB     cmd_ticks
        FCB     'REGS',0
        FDB     cmd_regs
        FCB     'RESET',0
        FDB     reset
        FCB     0

; Messages.
banner: FCB     $0D,$0A,'MINIMON 2.3 for MC68HC11A1 boards - (C) 1995 Northfield Instruments Co',$0D,$0A,0
prompt: FCB     'MON> ',0
crlf:   FCB     $0D,$0A,0
rubout: FCB     $08,' ',$08,0
msgcmd: FCB     '?? unknown command - type HELP',$0D,$0A,0
msgarg: FCB     '?? a hex address is missing',$0D,$0A,0
msgrom: FCB     ' not written (ROM?)',0
msgback:
        FCB     $0D,$0A,'back in MINIMON',$0D,$0A,0
msgticks:
        FCB     'ticks: ',0
msgregs:
        FCB     'SP=',0
msgswi: FCB     $0D,$0A,"*** SWI, return to ",0
msgillop:
        FCB     $0D,$0A,"*** illegal opcode, monitor restarted",$0D,$0A,0
helptext:
        FCB     'HELP               this list',$0D,$0A
        FCB     'DUMP aaaa          64 bytes from aaaa',$0D,$0A
        FCB     'MODIFY aaaa [dd]   show a byte, write dd',$0D,$0A
        FCB     'GO aaaa            call a program at aaaa',$0D,$0A
        FCB     'FILL aaaa bbbb dd  fill aaaa to bbbb with dd',$0D,$0A
        FCB     'TICKS              real-time interrupts since reset',$0D,$0A
        FCB     'REGS               the stack pointer',$0D,$0A
        FCB     'RESET              start again',$0D,$0A,0
hexdigits:
        FCB     '0123456789ABCDEF'
version:
        FDB     $0203           ; 2.3
        FCB     $5A             ; checksum byte of the ROM build

; The rest is erased up to the vectors.
        FILL    $FF,$FFD6-*

        ORG     $FFD6
        FDB     sci_isr         ; SCI
        FDB     spare_isr       ; SPI
        FDB     spare_isr       ; pulse accumulator edge
        FDB     spare_isr       ; pulse accumulator overflow
        FDB     spare_isr       ; timer overflow
        FDB     spare_isr       ; output compare 5
        FDB     spare_isr       ; output compare 4
        FDB     spare_isr       ; output compare 3
        FDB     spare_isr       ; output compare 2
        FDB     spare_isr       ; output compare 1
        FDB     spare_isr       ; input capture 3
        FDB     spare_isr       ; input capture 2
        FDB     spare_isr       ; input capture 1
        FDB     rti_isr         ; real-time interrupt
        FDB     spare_isr       ; IRQ
        FDB     spare_isr       ; XIRQ
        FDB     swi_isr         ; SWI
        FDB     illop_isr       ; illegal opcode
        FDB     reset           ; COP failure
        FDB     reset           ; clock monitor
        FDB     reset           ; reset
        END
