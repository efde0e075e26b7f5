/* Gives a file that includes it one global integer. */
int util;
