#!/usr/bin/env bash
# Runs the machine application in simulation until Ctrl-C: sets up, builds Velquo,
# prepares a working folder from install/ with the factory set and "SimulationMode"
# on (kept between runs, so settings and saved jobs stay), starts a private
# mosquitto and RabbitMQ on loopback, runs Velquo there and stops all of it at the
# end. Prints where a panel service or a viewer connects. Every step first checks
# whether it has anything to do, so a second start from a built tree takes seconds.
#
#   bash scripts/run-sim.sh            (as root on a fresh Debian 12 machine)
#
# VQX_SIM_DIR picks another working folder, VQX_BUILD_DIR another build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${VQX_BUILD_DIR:-$root/build/sim}
work=${VQX_SIM_DIR:-$root/build/sim-work}

if [ "${1:-}" != "--inside-brokers" ]; then
  bash "$here/setup.sh"
  if [ -f "$build/build.ninja" ]; then
    # Ninja runs CMake again by itself when a CMake file has changed.
    echo "run-sim: $build is configured"
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  # Builds what changed since the last build, nothing when Velquo is up to date; the
  # panel messages' Python classes too, which the tests' panel peer reads.
  cmake --build "$build" -j "$(nproc)" --target Velquo uxwire_python

  if [ ! -d "$work/setup" ]; then
    mkdir -p "$work"
    cp -r "$root/install/." "$work/"
    mkdir -p "$work/logs" "$work/savedJobs" "$work/setup"
    printf '\xEF\xBB\xBF<?xml version="1.0"?>\n<root><hardware><SimulationMode valid="yes" empty="no">true</SimulationMode></hardware></root>\n' \
      >"$work/setup/machine.xml"
  fi
  export VQX_SIM_VELQUO="$build/app/Velquo" VQX_SIM_DIR="$work"
  # The broker script stops both brokers by their PIDs when this ends.
  exec bash "$here/with-brokers.sh" bash "$0" --inside-brokers
fi

export UXWIRE_AMQP_URL="amqp://$VQX_TEST_AMQP_HOST:$VQX_TEST_AMQP_PORT/"
export LIBCAMERA_LOG_LEVELS='*:ERROR'
cat <<INFO

Velquo runs in simulation in $VQX_SIM_DIR (log files in logs/, output in velquo.out).
  Panel broker (AMQP):  $UXWIRE_AMQP_URL  (guest/guest)
    the panel service reads the queues kestova.services.ux.publishPage,
    kestova.services.ux.publishString, kestova.services.ux.setValue,
    kestova.services.ux.getValue, kestova.services.ux.newHeartbeat and
    kestova.services.ux.pulseHeartbeat, and sends value changes to
    kestova.services.ux.dataChanged
  I/O controller broker (MQTT): 127.0.0.1:$VQX_TEST_MQTT_PORT (not used in simulation)
  Image streams (MJPEG): http://127.0.0.1:8080/bgr (production overlay)
                         http://127.0.0.1:8081/bgr (cycle message image)
Press Ctrl-C to stop.

INFO
cd "$VQX_SIM_DIR"
# Ctrl-C reaches Velquo too, which saves the settings and ends; this script then
# returns and the brokers are stopped.
trap '' INT
"$VQX_SIM_VELQUO" >velquo.out 2>&1 || true
echo "Velquo has ended."
