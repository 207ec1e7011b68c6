/*
 * Program entry: passes the command line to the startup routine and returns its result.
 */
#include "qt/startup/Startup.h"

int main(int argc, char *argv[])
{
    return RunPellmora(argc, argv);
}
