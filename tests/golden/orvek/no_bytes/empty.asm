* nothing
 RMB 4
X EQU 1
