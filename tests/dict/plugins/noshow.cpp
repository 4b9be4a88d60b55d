// A stand-in dictionary plug-in without "_ShowTransl".
extern "C" __attribute__((visibility("default"))) void _HideTransl() {}
extern "C" __attribute__((visibility("default"))) void _ExitTransl() {}
