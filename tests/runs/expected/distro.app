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

  oO distro app Oo

bbs affiliations      : the outpost
                      : 
                      : node 2
other bbs info        : fast uploads
                      : 
                      : bye
