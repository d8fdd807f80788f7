#include "app/application_main.h"

int main(int argc, char** argv)
{
    return application_main(argc, argv);
}
