// The site suite's stand-in site, built into this suite as well: the comments
// window's check asks the site about a sentence.
#include "site/standin.cpp"
