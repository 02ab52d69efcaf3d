* -D and -I: a name defined on the command line, a header from a folder
 INCLUDE "regs.inc"
 IFDEF DEBUG
 LDAA #LEVEL
 ELSE
 CLRA
 ENDIF
 STAA PORTA
 END
