// keydump's switches as DOS and Windows users type them, in either case.
#ifndef KEYCOMP_KEYDUMP_SWITCHES_H
#define KEYCOMP_KEYDUMP_SWITCHES_H

// The long option that a switch stands for: /M for --map, /? for --help;
// null for any other.
const char *switch_option(const char *word);

#endif
