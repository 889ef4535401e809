// TNResultBrowser: adds a finished benchmark run to the results database and
// compares runs.

#include "BrowserApp.h"

int main(int argc, char** argv) {
    return browser::RunBrowser(argc, argv);
}
