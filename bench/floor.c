/*
 * The floor for keycomp: the least a program can do and still do keycomp's
 * job with its files. It reads all of KEYS.TXT, writes a new file of the
 * size KEYS.MAC will have (given as its argument) beside the old one, syncs
 * it, renames it over KEYS.MAC, syncs the directory so that the rename
 * holds after a power cut, prints the completion message and exits.
 * Nothing is compiled, nothing is checked beyond the system calls, and
 * nothing is called that the job could do without.
 *
 * usage: floor SIZE   (in a directory that holds KEYS.TXT)
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static unsigned char buffer[65536];

int main(int argc, char **argv)
{
	unsigned long size = 0;
	const char *digit;
	unsigned long have = 0;
	ssize_t got;
	int in, out, directory;

	if (argc > 1)
		for (digit = argv[1]; *digit >= '0' && *digit <= '9'; digit++)
			size = size * 10 + (unsigned long)(*digit - '0');
	if (size > sizeof buffer)
		size = sizeof buffer;

	in = open("KEYS.TXT", O_RDONLY | O_CLOEXEC);
	if (in < 0)
		return 1;
	while ((got = read(in, buffer + have, sizeof buffer - have)) > 0)
		have += (unsigned long)got;
	if (got < 0)
		return 1;

	out = open("KEYS.MAC.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (out < 0)
		return 1;
	if (write(out, buffer, size) != (ssize_t)size || fsync(out) != 0 || close(out) != 0 ||
	    rename("KEYS.MAC.new", "KEYS.MAC") != 0) {
		unlink("KEYS.MAC.new");
		return 1;
	}
	directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (directory < 0 || fsync(directory) != 0)
		return 1;
	close(directory);
	write(STDOUT_FILENO, "Processing complete!", 20);
	return 0;
}
