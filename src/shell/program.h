// The program's entry, as DOS starts it: argv[1] is the question file.
#pragma once

int zoq_main(int argc, char** argv);
