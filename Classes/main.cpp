// The player's entry point. Grows with the application shell.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("usage: velto [options]\n");
    return 0;
}
