# SPDX-License-Identifier: MIT
# Every size and offset the C library hands over is 64 bits wide, on 32-bit
# targets too: without this, a charmap or an archive of more than 2 GiB
# cannot even be opened there (EOVERFLOW), and a directory on a file system
# with 64-bit inode numbers cannot be read. It is given to everything the
# project compiles, test helpers included, so that no file's size changes a
# result on one word size and not on the other.
add_compile_definitions(_FILE_OFFSET_BITS=64)
