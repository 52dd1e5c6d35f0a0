// Program entry of the player.
#include "app/player.h"

int main(int argc, char** argv) { return runPlayer(argc, argv); }
