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

  oO artist app Oo

type of artwork done  : ansi, ascii
years drawing         : 12
programs used         : pablodraw
release every month?  : 2 packs

  oO applying reason/other info Oo

i like the group

l8r
