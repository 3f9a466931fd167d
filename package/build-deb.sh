#!/usr/bin/env bash
# Builds the Debian package "velquo-app" from an already built tree, without a
# second build: the tree is installed into a staging folder and packed with dpkg-deb.
#
#   bash package/build-deb.sh BUILD_DIR OUT_DIR [VERSION]
#
# VERSION defaults to the file VERSION at the top of the source tree, the same text
# the application shows; another one is for test repositories only. Prints the path
# of the package it wrote.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=${3:-$(head -n 1 "$root/VERSION")}
# A cross build names its package's architecture, its sysroot and the emulator that
# runs its programs here (package/CMakeLists.txt writes them).
arch=$(dpkg --print-architecture)
sysroot=
emulator=()
if [ -f "$build/package/target.txt" ]; then
    while IFS='=' read -r key value; do
        case $key in
        arch) arch=$value ;;
        sysroot) sysroot=$value ;;
        emulator) emulator+=("$value") ;;
        esac
    done <"$build/package/target.txt"
fi
name=velquo-app
prefix=/opt/kestova/velquo

work=$(mktemp -d "${TMPDIR:-/tmp}/velquo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/stage

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --strip >/dev/null

# The translation files: the program's own export of every text table for the ten
# languages, made by the staged program in a scratch working folder of its own (a
# folder below "opt/kestova/velquo" would send it to the installed tree), with the
# factory set and the machine simulated.
velquo=$stage$prefix/bin/Velquo
if [ -x "$velquo" ]; then
    scratch=$work/xliff
    mkdir -p "$scratch/logs" "$scratch/setup"
    cp -R "$stage$prefix/defaults" "$scratch/"
    cp -R "$stage/usr/share/velquo-app/setup/." "$scratch/setup/"
    printf '\xEF\xBB\xBF<?xml version="1.0"?>\n<root><hardware><SimulationMode valid="yes" empty="no">true</SimulationMode></hardware></root>\n' \
        >"$scratch/setup/machine.xml"
    if ! (cd "$scratch" && LIBCAMERA_LOG_LEVELS='*:ERROR' "${emulator[@]}" "$velquo" --xliff </dev/null >"$work/xliff.log" 2>&1); then
        echo "build-deb: the translation export failed:" >&2
        cat "$work/xliff.log" >&2
        exit 1
    fi
    install -d "$stage$prefix/lang"
    cp "$scratch"/lang/*.xliff "$stage$prefix/lang/"
fi

# Plain modes whatever the umask: folders and data 0755/0644, programs 0755, the
# shared library 0644 (it is loaded, not run).
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
find "$stage$prefix/bin" -type f -exec chmod 0755 {} +

# Documentation Debian asks of every package; the change log's date is the last
# commit's, so two builds of one tree give the same bytes.
doc=$stage/usr/share/doc/$name
install -d "$doc"
install -m 0644 "$here/debian/copyright" "$doc/copyright"
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
{
    printf '%s (%s) stable; urgency=medium\n\n' "$name" "$version"
    printf '  * Release %s.\n\n' "$version"
    printf ' -- %s  %s\n' "Kestova Velquo team <velquo@kestova.invalid>" "$(date -R -u -d "@$stamp")"
} | gzip -9n >"$doc/changelog.gz"
install -d "$stage/usr/share/lintian/overrides"
install -m 0644 "$here/debian/lintian-overrides" "$stage/usr/share/lintian/overrides/$name"

# Libraries the programs link, as Debian package dependencies; the package's own
# library is found in its lib/ folder.
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/shlibs/debian/control"
programs=("$stage$prefix"/bin/*)
shlibdeps=(dpkg-shlibdeps -O --ignore-missing-info -l"$stage$prefix/lib")
if [ -n "$sysroot" ]; then
    # A cross build's libraries lie in its sysroot, and dpkg-shlibdeps asks the package
    # database which package holds each one it finds: a copy of the sysroot's database
    # whose file lists name the files where they lie here tells it, for every library
    # but the package's own: a library it cannot place fails the build.
    admin=$work/admin
    mkdir -p "$admin/info"
    cp "$sysroot/var/lib/dpkg/status" "$admin/status"
    for file in "$sysroot"/var/lib/dpkg/info/*; do
        case $file in
        *.list) sed "s|^|$sysroot|" "$file" >"$admin/info/$(basename "$file")" ;;
        *) ln -s "$file" "$admin/info/" ;;
        esac
    done
    multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    shlibdeps=(env DEB_HOST_ARCH="$arch" dpkg-shlibdeps -O --admindir="$admin" -l"$stage$prefix/lib"
        -l"$sysroot/lib/$multiarch" -l"$sysroot/usr/lib/$multiarch")
fi
shlibs=$(cd "$work/shlibs" && "${shlibdeps[@]}" -e"$stage$prefix/lib/libuxwire.so" "${programs[@]/#/-e}" \
    2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') || true
if [ -z "$shlibs" ]; then
    echo "build-deb: dpkg-shlibdeps found no dependency:" >&2
    cat "$work/shlibdeps.log" >&2
    exit 1
fi

install -d "$stage/DEBIAN"
{
    echo "Package: $name"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: Kestova Velquo team <velquo@kestova.invalid>"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
    # Brokers the programs talk to, the tools the update page runs.
    echo "Depends: ${shlibs}, mosquitto, rabbitmq-server, unzip, sudo"
    echo "Section: misc"
    echo "Priority: optional"
    echo "Description: lens blocking machine software"
    echo " The machine application Velquo with its panel messaging library"
    echo " libuxwire and the I/O controller nuvrel-plc in /opt/kestova/velquo,"
    echo " their systemd units, and broker settings that keep the MQTT and AMQP"
    echo " brokers on loopback."
} >"$stage/DEBIAN/control"
(cd "$stage" && find etc -type f -printf '/%p\n' 2>/dev/null | sort) >"$stage/DEBIAN/conffiles"
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
    >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/conffiles" "$stage/DEBIAN/md5sums"
for script in postinst prerm postrm; do
    install -m 0755 "$here/debian/$script" "$stage/DEBIAN/$script"
done

deb="$out/${name}_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
