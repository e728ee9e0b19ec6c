#!/usr/bin/env bash
# A private nginx for the download tests, on 127.0.0.1 and a free port, with
# its configuration, document root, pid and logs under BUILD_DIR/nginx-web.
# Further instances ("doomed", "agentdoomed") serve slowly and are stopped on
# request, each once per run: a test (a Windows program, which cannot signal a
# Linux process) creates STATE/stop-NAME, a watcher stops that server and
# creates STATE/NAME-stopped. The main server also answers with a redirect loop
# (/loop/...), one redirect (/moved/NAME leads to /NAME), a 500 page
# (/broken/...), chunked bodies (/chunked/...), slow ones (/slow/...) and
# refuses HEAD requests under /nohead/. The "noranges" server has no range
# support (max_ranges 0), slow answers and /nohead/ too. A "silent" server accepts connections and never answers.
# Every server has the same document root.
#
# With root rights (CI runs as root) and openssl, https servers on localhost
# use certificates of a test CA made here, which is put into the machine's
# trust store (Wine's crypt32 reads it) until the stop: "tls" with a sound
# certificate, "tls-wrong-name" (made out to another name), "tls-expired"
# and "tls-untrusted" (from a CA nobody trusts). The CA's key is deleted as
# soon as the certificates are made. Without root the https servers are
# left out and STATE/tls-skipped says why.
#
#   nginx-env.sh start BUILD_DIR    writes STATE/NAME-port for every server
#   nginx-env.sh stop BUILD_DIR
set -u

NGINX=${NGINX:-/usr/sbin/nginx}

write_config() {  # STATE NAME PORT EXTRA [LISTEN_OPTIONS]
  local state="$1" name="$2" port="$3" extra="$4" options="${5:-}"
  local listen="listen 127.0.0.1:$port$options;"
  # localhost may name ::1 first; the https servers answer there too when
  # the machine has IPv6 on its loopback.
  if [ -n "$options" ] && [ -f /proc/net/if_inet6 ] && grep -q '^0\{31\}1 ' /proc/net/if_inet6; then
    listen="$listen listen [::1]:$port$options;"
  fi
  cat >"$state/$name.conf" <<CONF
worker_processes 1;
daemon on;
user root root;
pid $state/$name.pid;
error_log $state/$name-error.log;
events { worker_connections 64; }
http {
  # The combined format and the request's time, which the benchmark reads.
  log_format timed '\$remote_addr - \$remote_user [\$time_local] "\$request" \$status \$body_bytes_sent '
                   '"\$http_referer" "\$http_user_agent" \$request_time';
  access_log $state/$name-access.log timed;
  client_body_temp_path $state/tmp/body;
  proxy_temp_path $state/tmp/proxy;
  fastcgi_temp_path $state/tmp/fastcgi;
  uwsgi_temp_path $state/tmp/uwsgi;
  scgi_temp_path $state/tmp/scgi;
  types { text/html html; }
  default_type application/octet-stream;
  sendfile on;
  server {
    $listen
    root $state/root;
    $extra
  }
}
CONF
}

start_server() {  # STATE NAME EXTRA [LISTEN_OPTIONS] -> the port in STATE/NAME-port
  local state="$1" name="$2" extra="$3" options="${4:-}" port
  for _ in $(seq 40); do
    port=$((20000 + RANDOM % 30000))
    write_config "$state" "$name" "$port" "$extra" "$options"
    if "$NGINX" -c "$state/$name.conf" -p "$state" -e "$state/$name-error.log" >>"$state/$name-start.log" 2>&1 </dev/null; then
      echo "$port" >"$state/$name-port"
      return 0
    fi
  done
  echo "nginx ($name) did not start; see $state/$name-error.log" >&2
  return 1
}

stop_server() {  # STATE NAME
  local pid
  pid=$(cat "$1/$2.pid" 2>/dev/null || true)
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    # An exited master whose parent does not reap it stays a zombie.
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$1/$2.pid"
}

# A server that accepts connections and never answers: a listening socket
# whose connections the kernel accepts and nobody reads.
start_silent() {  # STATE
  local state="$1"
  python3 - "$state/silent-port" <<'PY' >/dev/null 2>&1 &
import socket, sys, time
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]) + "\n")
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    time.sleep(3600)
PY
  echo $! >"$state/silent.pid"
  for _ in $(seq 50); do [ -f "$state/silent-port" ] && return 0; sleep 0.1; done
  echo "the silent server did not start" >&2
  return 1
}

# The name of the test CA in the machine's trust store, one per build tree.
tls_store_name() {  # STATE
  echo "dunvex-test-$(echo "$1" | md5sum | cut -c1-12).crt"
}

# Certificates of a test CA for localhost: sound, another name, expired; and
# one of a CA nobody trusts. Puts the test CA into the trust store.
make_tls() {  # STATE
  local state="$1" tls="$1/tls"
  rm -rf "$tls" && mkdir -p "$tls" && chmod 700 "$tls" || return 1
  # Every step is checked: `set -e` does not hold in a function called from
  # an || list.
  (
    cd "$tls" || exit 1
    for ca in ca other-ca; do
      openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca.key" -out "$ca.crt" -days 2 \
        -subj "/CN=Dunvex test $ca $(date +%s)" -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign || exit 1
    done
    openssl genrsa -out server.key 2048 || exit 1
    mkdir -p db && : >db/index && echo 1000 >db/serial || exit 1
    cat >ca.cnf <<CNF
[ca]
default_ca = test
[test]
dir = .
database = db/index
serial = db/serial
new_certs_dir = db
default_md = sha256
unique_subject = no
policy = any
copy_extensions = none
x509_extensions = server
[any]
commonName = supplied
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = \$ENV::DVX_SAN
CNF
    issue() {  # NAME CA SUBJECT_NAME START END
      openssl req -new -key server.key -subj "/CN=$3" -out "$1.csr" &&
        DVX_SAN="DNS:$3" openssl ca -batch -notext -config ca.cnf -cert "$2.crt" -keyfile "$2.key" \
          -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.crt"
    }
    now=$(date -u +%Y%m%d%H%M%SZ -d '-1 day')
    later=$(date -u +%Y%m%d%H%M%SZ -d '+1 day')
    issue tls ca localhost "$now" "$later" || exit 1
    issue tls-wrong-name ca wrong-name.test "$now" "$later" || exit 1
    issue tls-expired ca localhost 20200101000000Z 20200201000000Z || exit 1
    issue tls-untrusted other-ca localhost "$now" "$later" || exit 1
    # Nobody makes another certificate of the trusted test CA.
    rm -f ca.key other-ca.key
  ) >"$tls/make.log" 2>&1 || return 1
  cp "$tls/ca.crt" "/usr/local/share/ca-certificates/$(tls_store_name "$state")" &&
    update-ca-certificates >>"$tls/make.log" 2>&1
}

remove_tls() {  # STATE
  local stored="/usr/local/share/ca-certificates/$(tls_store_name "$1")"
  if [ -f "$stored" ]; then
    rm -f "$stored"
    update-ca-certificates --fresh >/dev/null 2>&1
  fi
}

start_tls() {  # STATE
  local state="$1" name
  rm -f "$state/tls-skipped"
  if [ "$(id -u)" -ne 0 ]; then
    echo "the https tests need root rights to put a test CA into the machine's trust store (CI runs as root)" \
      >"$state/tls-skipped"
    return 0
  fi
  if ! command -v openssl >/dev/null 2>&1 || ! command -v update-ca-certificates >/dev/null 2>&1; then
    echo "the https tests need openssl and update-ca-certificates" >"$state/tls-skipped"
    return 0
  fi
  make_tls "$state" || { echo "the test CA could not be made; see $state/tls/make.log" >"$state/tls-skipped"; return 0; }
  for name in tls tls-wrong-name tls-expired tls-untrusted; do
    start_server "$state" "$name" "ssl_certificate $state/tls/$name.crt; ssl_certificate_key $state/tls/server.key;" \
      " ssl" || return 1
  done
}

# The servers that a test may stop in the middle of a transfer.
doomed_servers=(doomed agentdoomed)

watch_doomed() {  # STATE
  local state="$1" name
  while [ -f "$state/watcher.pid" ]; do
    for name in "${doomed_servers[@]}"; do
      if [ -f "$state/stop-$name" ]; then
        rm -f "$state/stop-$name"
        stop_server "$state" "$name"
        touch "$state/$name-stopped"
      fi
    done
    sleep 0.05
  done
}

case "${1:-}" in
  start)
    state="$2/nginx-web"
    "$0" stop "$2"
    mkdir -p "$state/root" "$state/tmp"
    # Chunked answers: SSI drops the length of what it processes. Slow
    # answers: limit_rate.
    common='location /chunked/ { ssi on; ssi_types *; }
    location /slow/ { limit_rate 128k; limit_rate_after 0; }
    location /loop/ { return 302 $uri; }
    location /moved/ { rewrite ^/moved/(.*)$ /$1 redirect; }
    location /broken/ { return 500; }
    location /nohead/ { if ($request_method = HEAD) { return 405; } }'
    start_server "$state" main "$common" || exit 1
    # A server without ranges: the whole file for every range request.
    start_server "$state" noranges 'max_ranges 0;
    location /slow/ { limit_rate 128k; limit_rate_after 0; }
    location /nohead/ { if ($request_method = HEAD) { return 405; } }' || { "$0" stop "$2"; exit 1; }
    for name in "${doomed_servers[@]}"; do
      start_server "$state" "$name" 'location / { limit_rate 64k; }' || { "$0" stop "$2"; exit 1; }
      rm -f "$state/stop-$name" "$state/$name-stopped"
    done
    start_silent "$state" || { "$0" stop "$2"; exit 1; }
    start_tls "$state" || { "$0" stop "$2"; exit 1; }
    ( echo $BASHPID >"$state/watcher.pid"; watch_doomed "$state" ) </dev/null >/dev/null 2>&1 &
    disown
    ;;
  stop)
    state="$2/nginx-web"
    [ -d "$state" ] || exit 0
    rm -f "$state/watcher.pid"
    for name in main noranges "${doomed_servers[@]}" tls tls-wrong-name tls-expired tls-untrusted; do
      stop_server "$state" "$name"
    done
    pid=$(cat "$state/silent.pid" 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -f "$state/silent.pid" "$state/silent-port"
    remove_tls "$state"
    ;;
  *)
    echo "usage: $0 start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
exit 0
