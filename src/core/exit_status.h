// The exit statuses of every program of the project.
#ifndef KEYCOMP_EXIT_STATUS_H
#define KEYCOMP_EXIT_STATUS_H

enum exit_status : int {
    exit_success = 0, // the work is done
    exit_failure = 1, // a fault in the input, or a file that could not be read or written
    exit_usage = 2,   // the command line asks for something the program does not do
};

#endif
