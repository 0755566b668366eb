#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and tests the project once as a distribution's packaging does: a
# clean build directory of its own, configured without presets the way
# debhelper's cmake build system configures it (CMAKE_BUILD_TYPE=None, the
# Makefile generator), with the distribution's flags from dpkg-buildflags,
# hardening and link-time optimisation included, in the environment, and
# the shared C++ runtime. Then every test must have a timeout of its own,
# and the whole suite must pass through ctest.
#
# Usage: scripts/check-packager-build.sh [BUILD_DIR]
# BUILD_DIR defaults to build/packager and is made afresh. JOBS sets how
# many compiles and tests run at once (default: the processors at hand).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/packager}
jobs=${JOBS:-$(nproc)}

# The flags as a package build exports them. CMake reads no CPPFLAGS, so
# debhelper appends them to CFLAGS and CXXFLAGS, and so does this.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all optimize=+lto"
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
case " $CXXFLAGS " in
  *" -flto"*) ;;
  *)
    echo "dpkg-buildflags gave no link-time optimisation: $CXXFLAGS" >&2
    exit 1
    ;;
esac
echo "CXXFLAGS=$CXXFLAGS"
echo "LDFLAGS=$LDFLAGS"

# The flags are read only when a build directory is first configured.
rm -rf -- "$build"
cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_SYSCONFDIR=/etc -DCMAKE_INSTALL_LOCALSTATEDIR=/var \
  -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
  -DLOCALE_STATIC_CXX_RUNTIME=OFF
cmake --build "$build" --parallel "$jobs"

ctest --test-dir "$build" -N --show-only=json-v1 >"$build/tests.json"
cmake -DTESTS_JSON="$build/tests.json" -DLIMIT=1800 -P scripts/check-test-timeouts.cmake
# Without valgrind the leak check is left out when configuring; here it is
# what this build is for.
if ! grep -q '"memcheck\.' "$build/tests.json"; then
  echo "the memcheck tests are missing (is valgrind installed?)" >&2
  exit 1
fi

ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
