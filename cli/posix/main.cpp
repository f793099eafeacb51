/*
 * Hands the arguments, program name included, to toolMain as strings.
 */
#include "Main.h"

int main(int argc, char **argv)
{
    return cli::toolMain(std::vector<std::string>(argv, argv + argc));
}
