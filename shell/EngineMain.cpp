// The engine program "Tessarion.dat". It takes no arguments and runs in the
// working folder that holds "config.cfg", "data" and "scn".

#include "EngineStartup.h"

int main() {
    return RunEngine().code;
}
