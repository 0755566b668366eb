// Generated from build_config.h.in by CMake; edit the cache settings instead.
#pragma once

#define LOCALE_LOCALE_DIR "/usr/lib/locale"
#define LOCALE_ARCHIVE_PATH "/usr/lib/locale/locale-archive"
#define LOCALE_ALIAS_PATH_LIST "/usr/share/locale"
#define LOCALE_CHARMAP_DIR "/usr/share/i18n/charmaps"

#define LOCALE_VERSION_NUMBER "1.0.0"
#define LOCALE_YEAR "2026"
#define LOCALE_NOTICE "Copyright (C) %s the Velmora project contributors.\nThis is free software; see the source for copying conditions.  There is NO\nwarranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
#define LOCALE_AUTHOR "the Velmora project contributors"
#define LOCALE_BUG_ADDRESS "<https://bugs.velmora.example/locale>"
