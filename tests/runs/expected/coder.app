  oO personal app Oo

real name             : jane roe
handle                : quiet storm
past handles          : qs, stormy
handle abbreviation   : AB
area code             : 604
sex/age               : f19
voice phone           : 555-0101
data phone            : 555-0102
city/state/province   : vancouver, bc
bbs name/number/other : the outpost 555-0103
past/present affils   : none

  oO coder app Oo

known languages       : asm, c
years programming     : 10
type of work done     : intros

  oO applying reason/other info Oo

i like the group

l8r
