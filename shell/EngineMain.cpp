// The engine program "Tessarion.dat". It takes no arguments and runs in the
// working folder that holds "config.cfg", "data" and "scn".

#include <cstdlib>

#include "EngineStartup.h"
#include "Timer.h"

int main() {
    UseDateSetting(std::getenv("TESSARION_DATE"));
    return RunEngine().code;
}
