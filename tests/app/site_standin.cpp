// The site suite's stand-in site, built into this suite as well: the start-up
// asks it for the newest version.
#include "site/standin.cpp"
