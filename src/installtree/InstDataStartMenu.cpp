#include "installtree/InstDataStartMenu.h"

void ResetStartMenuState() {}
void tInstDataStartMenu::Install() {}
