#!/usr/bin/env bash
# Runs a command with a private mosquitto broker and a private RabbitMQ node on
# loopback and stops both by their PIDs afterwards. Their addresses reach the tests
# through VQX_TEST_MQTT_HOST/VQX_TEST_MQTT_PORT and VQX_TEST_AMQP_HOST/VQX_TEST_AMQP_PORT;
# VQX_TEST_AMQP_SLOTS is the folder where each test program claims a virtual host.
set -euo pipefail

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {
  local port=$1
  for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  return 1
}

run_dir=$(mktemp -d /tmp/vqx-brokers.XXXXXX)
pids=()
rabbit_dir="$run_dir/rabbitmq"
here=$(cd "$(dirname "$0")" && pwd)
cleanup() {
  bash "$here/rabbitmq-node.sh" stop "$rabbit_dir" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$run_dir"
}
trap cleanup EXIT

# RabbitMQ takes seconds to start: it starts first and mosquitto meanwhile.
bash "$here/rabbitmq-node.sh" start "$rabbit_dir" >"$run_dir/rabbitmq.port" 2>"$run_dir/rabbitmq.err" &
rabbit_starter=$!

mqtt_port=$(free_port)
cat > "$run_dir/mosquitto.conf" <<CONF
listener $mqtt_port 127.0.0.1
allow_anonymous true
persistence false
set_tcp_nodelay true
user root
CONF
/usr/sbin/mosquitto -c "$run_dir/mosquitto.conf" >"$run_dir/mosquitto.log" 2>&1 &
pids+=($!)
wait_port "$mqtt_port" || { echo "mosquitto did not start"; cat "$run_dir/mosquitto.log"; exit 1; }
export VQX_TEST_MQTT_HOST=127.0.0.1 VQX_TEST_MQTT_PORT=$mqtt_port
echo "with-brokers: mosquitto on 127.0.0.1:$mqtt_port"

if ! wait "$rabbit_starter"; then
  echo "RabbitMQ did not start"
  cat "$run_dir/rabbitmq.err"
  exit 1
fi
amqp_port=$(cat "$run_dir/rabbitmq.port")
export VQX_TEST_AMQP_HOST=127.0.0.1 VQX_TEST_AMQP_PORT=$amqp_port
# One file per virtual host the node made for test programs (scripts/rabbitmq-node.sh):
# a program holds one by locking its file.
mkdir -p "$run_dir/amqp-slots"
for vhost in $(grep -o 'vqx-slot-[0-9]*' "$rabbit_dir/definitions.json" | sort -u); do
  : >"$run_dir/amqp-slots/$vhost"
done
export VQX_TEST_AMQP_SLOTS=$run_dir/amqp-slots
echo "with-brokers: RabbitMQ on 127.0.0.1:$amqp_port"

"$@"
