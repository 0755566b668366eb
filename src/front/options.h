// SPDX-License-Identifier: MIT
// The option framework's parser record and its hooks.
#pragma once

#include <argp.h>
#include <cstdio>

#include "support/option_flags.h"

extern const struct argp option_parser;

error_t parse_option(int key, char* arg, struct argp_state* state);
void show_version(FILE* stream, struct argp_state* state);
char* filter_help(int key, const char* text, void* input);
