// The program and the machine with nothing else: if this links, the game
// needs no host symbol. It runs the usage path, which needs no data file.
#include "pc98/machine.h"
#include "program.h"

int main() {
    pc98::Machine m;
    pc98::PoweredOn on(m);
    char name[] = "zoq";
    char* argv[] = {name, nullptr};
    try {
        zoq_main(1, argv);
    } catch (const pc98::ProgramExit& e) {
        return e.status == 255 ? 0 : 1;
    }
    return 1;
}
