// The program's entry, as DOS starts it: argv[1] is the question file.
#pragma once

// Each call starts the program afresh: before anything else it sets every
// module-level variable of the game's folders as DOS would load it (zero),
// so one machine may run it again, or a process one machine after another,
// each run as in a process of its own (the tests, the soak and the fuzz
// targets rely on it). A new module-level variable gets its line there.
int zoq_main(int argc, char** argv);
