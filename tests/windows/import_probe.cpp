// A program linked against the compiler's runtime DLLs, as a Windows
// program is when it is not linked statically: the import check must
// refuse it.
#include <string>

int main(int argc, char **argv)
{
    std::string name(argc > 0 ? argv[0] : "");
    return static_cast<int>(name.size() % 2);
}
