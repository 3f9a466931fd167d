#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when every
# package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache pkg-config g++ make
  # the test passes link their many test programs with lld, several times faster than ld
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # XML and PNG
  libpugixml-dev liblodepng-dev
  # panel message schema
  libthrift-dev thrift-compiler libboost-dev python3-thrift python3
  # panel messaging
  librabbitmq-dev rabbitmq-server amqp-tools python3-pika
  # value synchronisation
  libpaho-mqtt-dev libssl-dev mosquitto mosquitto-clients
  # I/O controller: I2C transfers and GPIO lines
  libi2c-dev libgpiod-dev
  # backup archives (the tools check and make archives in the tests)
  libzip-dev zlib1g-dev zip unzip
  # camera: capture, images and the correction of lens distortion
  libcamera-dev libopencv-core-dev libopencv-imgproc-dev libopencv-calib3d-dev
  # sanitizer pass and fuzz targets (the sanitizer and libFuzzer run-times are only
  # recommended by clang)
  clang libclang-rt-14-dev
  # test peers and tools: signed update bundles are made and checked with a key of
  # the test's own, the unpacked package's file accesses are traced, and its
  # controller runs in a network namespace of its own
  socat libxml2-utils procps util-linux gpg gpg-agent gpgv strace iproute2
  # JPEG coding of the image streams (the module packages only: the full
  # libopencv-dev pulls VTK and MPI; the production stream codes through
  # libjpeg-turbo's own interface), and a browser that loads a page with the
  # stream in an image
  libopencv-imgcodecs-dev libjpeg62-turbo-dev chromium
  # the Debian package: its dependencies, its checker, and a local repository
  # (dpkg-scanpackages) that apt lists
  dpkg-dev lintian
  # the board's arm64 build (scripts/build-arm64.sh): the cross compiler, the sysroot
  # of Debian's arm64 packages, and the emulator its programs and tests run under
  crossbuild-essential-arm64 mmdebstrap qemu-user-static
)

# One query for all packages: the check is what a start from a set-up machine pays.
declare -A installed=()
while read -r status package; do
  [ "$status" = installed ] && installed[$package]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
