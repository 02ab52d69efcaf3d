; echo.asm: a line echo over the SCI, written in orvek's extended style
; (assemble with: orvek echo.asm -x). It greets, then reads characters,
; echoes them, upper-cases letters, ends a line at CR with CR LF, and
; blinks PORTB bit 0 from the output compare 2 interrupt.

        INCLUDE "hc11regs.inc"

RAM     EQU     0x0000
ROM     EQU     0E000h
STACK   EQU     0x00FF
LINELEN EQU     (16*4)          ; parentheses group a sub-expression

        ORG     RAM
count:  RMB     1               ; characters on the current line
ticks:  RMB     2               ; output compare interrupts so far
line:   ZMB     4               ; a small work area, cleared in the image

        ORG     ROM
start:  LDS     #STACK
        LDX     #REGS
        LDA     #0x30           ; 9600 baud with an 8 MHz crystal
        STA     BAUD,X
        CLR     SCCR1,X
        LDAA    #TE_RE
        STAA    SCCR2,X
        CLRA
        STAA    <count          ; '<' forces the direct form
        LDD     #0
        STD     >ticks          ; '>' forces the extended form
        BSET    TMSK1,X,#OC2F   ; commas and a '#' before the mask
        CLI
        LDY     #greeting
        BSR     puts

loop:   BRCLR   SCSR,X #RDRF *  ; wait for a character
        LDAA    SCDR,X
        CMPA    #0x0D           ; carriage return?
        BEQ     newline
        CMPA    #'a'
        BLO     echo
        CMPA    #'z'
        BHI     echo
        ANDA    #0xFF-0x20      ; clear bit 5: upper case
echo:   BSR     putc
        INC     count
        LDAB    count
        CMPB    #LINELEN
        BLO     loop
newline:
        LDY     #crlf
        BSR     puts
        CLR     count
        BRA     loop

; puts: writes the zero-terminated string at Y
puts:   LDAA    0,Y
        BEQ     puts_end
        BSR     putc
        INY
        BRA     puts
puts_end:
        RTS

; putc: writes A once the transmitter is free
putc:   BRCLR   SCSR,X,#TDRE,putc
        STAA    SCDR,X
        RTS

; the output compare 2 interrupt: toggles PORTB bit 0 every 256 ticks
oc2_isr:
        LDX     #REGS
        BCLR    TFLG1,X #0xFF-OC2F ; writes 1 to OC2F only, which clears it
        LDD     ticks
        ADDD    #1
        STD     ticks
        TSTB
        BNE     oc2_done
        LDAA    PORTB,X
        EORA    #0x01
        STAA    PORTB,X
oc2_done:
        RTI

greeting:
        .ascii  "orvek echo\r\n"
        .asciz  "type a line:\t"
crlf:   FCB     0x0D, 0x0A, 0   ; blanks after the commas
        FILL    0xFF,3          ; three erased bytes
        .ascis  "END"           ; bit 7 marks the last character

        ORG     0xFFDC          ; output compare 2 vector
        FDB     oc2_isr
        ORG     0xFFFE          ; reset vector
        FDB     #start          ; a stray '#' is dropped
        END
