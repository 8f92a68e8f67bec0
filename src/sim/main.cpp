// relvo-sim: one or more simulated Relvo units for development and tests.
#include <cstdio>

int main()
{
    std::puts("relvo-sim: not built yet");
    return 1;
}
