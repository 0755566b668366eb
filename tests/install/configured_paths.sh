#!/bin/bash
# SPDX-License-Identifier: MIT
# Configures the project with data paths of its own and checks that the
# manual page generated for that build names them, hyphens and several
# alias directories included.
#
#   configured_paths.sh CMAKE SOURCE_DIR PROGRAM

. "$(dirname "$0")/common.sh"

cmake=$1 source_dir=$2 program=$3

locale_dir=/opt/loc-data/compiled
archive_path=/opt/loc-data/compiled/the-archive
alias_path_list=/etc/loc-aliases::/opt/loc-data/aliases/
charmap_dir=/srv/char-maps

if ! "$cmake" -S "$source_dir" -B "$scratch/build" -DBUILD_TESTING=OFF \
    -DLOCALE_LOCALE_DIR="$locale_dir" -DLOCALE_ARCHIVE_PATH="$archive_path" \
    -DLOCALE_ALIAS_PATH_LIST="$alias_path_list" -DLOCALE_CHARMAP_DIR="$charmap_dir" \
    >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    fail "configuring with other data paths failed"
    finish
fi

if ! "$BASH" "$(dirname "$0")/manual_page.sh" "$scratch/build/doc/locale.1" locale "$program" \
    "$locale_dir" "$archive_path" "$alias_path_list" "$charmap_dir" "$source_dir/src"; then
    fail "the manual page of a build with other data paths is wrong"
fi

# The paths of the default build must not linger in it.
for default in /usr/lib/locale /usr/share/locale/ /usr/share/i18n; do
    if grep -F "${default//-/\\-}" "$scratch/build/doc/locale.1" >&2; then
        fail "the manual page still names $default"
    fi
done

finish
