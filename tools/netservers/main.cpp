// Runs the networking's outside services on the given ports until stdin
// closes: velto-netservers [master-port [facilitator-port [tester-port]]].
#include "tools/netservers/NetServices.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A missing argument takes the fallback; 0, or text that is not a number, asks for any free
    // port.
    auto port = [&](int i, int fallback)
    { return static_cast<unsigned short>(argc > i ? std::atoi(argv[i]) : fallback); };
    netservers::MasterServer master;
    netservers::Facilitator facilitator;
    netservers::ConnectionTesterService tester;
    // Stops at the first failure; the destructors stop the services already started.
    if (!master.Start(port(1, 23466)) || !facilitator.Start(port(2, 50005)) || !tester.Start(port(3, 10737)))
    {
        std::fprintf(stderr, "velto-netservers: could not bind the ports\n");
        return 1;
    }
    std::printf("master %u facilitator %u tester %u\n", master.Port(), facilitator.Port(), tester.Port());
    // Output to a pipe is buffered, so a waiting parent process would otherwise not see the ports.
    std::fflush(stdout);
    while (std::getchar() != EOF)
    {
    }
    return 0;
}
