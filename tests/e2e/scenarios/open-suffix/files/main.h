/* Consists of one global integer, with no functions or types. */
int h;
