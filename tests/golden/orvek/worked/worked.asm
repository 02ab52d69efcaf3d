* The worked example and the example record
 ORG $E000
LOOP LDAA #$10 load
 BRA LOOP
 ORG $0100
 LDAA #1
 END
