// The program: the one application object, built before main as the framework's programs are.

#include "zrk/Zrk.h"

namespace
{

Application application;

} // namespace

int main(int argc, char *argv[]) { return application.Run(argc, argv); }
