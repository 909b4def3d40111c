// The game host: runs the application on the headless engine in real time.
#include <cstdio>

int main() {
    std::printf("vorlindo host: nothing to run yet\n");
    return 0;
}
