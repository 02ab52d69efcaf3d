; orvek -x
; pumpc: a dosing pump controller, compiled from C (the compiler's own
; assembler dialect: lower case, .word/.byte, ';' comments, labels with
; colons).  Soft registers in the direct page, frames through TSX and
; TSY, library calls for multiply, divide, copy and the switch helper
; that reads its case table after the call.  A table of command
; structures holds function pointers; the state machine keeps the
; address of its state routine in RAM and calls it through X.
	.area	CODE (ABS)

REGBASE		= 0x1000
PORTA		= 0x1000
PORTB		= 0x1004
PORTC		= 0x1003
DDRC		= 0x1007
TCNT		= 0x100e
TOC2		= 0x1018
TMSK1		= 0x1022
TFLG1		= 0x1023
TMSK2		= 0x1024
TFLG2		= 0x1025
BAUD		= 0x102b
SCCR2		= 0x102d
SCSR		= 0x102e
SCDR		= 0x102f
ADCTL		= 0x1030
ADR1		= 0x1031
OPTION		= 0x1039
COPRST		= 0x103a

; soft registers of the compiler
	.org	0x0000
_.tmp:	.ds	2
_.z:	.ds	2
_.xy:	.ds	2
_.d1:	.ds	2
_.d2:	.ds	2
_.frame: .ds	2

; data of the program (.bss)
	.org	0x0040
_state:		.ds	2
_ticks:		.ds	2
_rate:		.ds	2
_volume:	.ds	2
_dosed:		.ds	2
_steps:		.ds	2
_phase:		.ds	1
_rxhead:	.ds	1
_rxtail:	.ds	1
_alarm:		.ds	1
_keylast:	.ds	1
_line:		.ds	24
_linelen:	.ds	1
_rxbuf:		.ds	32
_argv:		.ds	2
_flow_last:	.ds	2
_flow_period:	.ds	2
_flow_pulses:	.ds	2
_pid_int:	.ds	2
_pid_last:	.ds	2
_pid_out:	.ds	2
_pid_kp:	.ds	2
_pid_ki:	.ds	2
_pid_kd:	.ds	2
_log_head:	.ds	1
_log:		.ds	32
_menu_page:	.ds	1

	.org	0xc000
; the start-up code: stack, then zero the .bss, then main
__start:
	lds	#0x01ff
	ldaa	#0x93
	staa	OPTION
	ldx	#0x0040
1$:	clr	0,x
	inx
	cpx	#0x0100
	bne	1$
	jsr	_main
	; main does not come back; if it does, wait for the watchdog
__exit:
	sei
2$:	bra	2$

; unsigned 16 by 16 multiply: D = D * X
___mulhi3:
	stx	*_.tmp
	pshb
	psha
	ldaa	*_.tmp+1
	mul
	std	*_.z
	pula
	pshb
	ldab	*_.tmp+1
	mul
	tba
	clrb
	addd	*_.z
	std	*_.z
	pulb
	pshb
	ldaa	*_.tmp
	mul
	tba
	clrb
	addd	*_.z
	pulb
	rts

; unsigned divide: D = D / X, X = remainder
___udivhi3:
	idiv
	xgdx
	rts

; unsigned modulo: D = D % X
___umodhi3:
	idiv
	rts

; memcpy(dst in D, src on the stack, count on the stack)
_memcpy:
	tsy
	pshb
	psha
	xgdx
	ldd	4,y
	beq	2$
	pshx
	ldx	2,y
	pshx
	puly
	pulx
1$:	ldaa	0,y
	staa	0,x
	inx
	iny
	tsx
	ldx	0,x
	tsy
	ldd	4,y
	subd	#1
	std	4,y
	bne	1$
2$:	pula
	pulb
	rts

; strlen(s in D)
_strlen:
	xgdx
	clra
	clrb
1$:	tst	0,x
	beq	2$
	inx
	addd	#1
	bra	1$
2$:	rts

; strcmp(a in D, b on the stack)
_strcmp:
	tsy
	xgdx
	ldy	2,y
1$:	ldaa	0,x
	cmpa	0,y
	bne	2$
	tsta
	beq	3$
	inx
	iny
	bra	1$
2$:	ldd	#1
	rts
3$:	clra
	clrb
	rts

; the switch helper: the value in D, after the JSR a count, then
; records of (value, address), then the default address; it jumps to
; the address of the matching record and never comes back to the call
___switch:
	std	*_.tmp
	pulx
	ldab	0,x
	inx
1$:	tstb
	beq	3$
	ldy	0,x
	cpy	*_.tmp
	beq	2$
	inx
	inx
	inx
	inx
	decb
	bra	1$
2$:	ldx	2,x
	jmp	0,x
3$:	ldx	0,x
	jmp	0,x

; ---- serial ----
_sci_init:
	ldaa	#0x30
	staa	BAUD
	ldaa	#0x2c
	staa	SCCR2
	clr	_rxhead
	clr	_rxtail
	rts

_putc:
	pshb
1$:	ldaa	SCSR
	bita	#0x80
	beq	1$
	pulb
	stab	SCDR
	rts

_puts:
	xgdx
1$:	ldab	0,x
	beq	2$
	pshx
	bsr	_putc
	pulx
	inx
	bra	1$
2$:	rts

_getc:
	ldab	*_rxtail
	cmpb	*_rxhead
	beq	_getc
	ldx	#_rxbuf
	abx
	ldaa	0,x
	incb
	andb	#0x1f
	stab	*_rxtail
	tab
	clra
	rts

; the receive interrupt fills the ring buffer
_sci_isr:
	ldaa	SCSR
	bita	#0x20
	beq	1$
	ldab	*_rxhead
	ldx	#_rxbuf
	abx
	ldaa	SCDR
	staa	0,x
	incb
	andb	#0x1f
	stab	*_rxhead
1$:	rti

; prints D as an unsigned decimal number
_putu:
	pshx
	pshx
	pshx
	tsy
	clr	5,y
	ldx	#10
1$:	idiv
	xgdx
	pshx
	tsy
	ldab	6,y
	incb
	stab	6,y
	pulx
	pshb
	xgdx
	addb	#'0'
	tsy
	pshx
	ldx	#0
	pulx
	pulb
	pshb
	ldx	#10
	cpd	#0
	bne	1$
	tsy
	ldab	5,y
2$:	pula
	pshb
	tab
	jsr	_putc
	pulb
	decb
	bne	2$
	pulx
	pulx
	pulx
	rts

; prints a format with %u and %s taken from the words after it on the
; stack, as printf would
_printf:
	tsy
	ldx	2,y
	iny
	iny
	iny
	iny
	sty	*_.xy
1$:	ldab	0,x
	beq	4$
	cmpb	#'%'
	beq	2$
	pshx
	jsr	_putc
	pulx
	inx
	bra	1$
2$:	inx
	ldab	0,x
	inx
	pshx
	ldy	*_.xy
	ldd	0,y
	iny
	iny
	sty	*_.xy
	pulx
	pshx
	cmpb	#'s'
	beq	3$
	jsr	_putu
	pulx
	bra	1$
3$:	jsr	_puts
	pulx
	bra	1$
4$:	rts

; ---- the pump ----
; one step of the stepper: the next of four phases on port B
_step:
	ldab	*_phase
	incb
	andb	#3
	stab	*_phase
	ldx	#_phases
	abx
	ldaa	0,x
	staa	PORTB
	ldx	*_steps
	inx
	stx	*_steps
	rts

_phases:
	.byte	0x09,0x0c,0x06,0x03

; the output compare 2 interrupt: steps the pump at the rate
_oc2_isr:
	ldaa	#0x40
	staa	TFLG1
	ldd	TOC2
	addd	*_rate
	std	TOC2
	ldx	*_ticks
	inx
	stx	*_ticks
	ldx	*_state
	cpx	#_st_run
	bne	1$
	jsr	_step
1$:	rti

; the real-time interrupt serves the watchdog
_rti_isr:
	ldaa	#0x40
	staa	TFLG2
	ldaa	#0x55
	staa	COPRST
	ldaa	#0xaa
	staa	COPRST
	rti

; rate_for(volume per hour in D): the output compare period
_rate_for:
	pshb
	psha
	tsx
	ldd	0,x
	bne	1$
	ldd	#0xffff
	bra	2$
1$:	ldd	#60000
	ldx	0,x
	idiv
	xgdx
	ldx	#STEPS_PER_ML
	jsr	___udivhi3
2$:	pulx
	rts
STEPS_PER_ML	= 48

; read_level(): the A/D value of channel 1, averaged over four
_read_level:
	pshx
	pshx
	tsy
	clr	0,y
	clr	1,y
	clr	2,y
1$:	ldaa	#0x01
	staa	ADCTL
2$:	ldaa	ADCTL
	bpl	2$
	ldab	ADR1
	clra
	addd	0,y
	std	0,y
	inc	2,y
	ldaa	2,y
	cmpa	#4
	blo	1$
	ldd	0,y
	lsrd
	lsrd
	pulx
	pulx
	rts

; ---- the states ----
_st_idle:
	ldab	*_keylast
	cmpb	#'S'
	bne	1$
	ldx	#_st_prime
	stx	*_state
	clr	_keylast
1$:	rts

_st_prime:
	ldx	*_steps
	cpx	#200
	blo	1$
	clr	_steps
	clr	_steps+1
	ldx	#_st_run
	stx	*_state
1$:	rts

_st_run:
	jsr	_read_level
	cpd	#20
	bhs	1$
	ldab	#1
	stab	*_alarm
	ldx	#_st_alarm
	stx	*_state
	rts
1$:	ldd	*_steps
	ldx	#STEPS_PER_ML
	jsr	___udivhi3
	std	*_dosed
	cpd	*_volume
	blo	2$
	ldx	#_st_done
	stx	*_state
2$:	rts

_st_alarm:
	ldaa	PORTA
	oraa	#0x40
	staa	PORTA
	ldab	*_keylast
	cmpb	#'C'
	bne	1$
	clr	_alarm
	ldaa	PORTA
	anda	#0xbf
	staa	PORTA
	ldx	#_st_idle
	stx	*_state
1$:	rts

_st_done:
	ldd	*_dosed
	pshb
	psha
	ldd	#_msg_done
	pshb
	psha
	jsr	_printf
	ins
	ins
	ins
	ins
	ldx	#_st_idle
	stx	*_state
	rts

; ---- the commands on the serial line ----
; cmd_rate(arg): sets the volume per hour
_cmd_rate:
	std	*_.d1
	jsr	_rate_for
	std	*_rate
	ldd	*_.d1
	pshb
	psha
	ldd	#_msg_rate
	pshb
	psha
	jsr	_printf
	ins
	ins
	ins
	ins
	rts

_cmd_vol:
	std	*_volume
	rts

_cmd_start:
	ldab	#'S'
	stab	*_keylast
	rts

_cmd_stop:
	ldx	#_st_idle
	stx	*_state
	clr	PORTB
	rts

_cmd_stat:
	ldd	*_state
	ldx	#_state_names
	cpd	#_st_idle
	beq	1$
	inx
	inx
	cpd	#_st_prime
	beq	1$
	inx
	inx
	cpd	#_st_run
	beq	1$
	inx
	inx
	cpd	#_st_alarm
	beq	1$
	inx
	inx
1$:	ldd	0,x
	pshb
	psha
	ldd	*_dosed
	pshb
	psha
	ldd	*_volume
	pshb
	psha
	ldd	#_msg_stat
	pshb
	psha
	jsr	_printf
	tsx
	xgdx
	addd	#8
	xgdx
	txs
	rts

_cmd_help:
	ldx	#_commands
1$:	ldd	0,x
	beq	2$
	pshx
	jsr	_puts
	ldab	#13
	jsr	_putc
	ldab	#10
	jsr	_putc
	pulx
	xgdx
	addd	#5
	xgdx
	bra	1$
2$:	rts

; parse_number(s in D): the decimal value of the digits
_parse_number:
	xgdx
	clra
	clrb
	std	*_.d2
1$:	ldab	0,x
	subb	#'0'
	blo	2$
	cmpb	#9
	bhi	2$
	pshx
	pshb
	ldd	*_.d2
	ldx	#10
	jsr	___mulhi3
	std	*_.d2
	pulb
	clra
	addd	*_.d2
	std	*_.d2
	pulx
	inx
	bra	1$
2$:	ldd	*_.d2
	rts

; execute(line): the command by its name, a blank, its argument
_execute:
	ldx	#_line
1$:	ldaa	0,x
	beq	3$
	cmpa	#' '
	beq	2$
	inx
	bra	1$
2$:	clr	0,x
	inx
3$:	stx	*_argv
	ldy	#_commands
4$:	ldd	0,y
	beq	7$
	pshy
	ldx	#_line
	pshx
	jsr	_strcmp
	pulx
	puly
	cpd	#0
	beq	5$
	ldab	#5
	aby
	bra	4$
5$:	ldd	*_argv
	pshy
	jsr	_parse_number
	puly
	ldx	2,y
	jsr	0,x
	rts
7$:	ldd	#_msg_what
	jmp	_puts

; read_line(): a line from the serial line into _line
_read_line:
	clr	_linelen
1$:	jsr	_getc
	cmpb	#13
	beq	2$
	cmpb	#8
	beq	3$
	ldaa	*_linelen
	cmpa	#23
	bhs	1$
	ldx	#_line
	tab
	abx
	tba
	stab	0,x
	inc	_linelen
	jsr	_putc
	bra	1$
3$:	tst	_linelen
	beq	1$
	dec	_linelen
	bra	1$
2$:	ldab	*_linelen
	ldx	#_line
	abx
	clr	0,x
	rts

; key_scan(): the key of the keypad on port C, as a switch
_key_scan:
	ldaa	PORTC
	anda	#0x0f
	tab
	clra
	jsr	___switch
	.byte	4
	.word	1,_key_start
	.word	2,_key_clear
	.word	4,_key_more
	.word	8,_key_less
	.word	_key_none
_key_start:
	ldab	#'S'
	bra	_key_set
_key_clear:
	ldab	#'C'
	bra	_key_set
_key_more:
	ldd	*_volume
	addd	#10
	std	*_volume
	rts
_key_less:
	ldd	*_volume
	subd	#10
	bcs	_key_none
	std	*_volume
	rts
_key_set:
	stab	*_keylast
_key_none:
	rts

; ---- flow sensor, PID, the log and the stored parameters ----
; the input capture 1 interrupt: the period of the flow sensor
_ic1_isr:
	ldaa	#0x04
	staa	0x1023
	ldd	0x1010
	tsx
	pshb
	psha
	subd	*_flow_last
	std	*_flow_period
	pula
	pulb
	std	*_flow_last
	ldx	*_flow_pulses
	inx
	stx	*_flow_pulses
	rti

; flow_rate(): pulses per second from the period, 0 when it stopped
_flow_rate:
	ldd	*_flow_period
	beq	1$
	cpd	#0xf000
	bhs	2$
	xgdx
	ldd	#62500
	idiv
	xgdx
	rts
1$:
2$:	clra
	clrb
	rts

; pid_step(setpoint in D): one step of the controller, the output in
; _pid_out; the integral is kept within its limits
_pid_step:
	pshx
	pshx
	pshx
	tsy
	std	0,y
	jsr	_flow_rate
	std	2,y
	ldd	0,y
	subd	2,y
	std	4,y
	addd	*_pid_int
	bvs	1$
	cpd	#2000
	bgt	1$
	cpd	#-2000
	blt	1$
	std	*_pid_int
1$:	ldd	4,y
	ldx	*_pid_kp
	jsr	___mulhi3
	std	*_.d1
	ldd	*_pid_int
	ldx	*_pid_ki
	jsr	___mulhi3
	addd	*_.d1
	std	*_.d1
	ldd	4,y
	subd	*_pid_last
	ldx	*_pid_kd
	jsr	___mulhi3
	addd	*_.d1
	tsta
	bpl	2$
	clra
	clrb
2$:	cpd	#0x03ff
	bls	3$
	ldd	#0x03ff
3$:	std	*_pid_out
	ldd	4,y
	std	*_pid_last
	pulx
	pulx
	pulx
	rts

; crc16(buffer in D, length on the stack): the CCITT CRC, by the table
_crc16:
	tsy
	xgdx
	ldd	#0xffff
	std	*_.d2
	ldy	2,y
	beq	2$
1$:	ldab	0,x
	eorb	*_.d2
	clra
	lsld
	pshx
	ldx	#_crc_table
	abx
	ldd	0,x
	pulx
	eora	*_.d2+1
	std	*_.d2
	inx
	dey
	bne	1$
2$:	ldd	*_.d2
	rts

; the parameters in the EEPROM: read them, or the defaults when their
; CRC is wrong
_params_load:
	ldd	#10
	pshb
	psha
	ldd	#0xb600
	jsr	_crc16
	ins
	ins
	cpd	0xb60a
	bne	1$
	ldx	0xb600
	stx	*_pid_kp
	ldx	0xb602
	stx	*_pid_ki
	ldx	0xb604
	stx	*_pid_kd
	ldx	0xb606
	stx	*_volume
	clra
	clrb
	rts
1$:	ldd	#8
	std	*_pid_kp
	ldd	#2
	std	*_pid_ki
	ldd	#1
	std	*_pid_kd
	ldd	#1
	rts

; ee_write(address in D, value on the stack): one byte, erased first
_ee_write:
	tsy
	xgdx
	ldab	#0x16
	stab	0x103b
	stab	0,x
	ldab	#0x17
	stab	0x103b
	jsr	_delay_10ms
	clr	0x103b
	ldab	#0x02
	stab	0x103b
	ldab	3,y
	stab	0,x
	ldab	#0x03
	stab	0x103b
	jsr	_delay_10ms
	clr	0x103b
	rts

_delay_10ms:
	pshx
	ldx	#3333
1$:	dex
	bne	1$
	pulx
	rts

; params_save(): the parameters and their CRC into the EEPROM
_params_save:
	ldx	#_pid_kp
	ldy	#0xb600
1$:	ldab	0,x
	clra
	pshx
	pshy
	pshb
	psha
	xgdy
	jsr	_ee_write
	ins
	ins
	puly
	pulx
	inx
	iny
	cpy	#0xb606
	bne	1$
	ldd	#10
	pshb
	psha
	ldd	#0xb600
	jsr	_crc16
	ins
	ins
	std	*_.d1
	ldab	*_.d1
	pshb
	pshb
	ldd	#0xb60a
	jsr	_ee_write
	ins
	ins
	ldab	*_.d1+1
	pshb
	pshb
	ldd	#0xb60b
	jsr	_ee_write
	ins
	ins
	rts

; log_add(value in D): into the ring of 16 words
_log_add:
	ldx	#_log
	pshb
	ldab	*_log_head
	aslb
	abx
	pulb
	std	0,x
	ldab	*_log_head
	incb
	andb	#15
	stab	*_log_head
	rts

; the events: a handler for each, called by its number through the
; array of function pointers
_event:
	cmpb	#4
	bhs	1$
	aslb
	ldx	#_event_handlers
	abx
	ldx	0,x
	jsr	0,x
1$:	rts

_ev_none:
	rts

_ev_dose:
	ldd	*_dosed
	jsr	_log_add
	rts

_ev_alarm:
	ldd	#0xffff
	jsr	_log_add
	ldaa	PORTA
	oraa	#0x20
	staa	PORTA
	rts

_ev_save:
	jsr	_params_save
	ldd	#_msg_saved
	jmp	_puts

_event_handlers:
	.word	_ev_none,_ev_dose,_ev_alarm,_ev_save

; the CRC table of the polynomial 0x1021, its first 32 entries and the
; rest by the nibbles: (x) the low part
_crc_table:
	.word	0x0000,0x1021,0x2042,0x3063,0x4084,0x50a5,0x60c6,0x70e7
	.word	0x8108,0x9129,0xa14a,0xb16b,0xc18c,0xd1ad,0xe1ce,0xf1ef
	.word	0x1231,0x0210,0x3273,0x2252,0x52b5,0x4294,0x72f7,0x62d6
	.word	0x9339,0x8318,0xb37b,0xa35a,0xd3bd,0xc39c,0xf3ff,0xe3de

; cmd_log(): the ring, oldest first
_cmd_log:
	ldab	*_log_head
	stab	*_.tmp
1$:	ldx	#_log
	ldab	*_.tmp
	aslb
	abx
	ldd	0,x
	jsr	_putu
	ldab	#' '
	jsr	_putc
	ldab	*_.tmp
	incb
	andb	#15
	stab	*_.tmp
	cmpb	*_log_head
	bne	1$
	ldab	#13
	jsr	_putc
	ldab	#10
	jmp	_putc

; cmd_kp(arg), cmd_ki, cmd_kd: the gains; cmd_save stores them
_cmd_kp:
	std	*_pid_kp
	rts
_cmd_ki:
	std	*_pid_ki
	rts
_cmd_kd:
	std	*_pid_kd
	rts
_cmd_save:
	ldab	#3
	jmp	_event

; cmd_pid(): the flow, the setpoint and the output
_cmd_pid:
	ldd	*_pid_out
	pshb
	psha
	jsr	_flow_rate
	pshb
	psha
	ldd	*_rate
	pshb
	psha
	ldd	#_msg_pid
	pshb
	psha
	jsr	_printf
	tsx
	xgdx
	addd	#8
	xgdx
	txs
	rts

; ---- the display and its menu ----
LCD_CMD		= 0x6000
LCD_DATA	= 0x6001

_lcd_wait:
	ldab	LCD_CMD
	bmi	_lcd_wait
	rts

_lcd_cmd:
	pshb
	bsr	_lcd_wait
	pulb
	stab	LCD_CMD
	rts

_lcd_data:
	pshb
	bsr	_lcd_wait
	pulb
	stab	LCD_DATA
	rts

_lcd_init:
	ldab	#0x38
	bsr	_lcd_cmd
	ldab	#0x0c
	bsr	_lcd_cmd
	ldab	#0x01
	bsr	_lcd_cmd
	jsr	_delay_10ms
	ldab	#0x06
	bra	_lcd_cmd

; lcd_puts(s in D) on the line in _.d2 (0 or 1)
_lcd_puts:
	pshb
	psha
	ldab	*_.d2+1
	beq	1$
	ldab	#0xc0
	bra	2$
1$:	ldab	#0x80
2$:	bsr	_lcd_cmd
	pulx
3$:	ldab	0,x
	beq	4$
	pshx
	bsr	_lcd_data
	pulx
	inx
	bra	3$
4$:	rts

; the menu: the records of a title, the routine that shows the page
; and the routine that takes a key on it
_menu_show:
	ldab	*_menu_page
	ldaa	#6
	mul
	addd	#_menu
	xgdx
	pshx
	ldd	0,x
	clr	_.d2
	clr	_.d2+1
	jsr	_lcd_puts
	pulx
	ldx	2,x
	jmp	0,x

_menu_key:
	ldab	*_keylast
	beq	2$
	cmpb	#'N'
	bne	1$
	ldab	*_menu_page
	incb
	cmpb	#MENU_PAGES
	blo	3$
	clrb
3$:	stab	*_menu_page
	jmp	_menu_show
1$:	pshb
	ldab	*_menu_page
	ldaa	#6
	mul
	addd	#_menu
	xgdx
	pulb
	ldx	4,x
	jmp	0,x
2$:	rts

_pg_rate_show:
	ldd	#1
	std	*_.d2
	ldd	*_rate
	jmp	_lcd_number
_pg_rate_key:
	cmpb	#'+'
	bne	1$
	ldd	*_volume
	addd	#1
	std	*_volume
1$:	rts

_pg_vol_show:
	ldd	#1
	std	*_.d2
	ldd	*_dosed
	jmp	_lcd_number
_pg_vol_key:
	cmpb	#'C'
	bne	1$
	clr	_dosed
	clr	_dosed+1
	clr	_steps
	clr	_steps+1
1$:	rts

_pg_pid_show:
	ldd	#1
	std	*_.d2
	ldd	*_pid_out
	jmp	_lcd_number
_pg_pid_key:
	cmpb	#'S'
	bne	1$
	ldab	#3
	jmp	_event
1$:	rts

; lcd_number(D) on the second line, five digits
_lcd_number:
	pshb
	psha
	ldab	#0xc0
	jsr	_lcd_cmd
	pula
	pulb
	ldy	#_powers
1$:	ldx	0,y
	beq	3$
	stx	*_.tmp
	clr	_.z
2$:	cpd	*_.tmp
	blo	4$
	subd	*_.tmp
	inc	_.z
	bra	2$
4$:	pshb
	psha
	ldab	*_.z
	addb	#'0'
	jsr	_lcd_data
	pula
	pulb
	iny
	iny
	bra	1$
3$:	rts

_powers:
	.word	10000,1000,100,10,1,0

MENU_PAGES	= 3
_menu:
	.word	_t_rate,_pg_rate_show,_pg_rate_key
	.word	_t_vol,_pg_vol_show,_pg_vol_key
	.word	_t_pid,_pg_pid_show,_pg_pid_key
_t_rate:	.asciz	"Rate ml/h"
_t_vol:		.asciz	"Dosed ml"
_t_pid:		.asciz	"PID output"

; isqrt(D): the integer square root, bit by bit
_isqrt:
	std	*_.d1
	clr	_.d2
	clr	_.d2+1
	ldd	#0x4000
	std	*_.z
1$:	ldd	*_.z
	cpd	*_.d1
	bls	2$
	lsrd
	lsrd
	std	*_.z
	bne	1$
2$:	ldd	*_.z
	beq	5$
	addd	*_.d2
	std	*_.tmp
	ldd	*_.d1
	subd	*_.tmp
	blo	3$
	std	*_.d1
	ldd	*_.d2
	lsrd
	addd	*_.z
	std	*_.d2
	bra	4$
3$:	ldd	*_.d2
	lsrd
	std	*_.d2
4$:	ldd	*_.z
	lsrd
	lsrd
	std	*_.z
	bra	2$
5$:	ldd	*_.d2
	rts

; clamp(D, low and high on the stack)
_clamp:
	tsy
	cpd	2,y
	bge	1$
	ldd	2,y
	rts
1$:	cpd	4,y
	ble	2$
	ldd	4,y
2$:	rts

; abs(D)
_abs:
	tsta
	bpl	1$
	coma
	comb
	addd	#1
1$:	rts

; flow_ml(): the volume through the sensor from its pulses, with the
; square-root law of the orifice and the limits of the sensor
_flow_ml:
	ldd	*_flow_pulses
	jsr	_isqrt
	ldx	#7
	jsr	___mulhi3
	pshb
	psha
	ldd	#1000
	pshb
	psha
	ldd	#0
	pshb
	psha
	tsx
	ldd	4,x
	jsr	_clamp
	pulx
	pulx
	pulx
	rts

; cmd_flow(): the volume through the sensor, and its difference from
; the pump's own count
_cmd_flow:
	jsr	_flow_ml
	std	*_.d1
	subd	*_dosed
	jsr	_abs
	pshb
	psha
	ldd	*_.d1
	pshb
	psha
	ldd	#_msg_flow
	pshb
	psha
	jsr	_printf
	tsx
	xgdx
	addd	#6
	xgdx
	txs
	rts

; main: initialise, then the states and the serial commands forever
_main:
	jsr	_sci_init
	jsr	_params_load
	jsr	_lcd_init
	clr	_menu_page
	jsr	_menu_show
	ldaa	#0x00
	staa	DDRC
	ldd	#100
	std	*_volume
	jsr	_rate_for
	std	*_rate
	ldx	#_st_idle
	stx	*_state
	ldaa	#0x40
	staa	TMSK1
	staa	TMSK2
	cli
	ldd	#_msg_hello
	jsr	_puts
1$:	jsr	_key_scan
	ldx	*_state
	jsr	0,x
	ldd	*_rate
	jsr	_pid_step
	jsr	_menu_key
	ldab	*_alarm
	beq	2$
	ldab	#2
	jsr	_event
2$:
	ldab	*_rxhead
	cmpb	*_rxtail
	beq	1$
	jsr	_read_line
	jsr	_execute
	bra	1$

; the command structures: name, handler, argument count
_commands:
	.word	_s_rate,_cmd_rate
	.byte	1
	.word	_s_vol,_cmd_vol
	.byte	1
	.word	_s_start,_cmd_start
	.byte	0
	.word	_s_stop,_cmd_stop
	.byte	0
	.word	_s_stat,_cmd_stat
	.byte	0
	.word	_s_help,_cmd_help
	.byte	0
	.word	_s_log,_cmd_log
	.byte	0
	.word	_s_kp,_cmd_kp
	.byte	1
	.word	_s_ki,_cmd_ki
	.byte	1
	.word	_s_kd,_cmd_kd
	.byte	1
	.word	_s_save,_cmd_save
	.byte	0
	.word	_s_pid,_cmd_pid
	.byte	0
	.word	_s_flow,_cmd_flow
	.byte	0
	.word	0

_state_names:
	.word	_s_idle,_s_prime,_s_run,_s_alarm,_s_done

_s_rate:	.asciz	"rate"
_s_vol:		.asciz	"vol"
_s_start:	.asciz	"start"
_s_stop:	.asciz	"stop"
_s_stat:	.asciz	"stat"
_s_help:	.asciz	"help"
_s_idle:	.asciz	"idle"
_s_prime:	.asciz	"priming"
_s_run:		.asciz	"running"
_s_alarm:	.asciz	"ALARM: reservoir low"
_s_done:	.asciz	"done"
_msg_hello:	.asciz	"pumpc 1.3\r\n"
_msg_done:	.asciz	"dosed %u ml\r\n"
_msg_rate:	.asciz	"rate %u ml/h\r\n"
_msg_stat:	.asciz	"%s: %u of %u ml\r\n"
_msg_what:	.asciz	"?\r\n"
_msg_saved:	.asciz	"saved\r\n"
_msg_pid:	.asciz	"set %u flow %u out %u\r\n"
_s_log:		.asciz	"log"
_s_kp:		.asciz	"kp"
_s_ki:		.asciz	"ki"
_s_kd:		.asciz	"kd"
_s_save:	.asciz	"save"
_s_pid:		.asciz	"pid"
_s_flow:	.asciz	"flow"
_msg_flow:	.asciz	"sensor %u ml, off by %u\r\n"

; the vectors
	.org	0xffd6
	.word	_sci_isr
	.word	__exit,__exit,__exit,__exit
	.word	__exit,__exit,__exit
	.word	_oc2_isr
	.word	__exit,__exit,__exit,_ic1_isr
	.word	_rti_isr
	.word	__exit,__exit,__exit,__exit
	.word	__start,__start
	.word	__start
