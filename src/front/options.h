// The option flags, the option framework's parser record and its hooks.
#pragma once

#include <argp.h>
#include <cstdio>

// Set to 1 by their options during parsing and only read afterwards.
extern int opt_all_locales;
extern int opt_charmaps;
extern int opt_category_name;
extern int opt_keyword_name;
extern int opt_verbose;

extern const struct argp option_parser;

error_t parse_option(int key, char* arg, struct argp_state* state);
void show_version(FILE* stream, struct argp_state* state);
char* filter_help(int key, const char* text, void* input);
