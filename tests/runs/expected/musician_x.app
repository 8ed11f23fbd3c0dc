  oO personal app Oo

real name             : x
handle                : x
past handles          : x
handle abbreviation   : X
area code             : x
sex/age               : x
voice phone           : x
data phone            : x
city/state/province   : x
bbs name/number/other : x
past/present affils   : x

  oO musician app Oo

type of modules done  : x
years composing       : x
appox. length of mods : x
own samples made?     : x

  oO applying reason/other info Oo

x
x
x
