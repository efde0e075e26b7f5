/* Defines one global integer, which starts at zero, and nothing else. */
int fine;
