// Minimal bodies of the main window's learning, sound and graph methods. Each
// keeps the window in a valid, quiet state (an empty board, no sound, an empty
// graph) until the source that implements it replaces it here.
#include "ui/main.h"

void MainDialog::ShowGrphs() {}

// The dictionary hook: until the dictionary is built, a word picked on the
// board goes nowhere.
void MainDialog::ShowDictionary(std::string word) {}
