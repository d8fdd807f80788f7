// The main() of the benchmark programs that have none of their own (see bench_main.h).
#include "bench/bench_main.h"

int main(int argc, char** argv)
{
    return bench_main(argc, argv);
}
