// Stands in for the engine and the result browser: appends its command line
// to "calls.txt" in the folder it was started in, and notes any file it was
// handed besides the standard streams.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    for (int fd = 3; fd < 64; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) {
            line += " [inherited fd " + std::to_string(fd) + "]";
            break;
        }
    }
    line += '\n';
    FILE* calls = std::fopen("calls.txt", "ab");
    if (!calls) return 1;
    std::fputs(line.c_str(), calls);
    std::fclose(calls);
    return 0;
}
