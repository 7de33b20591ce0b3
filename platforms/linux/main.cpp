// The game's entry point on Linux.
#include <cstdio>

int main()
{
    std::puts("dadez");
    return 0;
}
