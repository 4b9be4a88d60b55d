// Defines one global integer, zero-initialised at namespace scope, and nothing else.
int lx_ui_placeholder;
