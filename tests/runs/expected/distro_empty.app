  oO personal app Oo

real name             : 
handle                : 
past handles          : 
handle abbreviation   : 
area code             : 
sex/age               : 
voice phone           : 
data phone            : 
city/state/province   : 
bbs name/number/other : 
past/present affils   : 

  oO distro app Oo

bbs affiliations      : 
                      : 
                      : 
other bbs info        : 
                      : 
                      : 
