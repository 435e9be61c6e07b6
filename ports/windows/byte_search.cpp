// The search without a bound that the KEYS.TXT reader asks for: the C
// library of Windows has none. The caller knows that `value` comes.
extern "C" void *rawmemchr(const void *bytes, int value)
{
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    while (*at != static_cast<unsigned char>(value))
        at++;
    return const_cast<unsigned char *>(at);
}
