#!/usr/bin/env bash
# A private Dovecot on 127.0.0.1 for the integration tests, the benchmarks and the demo.
#
#   dovecot.sh start STATE_DIR FILLER SET...   start it; FILLER (posterak-maildirs) fills the mailboxes
#                                              of the named sets (tests, bench, demo, soak)
#   dovecot.sh stop STATE_DIR                  stop it and remove its temporary folder
#
# Everything lives in a fresh folder under /tmp (short, because Dovecot's UNIX sockets must stay under
# 108 bytes): config, run folder, log, maildirs, users, a throw-away CA and server certificate.
# STATE_DIR/env then holds, as shell assignments, what clients need:
#   POSTERAK_DOVECOT_ROOT, _POP3_PORT (plain, STLS offered), _POP3S_PORT (TLS from the first byte),
#   _CA (the CA file to trust), _PASSWORD (every user's), _USERS (comma-separated), _MAIL (maildir parent).
# As root the mail is served as the system user `mail` (Dovecot refuses uid 0); as another user, as that user.
set -euo pipefail

usage() {
    echo "usage: $0 start STATE_DIR FILLER SET... | stop STATE_DIR" >&2
    exit 2
}

# process_alive PID : true while PID runs; a stopped master can linger as a zombie, which counts as gone.
process_alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port from the ephemeral-free range that nobody listens on now; start retries if it is taken meanwhile.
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

stop() {
    local state_dir=$1 env=$1/env
    [ -f "$env" ] || return 0
    local POSTERAK_DOVECOT_ROOT=""
    # shellcheck disable=SC1090
    source "$env"
    local root=$POSTERAK_DOVECOT_ROOT
    if [ -n "$root" ] && [ -f "$root/run/master.pid" ]; then
        local pid
        pid=$(cat "$root/run/master.pid")
        kill -TERM "$pid" 2>/dev/null || true
        local i
        for i in $(seq 100); do
            process_alive "$pid" || break
            sleep 0.05
        done
        if process_alive "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    case "$root" in
    /tmp/posterak-dovecot.*) rm -rf "$root" ;;
    esac
    rm -f "$env"
}

write_config() {
    local root=$1 pop3=$2 pop3s=$3 login_user=$4 internal_user=$5 internal_group=$6 uid=$7 gid=$8
    cat >"$root/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $root/run
state_dir = $root/state
instance_name = posterak-test-${root##*.}
log_path = $root/dovecot.log
info_log_path = $root/dovecot.log
login_greeting = Posterak test server ready.

default_login_user = $login_user
default_internal_user = $internal_user
default_internal_group = $internal_group
first_valid_uid = $uid
last_valid_uid = $uid
first_valid_gid = $gid
last_valid_gid = $gid

ssl = yes
ssl_cert = <$root/tls/server.crt
ssl_key = <$root/tls/server.key
ssl_min_protocol = TLSv1.2
# Plain logins are allowed on the plain port: the pop3:// form and APOP are tested there.
disable_plaintext_auth = no
auth_mechanisms = plain apop

passdb {
  driver = passwd-file
  args = scheme=PLAIN $root/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$root/mail/%u
}
mail_location = maildir:~/Maildir
# Throw-away mail: no fsync.
mail_fsync = never

# Tests fail logins on purpose, one after another from 127.0.0.1: keep a short first delay, as servers do,
# but no growing penalty per address, which would reach the client's time-out.
auth_failure_delay = 1 secs
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}

service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop3
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $pop3s
    ssl = yes
  }
}
EOF
    if [ "$(id -u)" -ne 0 ]; then
        # Without root there is no chroot and no change of user.
        cat >>"$root/dovecot.conf" <<EOF
service pop3-login {
  chroot =
}
service anvil {
  chroot =
}
EOF
    fi
}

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

start() {
    local state_dir=$1 filler=$2
    shift 2
    [ $# -gt 0 ] || usage
    mkdir -p "$state_dir"
    stop "$state_dir"

    local root
    root=$(mktemp -d /tmp/posterak-dovecot.XXXXXX)
    chmod 0755 "$root"
    mkdir -p "$root/run" "$root/state" "$root/mail"
    make_certificates "$root/tls"

    local users
    users=$("$filler" "$root/mail" "$@")
    local password
    password=$(openssl rand -hex 12)

    local login_user internal_user internal_group uid gid
    if [ "$(id -u)" -eq 0 ]; then
        login_user=dovenull internal_user=dovecot internal_group=dovecot
        uid=$(id -u mail) gid=$(id -g mail)
        chown -R mail:mail "$root/mail"
    else
        login_user=$(id -un) internal_user=$(id -un) internal_group=$(id -gn)
        uid=$(id -u) gid=$(id -g)
    fi
    local user
    : >"$root/passwd"
    for user in $users; do
        printf '%s:{PLAIN}%s\n' "$user" "$password" >>"$root/passwd"
    done
    chmod 0640 "$root/passwd"
    chgrp "$internal_group" "$root/passwd"

    local attempt pop3 pop3s started=0
    for attempt in 1 2 3 4 5; do
        pop3=$(free_port)
        pop3s=$(free_port)
        [ "$pop3" != "$pop3s" ] || continue
        write_config "$root" "$pop3" "$pop3s" "$login_user" "$internal_user" "$internal_group" "$uid" "$gid"
        # The daemon must not keep our output open: CTest waits for it to close.
        if ! dovecot -c "$root/dovecot.conf" </dev/null >>"$root/dovecot.log" 2>&1; then
            continue
        fi
        local i
        for i in $(seq 100); do
            if port_in_use "$pop3" && port_in_use "$pop3s"; then
                started=1
                break
            fi
            sleep 0.05
        done
        [ "$started" -eq 1 ] && break
        # Another program took a port meanwhile: stop this master and try other ports.
        if [ -f "$root/run/master.pid" ]; then
            local pid
            pid=$(cat "$root/run/master.pid")
            kill -TERM "$pid" 2>/dev/null || true
            for i in $(seq 100); do
                process_alive "$pid" || break
                sleep 0.05
            done
        fi
    done
    if [ "$started" -ne 1 ]; then
        echo "dovecot.sh: Dovecot did not start; its log:" >&2
        cat "$root/dovecot.log" >&2 2>/dev/null || true
        rm -rf "$root"
        exit 1
    fi

    local user_list
    user_list=$(echo $users | tr ' ' ',')
    cat >"$state_dir/env.new" <<EOF
POSTERAK_DOVECOT_ROOT=$root
POSTERAK_DOVECOT_POP3_PORT=$pop3
POSTERAK_DOVECOT_POP3S_PORT=$pop3s
POSTERAK_DOVECOT_CA=$root/tls/ca.crt
POSTERAK_DOVECOT_PASSWORD=$password
POSTERAK_DOVECOT_USERS=$user_list
POSTERAK_DOVECOT_MAIL=$root/mail
EOF
    mv "$state_dir/env.new" "$state_dir/env"
    echo "Dovecot runs on 127.0.0.1: POP3 $pop3, POP3S $pop3s; see $state_dir/env"
}

[ $# -ge 2 ] || usage
case "$1" in
start)
    [ $# -ge 4 ] || usage
    shift
    start "$@"
    ;;
stop)
    stop "$2"
    ;;
*) usage ;;
esac
