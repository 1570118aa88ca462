# shellcheck shell=bash
# Helpers shared by the test servers' scripts (dovecot.sh, courier.sh); source it from bash.

usage() {
    echo "usage: $0 start STATE_DIR FILLER SET... | stop STATE_DIR" >&2
    exit 2
}

# stop_server STATE_DIR NAME HALT : stops the server that STATE_DIR/env tells of (`HALT ROOT` ends its daemons)
# and removes its folder ROOT.
stop_server() {
    local env=$1/env name=$2 halt=$3 root
    [ -f "$env" ] || return 0
    root=$(sed -n 's/^POSTERAK_[A-Z]*_ROOT=//p' "$env")
    if [ -n "$root" ]; then
        "$halt" "$root"
    fi
    case "$root" in
    /tmp/posterak-"$name".*) rm -rf "$root" ;;
    esac
    rm -f "$env"
}

# server_main ARGUMENT... : the scripts' command line, handed to the `start` and `stop` each script defines;
# a server still running from STATE_DIR is stopped before another starts.
server_main() {
    [ $# -ge 2 ] || usage
    case "$1" in
    start)
        [ $# -ge 4 ] || usage
        mkdir -p "$2"
        stop "$2"
        shift
        start "$@"
        ;;
    stop)
        stop "$2"
        ;;
    *) usage ;;
    esac
}

# process_alive PID : true while PID runs; a stopped daemon can linger as a zombie, which counts as gone.
process_alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# stop_process PID : SIGTERM, up to 5 s to end, then SIGKILL.
stop_process() {
    local pid=$1 _
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        process_alive "$pid" || return 0
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port from the ephemeral-free range that nobody listens on now; the caller retries if it is taken meanwhile.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        if ! port_in_use "$port"; then
            echo "$port"
            return
        fi
    done
}

# wait_for_ports PORT... : true once every port accepts connections, false after 5 s.
wait_for_ports() {
    local _ port ready
    for _ in $(seq 100); do
        ready=1
        for port in "$@"; do
            port_in_use "$port" || ready=0
        done
        [ "$ready" -eq 1 ] && return 0
        sleep 0.05
    done
    return 1
}

# make_certificates DIR : a throw-away CA (DIR/ca.crt, its key thrown away) and a server certificate for
# 127.0.0.1 and localhost signed by it (DIR/server.crt, DIR/server.key), valid for a week.
make_certificates() {
    local tls=$1
    mkdir -p "$tls"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 \
        -keyout "$tls/ca.key" -out "$tls/ca.crt" -subj "/CN=Posterak throw-away test CA" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        >/dev/null 2>&1
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=localhost" >/dev/null 2>&1
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
        -days 7 -extfile "$tls/server.ext" -out "$tls/server.crt" >/dev/null 2>&1
    rm -f "$tls/ca.key" "$tls/server.csr" "$tls/server.ext"
    chmod 0644 "$tls/ca.crt" "$tls/server.crt"
    chmod 0600 "$tls/server.key"
}

# start_on_free_ports NAME LOG LAUNCH HALT : picks two free ports and runs `LAUNCH POP3_PORT POP3S_PORT`, then
# waits until both accept connections. When the daemon fails, or another program took a port meanwhile, HALT
# stops what was started and other ports are tried, five times at most. Sets POP3_PORT and POP3S_PORT; when
# nothing started, prints the daemon's LOG and returns 1.
start_on_free_ports() {
    local name=$1 log=$2 launch=$3 halt=$4 _
    for _ in 1 2 3 4 5; do
        POP3_PORT=$(free_port)
        POP3S_PORT=$(free_port)
        [ "$POP3_PORT" != "$POP3S_PORT" ] || continue
        if "$launch" "$POP3_PORT" "$POP3S_PORT" && wait_for_ports "$POP3_PORT" "$POP3S_PORT"; then
            return 0
        fi
        "$halt"
    done
    echo "$name did not start; its log:" >&2
    cat "$log" >&2 2>/dev/null || true
    return 1
}

# write_env STATE_DIR NAME ROOT PASSWORD LINE_ENDS USER... : STATE_DIR/env, the file clients read, with keys
# POSTERAK_<NAME>_… (see the scripts' headers) and the lines of EXTRA_ENV, replaced whole so that no client reads
# half of it.
write_env() {
    local state_dir=$1 name=$2 root=$3 password=$4 line_ends=$5
    shift 5
    local prefix users
    prefix=POSTERAK_$(echo "$name" | tr '[:lower:]' '[:upper:]')
    users=$(echo "$@" | tr ' ' ',')
    cat >"$state_dir/env.new" <<END
${prefix}_ROOT=$root
${prefix}_POP3_PORT=$POP3_PORT
${prefix}_POP3S_PORT=$POP3S_PORT
${prefix}_CA=$root/tls/ca.crt
${prefix}_PASSWORD=$password
${prefix}_USERS=$users
${prefix}_MAIL=$root/mail
${prefix}_MAIL_LINE_ENDS=$line_ends
END
    if [ -n "${EXTRA_ENV:-}" ]; then
        echo "$EXTRA_ENV" >>"$state_dir/env.new"
    fi
    mv "$state_dir/env.new" "$state_dir/env"
    echo "$name runs on 127.0.0.1: POP3 $POP3_PORT, POP3S $POP3S_PORT; see $state_dir/env"
}
