// Game code reaches the machine through pc98/platform.h only.
#error "<stdio.h> is outside the game's wall: use pc98/platform.h"
