// The search of the key name table and of the modifier words.
#include "key_name_table.h"

// The bit that a to z have and A to Z lack.
constexpr unsigned char case_bit = 'a' - 'A';

// True when the two bytes are the same, taking A to Z as a to z.
static bool same_letter(unsigned char x, unsigned char y)
{
    // Bytes that differ in the case bit alone are the same letter when they
    // are one.
    return x == y ||
           ((x ^ y) == case_bit && static_cast<unsigned char>((x | case_bit) - 'a') <= 'z' - 'a');
}

bool same_word(const char *a, unsigned a_length, const char *b, unsigned b_length)
{
    if (a_length != b_length)
        return false;
    for (unsigned i = 0; i < a_length; i++)
        if (!same_letter(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// True when the word is the NUL-terminated name, taking A to Z as a to z:
// compared up to the name's end or the first byte that differs, whichever
// comes first, without measuring the name.
static bool is_name(const char *word, unsigned length, const char *name)
{
    for (unsigned i = 0; i < length; i++)
        if (name[i] == '\0' ||
            !same_letter(static_cast<unsigned char>(word[i]), static_cast<unsigned char>(name[i])))
            return false;
    return name[length] == '\0';
}

static constexpr unsigned name_length(const char *name)
{
    unsigned length = 0;
    while (name[length] != '\0')
        length++;
    return length;
}

// The rows are searched from a start that the word's first and last
// characters and its length give, so that most rows are passed over
// without a look. The characters count with their case bit set, so that
// words equal but for the case of A to Z fall in the same bucket (so do a
// few other words: the bucket only narrows the search, the whole word is
// still compared). Every row before the first of a bucket holds a name of
// another bucket, which cannot be the word.
constexpr unsigned bucket_count = 64;

static constexpr unsigned bucket_of(const char *word, unsigned length)
{
    // The spread of the rows over the buckets: chosen for the few rows that
    // lie between a bucket's start and the rows of its names (about two
    // rows looked at for a name, 23 at most).
    constexpr unsigned first_factor = 2;
    constexpr unsigned length_factor = 9;
    constexpr unsigned shift = 1;
    unsigned first = static_cast<unsigned char>(word[0] | case_bit);
    unsigned last = static_cast<unsigned char>(word[length - 1] | case_bit);
    return ((first * first_factor ^ last ^ length * length_factor) >> shift) & (bucket_count - 1);
}

// The first row of each bucket, made from the table when the program is
// compiled; key_name_count (the closing row) for a bucket without names.
struct bucket_starts {
    uint8_t row[bucket_count];
};

static constexpr bucket_starts make_bucket_starts()
{
    bucket_starts made{};
    for (unsigned bucket = 0; bucket < bucket_count; bucket++)
        made.row[bucket] = key_name_count;
    for (int row = key_name_count - 1; row >= 0; row--) {
        const char *name = key_name_table[row].name;
        made.row[bucket_of(name, name_length(name))] = static_cast<uint8_t>(row);
    }
    return made;
}

static constexpr bucket_starts starts = make_bucket_starts();

keystroke_code find_key_code(const char *word, unsigned length, modifier mod)
{
    if (length == 0)
        return 0;
    // The rows from the bucket's start on, in the order of the table: the
    // first whose name is the word is the row a search of every row gives.
    // Most names differ from the word in their first character already:
    // that is compared before the whole word.
    const char first = static_cast<char>(word[0] | case_bit);
    for (const key_name_entry *row = key_name_table + starts.row[bucket_of(word, length)];
         row->name != nullptr; row++) {
        if ((row->name[0] | case_bit) != first || !is_name(word, length, row->name))
            continue;
        return row->codes[mod];
    }
    return 0;
}

constexpr const char *modifier_words[modifier_count] = {"", "shift", "ctrl", "alt"};

modifier find_modifier(const char *word, unsigned length)
{
    for (int mod = modifier_shift; mod < modifier_count; mod++)
        if (is_name(word, length, modifier_words[mod]))
            return static_cast<modifier>(mod);
    return modifier_none;
}
