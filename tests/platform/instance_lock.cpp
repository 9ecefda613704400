// Holds the instance lock named by its argument for a test in another process: prints "held"
// and waits until it is killed, or prints "refused" and ends with exit code 3.
#include "platform/Platform.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq_instance_lock NAME\n");
        return 2;
    }
    if (!platform::AcquireInstanceLock(argv[1])) {
        std::printf("refused\n");
        return 3;
    }
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
