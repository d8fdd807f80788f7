#include "app/application_main.h"

#include <cstdio>

int application_main(int argc, char** argv)
{
    std::printf("%s %s\n", APPLICATION_NAME, APPLICATION_VERSION);
    return 0;
}
