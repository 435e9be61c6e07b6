// Compiling KEYS.TXT. The file is a sequence of key definitions with any
// number of blank lines (empty, or only blanks and tabs) around them:
//
//   [shift|alt|ctrl] KEYNAME [anything]     header line
//   text line                                kept verbatim, followed by CR LF
//   ...
//   }[anything]                              closing line, followed by NUL
//
// Modifier words and key names match with A to Z taken as a to z. What a
// line, a word, a blank line and a closing line are: core/keys_text_format.h.
#ifndef KEYCOMP_DEFINITION_COMPILER_H
#define KEYCOMP_DEFINITION_COMPILER_H

// Reads KEYS.TXT from the current directory and writes KEYS.MAC. Returns
// the exit status of a completed run (0); at the first fault it prints the
// fault's message on standard error and ends the run with status 1.
int compile_keys();

#endif
