/*
 * Gives the common help text its Windows wording, without extra options.
 */
#include "app/command_line.h"

THelpOfPlatform HelpOfPlatform() { return {"", "", "in this Windows session", "kavelin.txt beside the program"}; }
