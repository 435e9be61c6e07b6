// A test name made of a case's description: letters and digits kept, every
// other run of characters one underscore.
#ifndef KEYCOMP_TEST_NAME_H
#define KEYCOMP_TEST_NAME_H

#include <string>

inline std::string test_name(const std::string &what)
{
    std::string name;
    for (char c : what) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep)
            name += c;
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    return name.empty() ? "x" : name;
}

#endif
