#!/usr/bin/env bash
# Cross-builds everything for the machine's board, arm64 (aarch64) Debian 12, and packs
# velquo-app_<version>_arm64.deb into BUILD_DIR/package/deb/:
#
#   bash scripts/build-arm64.sh [BUILD_DIR] [TARGET...]   (as root on a Debian 12 amd64 machine)
#
# 1. installs the Debian packages (scripts/setup.sh: with the cross compiler, mmdebstrap
#    and qemu-user-static);
# 2. makes the arm64 sysroot build/arm64-sysroot from Debian's arm64 packages (the
#    libraries of scripts/setup.sh), once: it is made again only when that list changes;
# 3. configures BUILD_DIR (build/arm64 by default) with cmake/arm64-toolchain.cmake and
#    builds it, every target or the TARGETs named;
# 4. packs it with package/build-deb.sh.
# Its tests then run under qemu-user:
#   bash scripts/with-brokers.sh ctest --test-dir build/arm64 -LE '^vqx_emulation_breaks$'
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build/arm64}
shift || true
sysroot=${VQX_ARM64_SYSROOT:-$root/build/arm64-sysroot}

bash "$here/setup.sh"

# Every library package the build machine's build uses (the "-dev" packages of the
# set-up list, but clang's run-times), with their dependencies.
packages=$( (echo libc6-dev libstdc++-12-dev
  sed 's/#.*//' "$here/setup.sh" | grep -o '\b[a-z0-9]*lib[a-z0-9.+-]*-dev\b' | grep -v '^libclang-rt-') | tr ' ' '\n' |
  sort -u)

# An extracted root has an empty package database: one is written from the packages'
# own control files and contents, so that dpkg-shlibdeps and the tests find which
# package holds a library and what depending on it takes.
register_packages() {
  local dir=$1 admin=$1/var/lib/dpkg deb name control
  mkdir -p "$admin/info"
  : >"$admin/status"
  # The database's layout: files of a package installable for several architectures
  # at once carry the architecture in their names.
  echo 1 >"$admin/info/format"
  control=$(mktemp -d)
  for deb in "$dir"/var/cache/apt/archives/*.deb; do
    rm -rf "$control" && mkdir -p "$control"
    dpkg-deb --control "$deb" "$control"
    name=$(dpkg-deb --field "$deb" Package)
    if [ "$(dpkg-deb --field "$deb" Multi-Arch)" = same ]; then
      name+=":$(dpkg-deb --field "$deb" Architecture)"
    fi
    { awk 'NR == 1 { print; print "Status: install ok installed"; next } 1' "$control/control"; echo; } \
      >>"$admin/status"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||; s|^$|/.|' >"$admin/info/$name.list"
    for file in shlibs symbols triggers md5sums; do
      if [ -f "$control/$file" ]; then cp "$control/$file" "$admin/info/$name.$file"; fi
    done
  done
  rm -rf "$control"
}

if [ "$(cat "$sysroot.packages" 2>/dev/null)" != "$packages" ]; then
  echo "build-arm64: making the arm64 sysroot $sysroot"
  rm -rf "$sysroot" "$sysroot.new" "$sysroot.packages"
  mkdir -p "$(dirname "$sysroot")"
  mmdebstrap --quiet --variant=extract --architectures=arm64 --skip=cleanup/apt/cache \
    --include="$(echo $packages | tr ' ' ',')" bookworm "$sysroot.new"
  register_packages "$sysroot.new"
  rm -rf "$sysroot.new"/var/cache/apt/archives/*.deb
  # The emulator looks up every absolute path in the sysroot first: the programs and
  # tests under it see the devices and the temporary folder of this machine.
  rm -rf "$sysroot.new/dev" "$sysroot.new/tmp"
  # A link to an absolute path leads out of the sysroot: the linker would miss the
  # shared library behind it (libz.so) and take the static one.
  find "$sysroot.new" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot.new$(readlink "$link")")" "$link"
  done
  # Links Debian's alternatives make at install, which extracting does not.
  lib=$sysroot.new/usr/lib/aarch64-linux-gnu
  for alternative in blas/libblas.so.3 lapack/liblapack.so.3; do
    if [ -e "$lib/$alternative" ]; then ln -sfn "$alternative" "$lib/$(basename "$alternative")"; fi
  done
  mv "$sysroot.new" "$sysroot"
  echo "$packages" >"$sysroot.packages"
else
  echo "build-arm64: the arm64 sysroot $sysroot is up to date"
fi

if [ ! -f "$build/build.ninja" ]; then
  # The cross compiler looks for lld beside its own tools: -B shows it Debian's.
  lld="-fuse-ld=lld -B$(dirname "$(readlink -f "$(command -v ld.lld)")")"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm64-toolchain.cmake" \
    -DVQX_ARM64_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DVQX_BENCH=OFF \
    -DCMAKE_EXE_LINKER_FLAGS="$lld" -DCMAKE_SHARED_LINKER_FLAGS="$lld" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi
cmake --build "$build" -j "${VQX_JOBS:-$(nproc)}" ${1:+--target "$@"}
bash "$root/package/build-deb.sh" "$build" "$build/package/deb"
