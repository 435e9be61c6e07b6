// KEYPLAY: loads the macros of a KEYS.MAC and stays resident, so that each
// defined key types its text; says what is loaded; or unloads the copy that
// stays.
//
//   KEYPLAY [FILE]    load FILE (KEYS.MAC when none is given); a device is
//                     refused before anything is read from it
//   KEYPLAY /S        the file loaded, in full, its macros and its bytes;
//                     exit status 1 when nothing is loaded
//   KEYPLAY /U        unload
//   KEYPLAY /?        a short help
#ifndef KEYCOMP_KEYPLAY_H
#define KEYCOMP_KEYPLAY_H

// Runs the command line, argv[1] to argv[argc - 1] (a switch begins with
// "/"); returns the exit status, unless the program stays resident.
int run_keyplay(int argc, char **argv);

#endif
