/*
 * Pulls in the neighbouring header and adds one global integer.
 */
#include "util.h"
int main;
