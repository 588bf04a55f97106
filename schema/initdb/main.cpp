/*
 * Turns the command line into options and passes them to initdb::Run, whose result is the exit
 * status; a bad command line ends earlier with kUsage.
 */
#include <iostream>
#include <string>
#include <vector>

#include "initdb.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    initdb::Options options;
    bool help = false;
    std::string error;
    if (!initdb::ParseOptions(args, options, help, error)) {
        std::cerr << "zunro-initdb: " << error << "\n" << initdb::UsageText();
        return initdb::kUsage;
    }
    if (help) {
        std::cout << initdb::UsageText();
        return 0;
    }
    return initdb::Run(options);
}
