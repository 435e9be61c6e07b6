// The tables of tests/cases/ as their scripts export them for the tests
// that run in this process: fields one after another, each its length in 4
// bytes, little-endian, then its bytes; no value at all is the length
// 0xFFFFFFFF.
#ifndef KEYCOMP_TESTS_EXPORTED_TABLE_H
#define KEYCOMP_TESTS_EXPORTED_TABLE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// The bytes of an exported table.
inline std::string exported_table(const char *path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The field at *at, which moves past it.
inline std::optional<std::string> take_field(const std::string &data, size_t *at)
{
    uint32_t length = 0;
    for (int i = 3; i >= 0; i--)
        length = length << 8 | static_cast<unsigned char>(data.at(*at + static_cast<size_t>(i)));
    *at += 4;
    if (length == 0xFFFFFFFF)
        return std::nullopt;
    std::string field = data.substr(*at, length);
    *at += length;
    return field;
}

#endif
