/* Defines a single global integer and includes no header. */
int main;
