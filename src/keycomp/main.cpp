// keycomp: compiles the key definitions of KEYS.TXT into KEYS.MAC, both in
// the current directory. The command line and the environment are ignored.
#include "definition_compiler.h"

int main(int /*argc*/, char ** /*argv*/)
{
    return compile_keys();
}
