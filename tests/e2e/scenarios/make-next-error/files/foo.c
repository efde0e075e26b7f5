/* Holds file-scope integers and no functions; this one starts at zero. */
int ok;

int broken = ;
