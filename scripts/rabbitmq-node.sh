#!/usr/bin/env bash
# A private RabbitMQ node on loopback, for tests and benchmarks. Everything the node
# writes (state, logs, cookie, pid) stays in the given folder, and it uses ports
# nobody else uses, its own epmd included, so several runs on one machine never meet.
#
#   rabbitmq-node.sh start DIR [PORT]  start a node (on PORT, else a free port); waits
#                                      until it accepts connections and prints the port
#   rabbitmq-node.sh stop DIR          stop the node of DIR and its epmd by their PIDs
#   rabbitmq-node.sh kill DIR          end the node of DIR at once (SIGKILL), as a crash
#                                      or a power cut would; its epmd stays for the next start
#
# A second start on the same folder after a stop gets the same port, which is how a
# test restarts "the" broker under a running client.
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?state folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

port_open() {
  (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null
}

# Test programs that run side by side each take a virtual host of their own
# ("vqx-slot-1" ... "vqx-slot-$slots"), so their fixed panel queues never meet. A node
# that loads definitions makes no default user, so the file names "guest" itself.
slots=32
write_definitions() {
  [ -f "$dir/definitions.json" ] && return
  /usr/bin/python3 - "$slots" >"$dir/definitions.json" <<'PY'
import base64, hashlib, json, os, sys
salt = os.urandom(4)
digest = base64.b64encode(salt + hashlib.sha256(salt + b"guest").digest()).decode()
hosts = ["/"] + ["vqx-slot-%d" % i for i in range(1, int(sys.argv[1]) + 1)]
json.dump({"users": [{"name": "guest", "password_hash": digest, "tags": "administrator",
                      "hashing_algorithm": "rabbit_password_hashing_sha256"}],
           "vhosts": [{"name": h} for h in hosts],
           "permissions": [{"user": "guest", "vhost": h, "configure": ".*", "write": ".*", "read": ".*"}
                           for h in hosts]}, sys.stdout)
PY
}

# The node's environment; the ports are chosen on the first start and kept.
node_env() {
  if [ ! -f "$dir/ports" ]; then
    echo "${1:-$(free_port)} $(free_port) $(free_port) vqx$$-$RANDOM" >"$dir/ports"
  fi
  read -r amqp_port dist_port epmd_port node <"$dir/ports"
  mkdir -p "$dir/home" "$dir/mnesia" "$dir/log"
  echo '[].' >"$dir/enabled_plugins"
  write_definitions
  printf 'listeners.tcp.default = 127.0.0.1:%s\nload_definitions = %s\n' "$amqp_port" "$dir/definitions.json" \
    >"$dir/rabbitmq.conf"
  export HOME="$dir/home"
  export ERL_EPMD_ADDRESS=127.0.0.1 ERL_EPMD_PORT=$epmd_port
  export RABBITMQ_NODENAME="$node@localhost"
  export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1 RABBITMQ_NODE_PORT=$amqp_port RABBITMQ_DIST_PORT=$dist_port
  export RABBITMQ_MNESIA_BASE="$dir/mnesia" RABBITMQ_LOG_BASE="$dir/log"
  export RABBITMQ_ENABLED_PLUGINS_FILE="$dir/enabled_plugins"
  export RABBITMQ_CONFIG_FILE="$dir/rabbitmq.conf"
  export RABBITMQ_PID_FILE="$dir/rabbitmq.pid"
  export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
}

# A port picked free may be taken by another program before the node binds it (the
# tests around open connections all the time): ports this start picked are picked
# anew, and the node started again, a few times.
start() {
  local attempt picked
  for attempt in 1 2 3; do
    picked=false
    [ -f "$dir/ports" ] || picked=true
    if start_once "${1:-}"; then
      return 0
    fi
    if ! $picked || [ "$attempt" -eq 3 ]; then
      return 1
    fi
    rm -f "$dir/ports"
    echo "rabbitmq-node: trying again on other ports" >&2
  done
}

start_once() {
  node_env "${1:-}"
  if port_open "$amqp_port"; then
    echo "rabbitmq-node: port $amqp_port is already taken" >&2
    return 1
  fi
  if [ ! -f "$dir/epmd.pid" ] || ! kill -0 "$(cat "$dir/epmd.pid")" 2>/dev/null; then
    epmd -address 127.0.0.1 -port "$epmd_port" >>"$dir/epmd.log" 2>&1 &
    echo $! >"$dir/epmd.pid"
  fi
  rm -f "$RABBITMQ_PID_FILE"
  setsid /usr/lib/rabbitmq/bin/rabbitmq-server >>"$dir/server.out" 2>&1 </dev/null &
  echo $! >"$dir/launcher.pid"
  # About 7 s when the machine is idle; far longer when several builds share it.
  for _ in $(seq 1 1200); do
    if port_open "$amqp_port"; then
      echo "$amqp_port"
      return 0
    fi
    if ! kill -0 "$(cat "$dir/launcher.pid")" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "rabbitmq-node: the node did not start; its output:" >&2
  tail -n 30 "$dir/server.out" >&2 || true
  stop
  return 1
}

# Ends the node's VM and its launcher by their PIDs with the signal: TERM lets the
# node stop (it is killed after 30 s), KILL ends it at once, as a crash would, and
# the next start finds its state folder as a crash leaves it.
end_node() {
  local signal=$1
  node_env
  # The pid file names the Erlang VM itself; the launcher is the script around it.
  for f in rabbitmq.pid launcher.pid; do
    [ -f "$dir/$f" ] || continue
    pid=$(cat "$dir/$f")
    [ -n "$pid" ] || continue
    kill -"$signal" "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/$f"
  done
}

stop() {
  end_node TERM
  if [ "${1:-}" != keep-epmd ] && [ -f "$dir/epmd.pid" ]; then
    kill "$(cat "$dir/epmd.pid")" 2>/dev/null || true
    rm -f "$dir/epmd.pid"
  fi
}

case "$cmd" in
  start) start "${3:-}" ;;
  stop) stop ;;
  kill) end_node KILL ;;
  *) echo "usage: $0 start|stop|kill DIR [PORT]" >&2; exit 2 ;;
esac
