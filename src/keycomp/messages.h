// Ending the run at a fault: one line on standard error, exit status 1.
#ifndef KEYCOMP_MESSAGES_H
#define KEYCOMP_MESSAGES_H

#include <stdint.h>

// Builds the message of a fault in one piece, so it goes out in one write.
void message_begin(const char *text);
void message_add(const char *text);
void message_add_bytes(const char *bytes, unsigned length);
void message_add_number(uint32_t number);

// Prints the message built so far, then a line feed, and ends the run.
[[noreturn]] void message_stop();

// The same for a message of fixed text.
[[noreturn]] void stop(const char *text);

#endif
