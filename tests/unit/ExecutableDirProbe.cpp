// Prints the folder the engine's lookup reports for this very program.
#include "project/FileUtils.h"

#include <iostream>

int main()
{
    std::cout << Vantorel::PathToString(Vantorel::GetExecutableDirectory());
    return 0;
}
